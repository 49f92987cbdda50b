#include "core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

namespace reelcast {

namespace {

constexpr int kNameAttempts = 16;

// Closes a descriptor on every path out; the result of a close that matters is taken by Close.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            static_cast<void>(::close(fd_));  // an error path: the error reported is another
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    [[nodiscard]] bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

QByteArray TemporaryName(const QByteArray& name) {
    const QByteArray tag =
        QByteArray::number(QRandomGenerator::system()->generate64(), 36).rightJustified(13, '0');
    // A long name would not leave room for the tag.
    return name.size() <= 200 ? '.' + name + '.' + tag : ".replace." + tag;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// Writes the new file under temporary in folder; the errno of the step that failed.
int WriteNew(int folder, const QByteArray& temporary, const QByteArray& bytes, mode_t keptMode,
             bool keepMode) {
    Descriptor file(::openat(folder, temporary.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return errno;
    if (!WriteAll(file.get(), bytes))
        return errno;
    if (keepMode && ::fchmod(file.get(), keptMode) != 0)
        return errno;
    if (::fsync(file.get()) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    if (!file.Close())
        return errno;
    return 0;
}

}  // namespace

int ReplaceFile(const QString& path, const QByteArray& bytes) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QByteArray name = QFile::encodeName(path.mid(slash + 1));
    const QByteArray folderPath = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : QFile::encodeName(path.left(slash));
    if (name.isEmpty() || name == "." || name == "..")
        return EISDIR;
    Descriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno;

    // The permissions of the file replaced, when it is one; a link's are not its target's.
    struct stat old {};
    const bool keepMode =
        ::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode);

    QByteArray temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        temporary = TemporaryName(name);
        error = WriteNew(folder.get(), temporary, bytes, old.st_mode & 0777, keepMode);
    }
    if (error == 0 &&
        ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        if (error != EEXIST)
            static_cast<void>(::unlinkat(folder.get(), temporary.constData(), 0));  // may be none
        return error;
    }
    // The new name is the file system's to keep now; a folder that cannot be synced only leaves
    // it to its next flush.
    static_cast<void>(::fsync(folder.get()));
    return 0;
}

}  // namespace reelcast
