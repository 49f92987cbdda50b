#include "update/StagingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "update/FileDescriptor.h"
#include "update/UpdateSettings.h"

namespace reelcast {

namespace {

const QString kSuffix = QStringLiteral("-update-");
constexpr char kLockName[] = ".reelcast-update.lock";
constexpr char kLockText[] = "Reelcast update staging folder\n";
// Deeper than any package the updater accepts; a tree deeper still is not removed.
constexpr int kDeepest = 64;

QString Prefix(const QString& programFolder) {
    return u'.' + QFileInfo(QDir(programFolder).absolutePath()).fileName() + kSuffix;
}

bool WriteAll(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Removes name in folder and, for a folder, everything in it; links are removed, never followed,
// and nothing on another file system is entered.
bool RemoveTree(int folder, const char* name, dev_t device, int depth) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
    if (st.st_dev != device || depth > kDeepest)
        return false;
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        static_cast<void>(::close(fd));  // only read
        return false;
    }
    bool all = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        all = RemoveTree(fd, entry->d_name, device, depth + 1) && all;
    }
    static_cast<void>(::closedir(dir));  // closes fd too; only read
    return all && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Whether name in parent is a staging folder of this user's that no live update holds, judged
// through descriptors so that nothing can be swapped in between; its device when it is.
bool IsStale(int parent, const QByteArray& name, dev_t& device) {
    const TFileDescriptor folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700)
        return false;
    const TFileDescriptor lock(
        ::openat(folder.get(), kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat lockInfo {};
    if (!lock.valid() || ::fstat(lock.get(), &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode) ||
        lockInfo.st_uid != ::geteuid())
        return false;
    char text[sizeof kLockText] = {};
    const ssize_t n = ::pread(lock.get(), text, sizeof text, 0);
    if (n != static_cast<ssize_t>(sizeof kLockText - 1) ||
        std::memcmp(text, kLockText, sizeof kLockText - 1) != 0)
        return false;
    // Held by a live update; ours is released as the descriptor closes.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    device = st.st_dev;
    return true;
}

}  // namespace

TStagingFolder::TStagingFolder(const QString& programFolder)
    : dir_(std::make_unique<QTemporaryDir>(ParentFolder(programFolder) + u'/' +
                                           Prefix(programFolder) + QStringLiteral("XXXXXX"))) {
    if (!dir_->isValid()) {
        error_ = dir_->errorString();
        return;
    }
    const int fd = ::open(QFile::encodeName(FilePath(QLatin1String(kLockName))).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX) != 0 || !WriteAll(fd, kLockText, sizeof kLockText - 1)) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        static_cast<void>(::close(fd));  // the folder goes with it
        return;
    }
    lock_ = fd;
}

TStagingFolder::~TStagingFolder() {
    // The folder goes first, while it is still locked.
    dir_.reset();
    if (lock_ >= 0)
        static_cast<void>(::close(lock_));  // a lock only: nothing to lose
}

QString TStagingFolder::Path() const {
    return dir_->path();
}

QString TStagingFolder::FilePath(const QString& name) const {
    return dir_->filePath(name);
}

int RemoveStaleStagingFolders(const QString& programFolder) {
    const QString parentPath = ParentFolder(programFolder);
    const QRegularExpression pattern(QStringLiteral("^%1[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(Prefix(programFolder))));
    const QByteArray parentName = QFile::encodeName(parentPath);
    // Where no update can be staged (a system installation) none was left.
    if (::access(parentName.constData(), W_OK | X_OK) != 0)
        return 0;
    const int parent = ::open(parentName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0;
    DIR* dir = ::fdopendir(parent);
    if (!dir) {
        static_cast<void>(::close(parent));  // only read
        return 0;
    }
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (pattern.match(QFile::decodeName(entry->d_name)).hasMatch())
            candidates << QByteArray(entry->d_name);
    }
    int removed = 0;
    for (const QByteArray& name : candidates) {
        dev_t device = 0;
        if (IsStale(parent, name, device) && RemoveTree(parent, name.constData(), device, 0))
            ++removed;
    }
    static_cast<void>(::closedir(dir));  // closes parent too; only read
    return removed;
}

}  // namespace reelcast
