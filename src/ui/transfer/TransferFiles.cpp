/*
 * Thin wrappers over POSIX descriptors that read a source and fill the temporary file of an output
 * reserved elsewhere. Each object owns one descriptor, with -1 meaning none, and keeps the errno
 * of a failed step. A writer goes through Write and then a successful Close before its output is
 * committed.
 */
#include "ui/transfer/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/OutputFile.h"

namespace reelcast {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

TSourceReader::~TSourceReader() {
    if (fd_ >= 0)
        static_cast<void>(::close(fd_));  // only read
}

bool TSourceReader::Open(const QString& path) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    struct stat st;
    // The errno is saved before close, which may change it; 0 marks a path that opened but is no
    // regular file.
    const bool stated = ::fstat(fd_, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        error_ = stated ? 0 : errno;
        static_cast<void>(::close(fd_));
        fd_ = -1;
        return false;
    }
    return true;
}

QString TSourceReader::ErrorString() const {
    return error_ ? ErrorText(error_) : QStringLiteral("not a regular file");
}

qint64 TSourceReader::Read(char* data, qint64 size) {
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(size));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

// There is no O_CREAT, so the reserved file must already exist, and O_NOFOLLOW refuses a symbolic
// link in its place.
TOutputWriter::TOutputWriter(const TOutputFile& output) {
    if (!output.Reserved()) {
        error_ = EBADF;
        return;
    }
    fd_ = ::open(QFile::encodeName(output.TemporaryPath()).constData(),
                 O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0)
        error_ = errno;
}

TOutputWriter::~TOutputWriter() {
    // A writer not closed was abandoned: its output is never committed.
    if (fd_ >= 0)
        static_cast<void>(::close(fd_));
}

bool TOutputWriter::Write(const char* data, qint64 size) {
    if (fd_ < 0)
        return false;
    // A write may store less than asked: if 1000 of 4096 bytes go out, the loop continues with the
    // other 3096.
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TOutputWriter::Close() {
    if (fd_ < 0)
        return false;
    const int result = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a descriptor number that may
    // have been reused.
    fd_ = -1;
    if (result != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

}  // namespace reelcast
