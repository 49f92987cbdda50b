#pragma once

// A folder that the test's process cannot write, as a system's program folder is for its users:
// its permissions taken away, or for root (whom permissions do not stop) a read-only bind mount
// of it over itself. What was done is undone at the end.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace reelcast::test {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
        if (::geteuid() == 0) {
            bound_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (bound_)
                static_cast<void>(::mount(nullptr, path_.constData(), nullptr,
                                          MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr));
        } else {
            struct stat st {};
            if (::stat(path_.constData(), &st) == 0 && ::chmod(path_.constData(), 0555) == 0)
                oldMode_ = st.st_mode & 07777;
        }
        readOnly_ = ::access(path_.constData(), W_OK) != 0;
    }
    ~ReadOnlyFolder() {
        if (bound_)
            static_cast<void>(::umount2(path_.constData(), MNT_DETACH));
        if (oldMode_ != 0)
            static_cast<void>(::chmod(path_.constData(), oldMode_));
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False where this process may write the folder all the same; the test cannot be made here.
    bool ReadOnly() const { return readOnly_; }

  private:
    QByteArray path_;
    bool bound_ = false;
    mode_t oldMode_ = 0;
    bool readOnly_ = false;
};

}  // namespace reelcast::test
