#include "SlowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <chrono>

namespace reelcast::test {

SlowFile::SlowFile(const QString& name, int limitMilliseconds) : path_(dir_.File(name)) {
    EXPECT_EQ(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    watchdog_ = std::thread([this, limitMilliseconds] {
        // A system_clock deadline: ThreadSanitizer follows the wait that one makes.
        const auto deadline =
            std::chrono::system_clock::now() + std::chrono::milliseconds(limitMilliseconds);
        std::unique_lock lock(mutex_);
        if (!done_.wait_until(lock, deadline, [this] { return ending_; })) {
            lock.unlock();
            expired_ = true;
            OpenOtherEnd(1000);
        }
    });
}

SlowFile::~SlowFile() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    done_.notify_all();
    watchdog_.join();
}

bool SlowFile::Release(int milliseconds) {
    return !expired_ && OpenOtherEnd(milliseconds);
}

bool SlowFile::OpenOtherEnd(int milliseconds) {
    if (released_)
        return true;
    QElapsedTimer timer;
    timer.start();
    // Opening the writing end without waiting fails until a reader has opened the other.
    const QByteArray path = QFile::encodeName(path_);
    while (timer.elapsed() < milliseconds) {
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            released_ = true;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace reelcast::test
