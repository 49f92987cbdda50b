/*
 * Checks what PowerOffThroughLogind reports, and whether it really asks for the power-off, against
 * a fake logind on a private bus. The fixture moves the fake to its own thread, Serve publishes
 * it, and the tested function calls it over a second connection. Two further tests leave out the
 * service and then the bus itself. The fake's answers have to be set before Serve, because its
 * slots run on the other thread.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QThread>
#include <atomic>

#include "support/PrivateBus.h"
#include "ui/application/LogindPowerOff.h"

using namespace reelcast;
using reelcast::test::PrivateBus;

namespace {

// Plays logind on a private bus: answers CanPowerOff as told and notes PowerOff calls. It lives
// on a thread of its own, so that the blocking calls of the code under test can be answered.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    QString canPowerOff = QStringLiteral("yes");
    bool refusePowerOff = false;
    // Written by the fake's thread and read by the test's, hence atomic.
    std::atomic<int> powerOffCalls{0};
    std::atomic<bool> interactive{false};

  public slots:
    QString CanPowerOff() { return canPowerOff; }
    void PowerOff(bool isInteractive) {
        // Counted before any refusal, so a refused call still shows as 1. Without the error reply,
        // the caller would get an ordinary empty answer, which means success.
        ++powerOffCalls;
        interactive = isInteractive;
        if (refusePowerOff)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Interactive authentication required."));
    }
};

struct PowerOffCase {
    const char* canPowerOff;
    bool refuse;
    TPowerOffResult result;
    int powerOffCalls;
};

class LogindPowerOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.Address().isEmpty()) << "dbus-daemon did not start";
        thread_.start();
        logind_.moveToThread(&thread_);
    }
    void TearDown() override {
        // Qt keeps connections by name for the whole process, so the next test would otherwise be
        // handed this one's, tied to a bus that has gone. The thread is then waited for, as it
        // must not outlive the fake or itself be destroyed running.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        thread_.quit();
        thread_.wait();
    }
    // Puts the fake logind on the bus under logind's name.
    void Serve() {
        QDBusConnection service =
            QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("fake-logind"));
        ASSERT_TRUE(service.isConnected());
        // The object is registered before the name, so whoever finds the service finds its object
        // too.
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind_,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    QDBusConnection Program() {
        return QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("program"));
    }

    PrivateBus bus_;
    QThread thread_;
    FakeLogind logind_;
};

class LogindAnswerTest : public LogindPowerOffTest,
                         public ::testing::WithParamInterface<PowerOffCase> {};

}  // namespace

TEST_P(LogindAnswerTest, AsksOnlyWhenAllowed) {
    const PowerOffCase& c = GetParam();
    logind_.canPowerOff = QString::fromLatin1(c.canPowerOff);
    logind_.refusePowerOff = c.refuse;
    Serve();
    EXPECT_EQ(PowerOffThroughLogind(Program()), c.result);
    EXPECT_EQ(logind_.powerOffCalls, c.powerOffCalls);
    // The flag starts as false and is set only by a call, so it says nothing when none was made.
    if (c.powerOffCalls > 0) {
        EXPECT_TRUE(logind_.interactive);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LogindAnswerTest,
    ::testing::Values(PowerOffCase{"yes", false, TPowerOffResult::Requested, 1},
                      PowerOffCase{"challenge", false, TPowerOffResult::Requested, 1},
                      PowerOffCase{"challenge", true, TPowerOffResult::Refused, 1},
                      PowerOffCase{"no", false, TPowerOffResult::NotAllowed, 0},
                      PowerOffCase{"na", false, TPowerOffResult::NotAllowed, 0}),
    [](const auto& info) {
        // Test names must be unique: "challenge" occurs twice, and the refused case becomes
        // "challengeRefused".
        return std::string(info.param.canPowerOff) + (info.param.refuse ? "Refused" : "");
    });

TEST_F(LogindPowerOffTest, NothingWithoutLogind) {
    // The bus is running here, but nobody owns logind's name, as Serve was not called.
    EXPECT_EQ(PowerOffThroughLogind(Program()), TPowerOffResult::NoLogind);
    EXPECT_EQ(logind_.powerOffCalls, 0);
}

TEST(LogindPowerOffWithoutBusTest, NothingWithoutABus) {
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    EXPECT_EQ(PowerOffThroughLogind(none), TPowerOffResult::NoLogind);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

#include "LogindPowerOffTest.moc"
