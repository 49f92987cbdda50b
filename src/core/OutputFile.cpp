#include "core/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "core/Folders.h"

namespace reelcast {

namespace {

const QString kPrefix = QStringLiteral(".reelcast~");
constexpr int kMaxNumber = 100000;
// The mark of a temporary file this program made: the name alone is not enough, a user may have
// a file of their own called so. An extended attribute stays with the file whatever is written
// into it, and a file the user made has none of ours.
constexpr char kMarkName[] = "user.reelcast.unfinished";
constexpr char kMarkValue[] = "reelcast output";

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

bool Exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// Whether fd is still the file named path.
bool StillNamed(int fd, const QByteArray& path) {
    struct stat mine, named;
    return ::fstat(fd, &mine) == 0 && ::lstat(path.constData(), &named) == 0 &&
           SameFile(mine, named);
}

long NameMax(const QString& folder) {
    const long max =
        ::pathconf(Native(folder.isEmpty() ? QStringLiteral(".") : folder), _PC_NAME_MAX);
    return max > 0 ? max : 255;
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Whether fd is a file that this program marked as one of its temporary files.
bool Marked(int fd) {
    char value[sizeof kMarkValue] = {};
    const ssize_t n = ::fgetxattr(fd, kMarkName, value, sizeof value);
    return n == static_cast<ssize_t>(sizeof kMarkValue - 1) &&
           std::memcmp(value, kMarkValue, sizeof kMarkValue - 1) == 0;
}

// Makes path appear already marked and locked: an unnamed file of its folder, marked and locked,
// then linked under the name (exclusively). A job killed at any moment leaves no unmarked file
// behind that no sweep would ever take. -1 with errno set; EOPNOTSUPP (or the like) where the
// file system makes no unnamed files.
int CreateMarkedUnnamed(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : path.left(slash);
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::fsetxattr(fd, kMarkName, kMarkValue, sizeof kMarkValue - 1, 0) != 0 ||
        ::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        static_cast<void>(::close(fd));
        errno = error == ENOTSUP ? EOPNOTSUPP : error;
        return -1;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        static_cast<void>(::close(fd));
        errno = error;
        return -1;
    }
    return fd;
}

// Creates path exclusively, marks it as the program's and locks it; -1 with errno set. The mark
// is what tells the program's file from a user's, the lock a live reservation from a stale one.
int CreateLocked(const QByteArray& path) {
    const int unnamed = CreateMarkedUnnamed(path);
    if (unnamed >= 0 || errno == EEXIST)
        return unnamed;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return -1;
        // A file system without extended attributes (FAT) keeps the reservation unmarked; sweeps
        // then never take it, as they never take a file they cannot tell from a user's.
        static_cast<void>(::fsetxattr(fd, kMarkName, kMarkValue, sizeof kMarkValue - 1, 0));
        // A file system without locks keeps the reservation; sweeps then leave it alone too.
        static_cast<void>(::flock(fd, LOCK_EX));
        // A sweep may have taken the fresh, not yet locked file for a stale one and removed it.
        if (StillNamed(fd, path))
            return fd;
        static_cast<void>(::close(fd));  // nothing was written through it
    }
    errno = EAGAIN;
    return -1;
}

// Removes path when it is a regular file the program marked that no process holds locked. True
// when it is gone.
bool RemoveIfStale(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Marked(fd) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
        removed = ::unlink(path.constData()) == 0;
    static_cast<void>(::close(fd));  // only read
    return removed;
}

// Renames without ever replacing a file; errno EEXIST when the name is taken.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without the flag: a hard link fails on a taken name as well.
    if (::link(from.constData(), to.constData()) == 0) {
        // The final name stands; a temporary name left beside it is swept as stale later.
        static_cast<void>(::unlink(from.constData()));
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor links (FAT): the last check and the rename are as close as they get.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The data is on the disk before the rename; a folder that cannot be synced only leaves its new
// name to the file system's next flush, so nothing here fails the commit.
void SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        static_cast<void>(::fsync(fd));
        static_cast<void>(::close(fd));
    }
}

// The temporary files this process holds, by their locked descriptors.
std::timed_mutex heldLock;
std::map<int, QByteArray>& Held() {
    static std::map<int, QByteArray> held;
    return held;
}

}  // namespace

int RemoveHeldTemporaries() {
    // A thread stuck in a call that holds the lock must not keep the program from ending.
    std::unique_lock lock(heldLock, std::chrono::milliseconds(100));
    if (!lock.owns_lock())
        return 0;
    int removed = 0;
    for (const auto& [fd, path] : Held())
        if (StillNamed(fd, path) && ::unlink(path.constData()) == 0)
            ++removed;
    return removed;
}

QString NumberedName(const QString& path, int n) {
    if (n <= 0)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash)
        dot = path.size();
    return path.left(dot) + u'_' + QString::number(n) + path.mid(dot);
}

QString TemporaryNameFor(const QString& finalPath) {
    const QString folder = FolderOf(finalPath);
    const QString name = FileNameOf(finalPath);
    QString temporary = kPrefix + name;
    if (Native(temporary).size() > NameMax(folder)) {
        // Too long with the prefix: a digest of the name stands for it, the extension kept.
        const QByteArray digest =
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
        QString suffix = QFileInfo(name).suffix().left(16);
        temporary =
            kPrefix + QString::fromLatin1(digest) + (suffix.isEmpty() ? QString() : u'.' + suffix);
    }
    return folder + temporary;
}

bool IsTemporaryName(const QString& fileName) {
    return fileName.startsWith(kPrefix) && fileName.size() > kPrefix.size();
}

int RemoveStaleTemporaries(const QString& folder) {
    QString base = folder.isEmpty() ? QStringLiteral("./") : folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    DIR* dir = ::opendir(Native(base).constData());
    if (!dir)
        return 0;
    QStringList candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (IsTemporaryName(name))
            candidates << name;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QString& name : candidates)
        if (RemoveIfStale(Native(base + name)))
            ++removed;
    return removed;
}

QString TOutputFile::Folder() const {
    return FolderOf(wanted_);
}

TOutputFile::~TOutputFile() {
    Discard();
}

void TOutputFile::Close() {
    // Releases the lock; the file was written through other descriptors, which report their own
    // errors.
    if (fd_ < 0)
        return;
    {
        std::lock_guard lock(heldLock);
        Held().erase(fd_);
    }
    static_cast<void>(::close(fd_));
    fd_ = -1;
}

bool TOutputFile::Reserve(const QString& wanted) {
    Discard();
    committed_ = false;
    folderFailed_ = false;
    error_ = 0;
    wanted_ = wanted;
    const QString folder = FolderOf(wanted);
    // Made right before it is used: a folder chosen long ago may have gone, or never existed.
    if (const int error = MakeFolderPath(folder)) {
        error_ = error;
        folderFailed_ = true;
        return false;
    }
    if (Native(FileNameOf(wanted)).size() > NameMax(folder) || Native(wanted).size() >= PATH_MAX) {
        error_ = ENAMETOOLONG;
        return false;
    }
    for (int n = 0; n < kMaxNumber; ++n) {
        const QString candidate = NumberedName(wanted, n);
        const QByteArray name = Native(candidate);
        if (Native(FileNameOf(candidate)).size() > NameMax(folder)) {
            error_ = ENAMETOOLONG;
            return false;
        }
        if (Exists(name))
            continue;
        const QString temporary = TemporaryNameFor(candidate);
        const QByteArray temp = Native(temporary);
        int fd = CreateLocked(temp);
        int error = fd < 0 ? errno : 0;
        if (error == EEXIST && RemoveIfStale(temp)) {
            fd = CreateLocked(temp);  // a killed job's leftover
            error = fd < 0 ? errno : 0;
        }
        if (fd < 0) {
            if (error == EEXIST)
                continue;  // another job's reservation
            error_ = error;
            return false;
        }
        if (Exists(name)) {
            // The final name appeared between the look and the reservation. A temporary file
            // that stays, unlocked, is swept as stale later.
            static_cast<void>(::unlink(temp.constData()));
            static_cast<void>(::close(fd));
            continue;
        }
        fd_ = fd;
        number_ = n;
        final_ = candidate;
        temporary_ = temporary;
        std::lock_guard lock(heldLock);
        Held()[fd_] = temp;
        return true;
    }
    error_ = EEXIST;
    return false;
}

bool TOutputFile::Commit() {
    if (fd_ < 0 || committed_)
        return committed_;
    const QByteArray temp = Native(temporary_);
    if (!StillNamed(fd_, temp)) {
        error_ = ENOENT;  // someone removed or replaced what was written
        return false;
    }
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        error_ = errno;
        return false;
    }
    for (int n = number_; n < kMaxNumber; ++n) {
        const QString candidate = NumberedName(wanted_, n);
        const QByteArray name = Native(candidate);
        // Names further on may be reserved by other jobs: theirs are left alone.
        if (n != number_ && (Exists(name) || Exists(Native(TemporaryNameFor(candidate)))))
            continue;
        if (!RenameNoReplace(temp, name)) {
            if (errno == EEXIST)
                continue;
            error_ = errno;
            return false;
        }
        final_ = candidate;
        committed_ = true;
        // The final file is the user's: it goes without the mark. One that stays (a file system
        // that refuses) is harmless, since sweeps look only at temporary names.
        static_cast<void>(::fremovexattr(fd_, kMarkName));
        SyncFolder(FolderOf(final_));
        Close();
        return true;
    }
    error_ = EEXIST;
    return false;
}

void TOutputFile::Discard() {
    if (fd_ < 0)
        return;
    if (!committed_) {
        const QByteArray temp = Native(temporary_);
        // One that cannot be removed stays unlocked once closed, and is swept as stale later.
        if (StillNamed(fd_, temp))
            static_cast<void>(::unlink(temp.constData()));
    }
    Close();
}

}  // namespace reelcast
