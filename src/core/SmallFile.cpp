#include "core/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "core/Folders.h"

namespace reelcast {

namespace {

TFailure WriteFailure(int error, const QString& path) {
    return TFailure{TFailureKind::OutputUnwritable, path, SystemWords(error)};
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

TSmallFile ReadSmallFile(const QString& path, off_t mostBytes, bool noLinks) {
    TSmallFile file;
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        file.How = errno == ENOENT  ? TSmallRead::Missing
                   : errno == ELOOP ? TSmallRead::NotRegular
                                    : TSmallRead::Unreadable;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.How = TSmallRead::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        file.How = TSmallRead::NotRegular;
    } else if (st.st_size > mostBytes) {
        file.How = TSmallRead::TooLarge;
    } else {
        file.How = TSmallRead::Read;
        // One byte more than it says, so a file that grows while it is read is seen to.
        file.Bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype got = 0;
        while (got < file.Bytes.size()) {
            const ssize_t n =
                ::read(fd, file.Bytes.data() + got, static_cast<size_t>(file.Bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                file.How = TSmallRead::Unreadable;
            if (n <= 0)
                break;
            got += n;
        }
        file.Bytes.truncate(got);
        if (file.How == TSmallRead::Read && got > mostBytes)
            file.How = TSmallRead::TooLarge;
        if (file.How != TSmallRead::Read)
            file.Bytes.clear();
    }
    static_cast<void>(::close(fd));  // read only: nothing is lost
    return file;
}

TResult WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (TResult made = MakeFolder(info.path()); !made)
        return made;
    const QString temporary =
        info.path() + QStringLiteral("/.%1.%2~")
                          .arg(info.fileName())
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray tempName = QFile::encodeName(temporary);
    const int fd =
        ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return WriteFailure(errno, path);
    int error = 0;
    if (!WriteAll(fd, bytes))
        error = errno != 0 ? errno : EIO;
    else if (::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // rename replaces a link at path by the file itself: what the link named is never written.
    if (error == 0 && ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        static_cast<void>(::unlink(tempName.constData()));  // the old file is still whole
        return WriteFailure(error, path);
    }
    // The rename itself reaches the disk with its folder.
    const int folder =
        ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        static_cast<void>(::fsync(folder));  // the file is in place; this only hurries it
        static_cast<void>(::close(folder));
    }
    return TResult::Success();
}

}  // namespace reelcast
