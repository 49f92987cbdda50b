#include "SlowFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <chrono>

namespace reelcast::test {

SlowFile::SlowFile(const QString& name, int limitMilliseconds, const QString& folder)
    : inFolder_(!folder.isEmpty()), path_(inFolder_ ? folder + name : dir_.File(name)) {
    const QByteArray path = QFile::encodeName(path_);
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    // The lease's notice comes as SIGURG, which does nothing unless someone asks for it.
    EXPECT_EQ(::fcntl(fd_, F_SETSIG, SIGURG), 0);
    EXPECT_EQ(::fcntl(fd_, F_SETLEASE, F_WRLCK), 0) << "no file leases here";
    watchdog_ = std::thread([this, limitMilliseconds] {
        // A system_clock deadline: ThreadSanitizer follows the wait that one makes.
        const auto deadline =
            std::chrono::system_clock::now() + std::chrono::milliseconds(limitMilliseconds);
        std::unique_lock lock(mutex_);
        if (!done_.wait_until(lock, deadline, [this] { return ending_; })) {
            lock.unlock();
            expired_ = true;
            LetGo(0);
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
    if (fd_ >= 0)
        ::close(fd_);
    if (inFolder_)
        QFile::remove(path_);
}

bool SlowFile::Release(int milliseconds) {
    return !expired_ && LetGo(milliseconds);
}

bool SlowFile::LetGo(int milliseconds) {
    std::lock_guard lock(leaseMutex_);
    if (released_)
        return true;
    QElapsedTimer timer;
    timer.start();
    // While a reader waits, the lease reports the type it is being broken to.
    bool waiting = ::fcntl(fd_, F_GETLEASE) != F_WRLCK;
    while (!waiting && timer.elapsed() < milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waiting = ::fcntl(fd_, F_GETLEASE) != F_WRLCK;
    }
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    released_ = true;
    return waiting;
}

}  // namespace reelcast::test
