#pragma once

// A message bus of the test's own, never the machine's: a dbus-daemon started for the test and
// ended with it.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace reelcast::test {

class PrivateBus {
  public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QElapsedTimer clock;
        clock.start();
        while (!daemon_.canReadLine() && clock.elapsed() < 10000)
            daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const QString& Address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

}  // namespace reelcast::test
