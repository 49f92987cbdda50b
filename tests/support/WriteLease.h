#pragma once

// A file whose open blocks in the kernel, as one on a dead network mount does: the test holds a
// write lease on it, so that another open waits until the lease is given up (or the kernel
// breaks it, after /proc/sys/fs/lease-break-time, 45 s by default).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QString>

namespace reelcast::test {

// The holder hears of an open that waits by SIGIO, which must not end the test.
class WriteLease {
  public:
    explicit WriteLease(const QString& path) {
        struct sigaction ignore {};
        ignore.sa_handler = [](int) {};
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGIO, &ignore, &previous_);
        fd_ = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~WriteLease() {
        Release();
        sigaction(SIGIO, &previous_, nullptr);
    }
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

    bool Held() const { return held_; }
    // An open waits: the kernel asks the holder to give the lease up.
    bool Waited() const { return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) != F_WRLCK; }
    // The open that waited goes on.
    void Release() {
        if (fd_ < 0)
            return;
        static_cast<void>(::fcntl(fd_, F_SETLEASE, F_UNLCK));
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
    struct sigaction previous_ {};
};

}  // namespace reelcast::test
