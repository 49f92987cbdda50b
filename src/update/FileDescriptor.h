#pragma once

#include <unistd.h>

namespace reelcast {

// Owns a POSIX file descriptor; -1 when none.
class TFileDescriptor {
  public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    // Writers that must know whether their writes were kept Close first.
    ~TFileDescriptor() {
        if (fd_ >= 0)
            static_cast<void>(::close(fd_));
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the result; writes may fail only here.
    [[nodiscard]] bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace reelcast
