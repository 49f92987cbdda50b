#pragma once

#include <QProcess>
#include <QString>

namespace reelcast::test {

// Another process holding a file locked, the way a running job holds its temporary output.
class LockHolder {
  public:
    explicit LockHolder(const QString& path) {
        process_.start("flock", {path, "-c", "echo held; cat"});
        held_ = process_.waitForReadyRead(10000) && process_.readAll().startsWith("held");
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }
    // Ends the process, and with it the lock; the file stays.
    void Release() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }

  private:
    QProcess process_;
    bool held_ = false;
};

}  // namespace reelcast::test
