#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/TempDir.h"

namespace reelcast::test {

// A media file that takes as long to open as the test wants: an empty regular file under a write
// lease, whose opening for reading waits until Release() gives the lease up; the reader then meets
// the empty file. (Sources must be regular files: a named pipe is refused before it is opened.)
// Should the test never get to Release (a reader stuck on the test's own thread), the lease is
// given up by itself after the time limit, so the test fails instead of hanging.
class SlowFile {
  public:
    // In a temporary folder of its own, or in folder (ending in "/"), where it is removed again.
    explicit SlowFile(const QString& name, int limitMilliseconds = 20000,
                      const QString& folder = {});
    ~SlowFile();
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;

    const QString& Path() const { return path_; }
    // Lets a waiting reader go on; false when no reader came within the time limit, or when the
    // pipe had already let go by itself.
    bool Release(int milliseconds = 30000);

  private:
    // Waits for a reader to wait, then gives the lease up.
    bool LetGo(int milliseconds);

    TempDir dir_;
    bool inFolder_;
    QString path_;
    int fd_ = -1;  // the lease holder
    std::atomic<bool> released_{false};
    std::atomic<bool> expired_{false};
    std::mutex leaseMutex_;  // Release and the watchdog
    std::mutex mutex_;
    std::condition_variable done_;
    bool ending_ = false;
    std::thread watchdog_;
};

}  // namespace reelcast::test
