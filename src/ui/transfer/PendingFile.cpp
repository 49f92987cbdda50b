/*
 * Writes a file under a temporary dot name beside its target and renames it into place once the
 * data is synced. Open creates the temporary file, Write appends to it, and Commit syncs, closes
 * and renames. fd_ and tempPath_ carry the state between these calls: both are set while writing,
 * only the path after a commit that found the name taken, and neither once committed or discarded.
 */
#include "ui/transfer/PendingFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace reelcast {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the rename itself durable; a folder that cannot be synced (some removable file systems)
// has its data on the device already.
void SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// rename() that refuses to replace; file systems without the flag get a check first.
int RenameKeepingExisting(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS are the answers of a file system or kernel without the flag; any other
    // error, EEXIST included, is the final result.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::access(to.constData(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

TPendingFile::TPendingFile(QString finalPath) : finalPath_(std::move(finalPath)) {}

TPendingFile::~TPendingFile() {
    Discard();
}

bool TPendingFile::Fail(int error) {
    error_ = ErrorText(error);
    return false;
}

bool TPendingFile::Open() {
    Discard();
    const QFileInfo target(finalPath_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // A name no list pattern matches, so a half-written copy is never listed as a video.
        const QString name =
            QStringLiteral(".%1.%2.part")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        // For /media/clip.mp4 and the random value 0x1a2b this gives /media/.clip.mp4.001a2b.part.
        const QString path = target.path() + u'/' + name;
        fd_ = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            tempPath_ = path;
            return true;
        }
        // O_EXCL reports a name already in use as EEXIST, the one error that another random name
        // can cure.
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool TPendingFile::Write(const char* data, qint64 size) {
    if (fd_ < 0)
        return Fail(EBADF);
    // write() may take only part: with 4 of 10 bytes written, data moves on by 4 and 6 remain for
    // the next pass.
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        data += written;
        size -= written;
    }
    return true;
}

TPendingFile::TCommitResult TPendingFile::Commit(TCommitMode mode) {
    // The path is tested, not fd_, because after NameTaken the descriptor is closed already and a
    // second try needs only the path.
    if (tempPath_.isEmpty()) {
        Fail(EBADF);
        return TCommitResult::Failed;
    }
    if (fd_ >= 0) {
        // On the device before it counts as done: a stick pulled out afterwards loses nothing.
        const bool synced = ::fsync(fd_) == 0;
        // Saved before close() can overwrite errno, so a failed sync is reported with its own
        // error.
        const int syncError = errno;
        const bool closed = ::close(fd_) == 0;
        const int closeError = errno;
        fd_ = -1;
        if (!synced || !closed) {
            Fail(!synced ? syncError : closeError);
            Discard();
            return TCommitResult::Failed;
        }
    }
    const QByteArray from = Native(tempPath_), to = Native(finalPath_);
    int error = 0;
    if (mode == TCommitMode::KeepExisting)
        error = RenameKeepingExisting(from, to);
    else if (::rename(from.constData(), to.constData()) != 0)
        error = errno;
    if (error == EEXIST)
        return TCommitResult::NameTaken;
    if (error != 0) {
        Fail(error);
        Discard();
        return TCommitResult::Failed;
    }
    // Cleared so that Discard, which the destructor runs, finds nothing to unlink.
    tempPath_.clear();
    SyncFolder(QFileInfo(finalPath_).path());
    return TCommitResult::Committed;
}

// Resets both fields, so repeated calls from Open, a failed Commit and the destructor do nothing
// further.
void TPendingFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.isEmpty()) {
        ::unlink(Native(tempPath_).constData());
        tempPath_.clear();
    }
}

bool WriteFileReplacing(const QString& path, const QByteArray& data, QString* error) {
    TPendingFile file(path);
    const bool written =
        file.Open() && file.Write(data.constData(), data.size()) &&
        file.Commit(TPendingFile::TCommitMode::Replace) == TPendingFile::TCommitResult::Committed;
    if (!written && error)
        *error = file.ErrorString();
    return written;
}

}  // namespace reelcast
