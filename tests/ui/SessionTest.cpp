// The batch's sleep inhibitor and its end notice, against stand-ins of logind, the desktop portal
// and the notification service on a private bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QVariantMap>

#include "UiTest.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/TaskManager.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/PrivateBus.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/processing/BatchStart.h"
#include "ui/processing/ProcessingForm.h"
#include "ui/session/BatchNotice.h"
#include "ui/session/DesktopBuses.h"
#include "ui/session/SleepInhibitor.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Plays logind: each inhibitor is the read end of a pipe whose write end the test keeps, so that
// the test sees when the last holder of the read end let go.
class StandInLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    // The write ends belong to this object from Inhibit() until here.
    ~StandInLogind() override {
        for (int fd : writeEnds)
            ::close(fd);
    }
    // One string per call, its arguments joined by bars, so a single comparison checks them all.
    QStringList calls;
    std::vector<int> writeEnds;

  public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringList{what, who, why, mode}.join(u'|');
        int fds[2];
        // The call is already recorded at this point, but no write end is added, so calls and
        // writeEnds match in length only when the pipes succeed.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        writeEnds.push_back(fds[1]);
        // This process has to close its own read end below, or the pipe would keep a reader and
        // ReaderGone() would stay false after the program let go.
        QDBusUnixFileDescriptor lock(fds[0]);  // a copy: the bus hands that one on
        ::close(fds[0]);
        return lock;
    }
};

// Plays the desktop portal, which answers with the path of a request object instead of a
// descriptor. The inhibitor lasts until Close() is called on that object, here StandInRequest.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
  public:
    QStringList calls;

  public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        calls << QStringLiteral("%1|%2|%3")
                     .arg(window)
                     .arg(flags)
                     .arg(options.value(QStringLiteral("reason")).toString());
        // Must be the path at which SetUp() registers request_, or the program's Close() would
        // reach no object.
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

// Counts the calls that end the portal's inhibitor, so a test can tell one release from none or
// two.
class StandInRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
  public:
    int closed = 0;

  public slots:
    void Close() { ++closed; }
};

// Plays the notification service: it records what is shown, and the tests emit its signals to act
// as the user.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct TShown {
        QString summary, body;
        QStringList actions;
    };
    std::vector<TShown> shown;

  public slots:
    // The bus finds a slot by its name and argument types, so all eight parameters have to stay
    // although five go unused.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        static_cast<void>(app), static_cast<void>(replaces), static_cast<void>(icon);
        static_cast<void>(hints), static_cast<void>(timeout);
        shown.push_back({summary, body, actions});
        // The entry is already added, so the first notice gets 41 and the second 42. Zero is not
        // given out, as the tests take a non-zero Id() to mean that the service has answered.
        return 40 + static_cast<uint>(shown.size());
    }

  signals:
    // Reaches the program over the bus because SetUp() exports this object's signals along with
    // its slots.
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

// Whether every holder of the pipe's read end has closed it.
bool ReaderGone(int writeEnd) {
    // A timeout of 0 makes poll() return at once, so this can be called over and over from
    // PumpUntil(). With a reader left the empty pipe reports POLLOUT alone; once the last one has
    // closed, POLLERR is added.
    pollfd p{writeEnd, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

class SessionTest : public ::testing::Test {
  protected:
    // Registers the objects but claims no service name. A test claims the names it wants with
    // Serve(), and a name left unclaimed is a service that is not there.
    void SetUp() override {
        ASSERT_FALSE(bus_.Address().isEmpty()) << "dbus-daemon did not start";
        service_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("stand-ins")));
        ASSERT_TRUE(service_->isConnected());
        ASSERT_TRUE(service_->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind_,
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                             &portal_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service_->registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"), &request_,
            QDBusConnection::ExportAllSlots));
        // The signals are exported too, since the notices wait for ActionInvoked and
        // NotificationClosed.
        ASSERT_TRUE(service_->registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &notifications_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        program_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("program")));
        ASSERT_TRUE(program_->isConnected());
    }
    void TearDown() override {
        // Comes first because the batch test installs a function that captures the fixture. This
        // also runs when SetUp() stopped early, which is fine: resetting an empty pointer does
        // nothing.
        SetDesktopBuses({});
        program_.reset();
        service_.reset();
        // Qt keeps a named connection open while a QDBusConnection object still refers to it, so
        // the two pointers are reset before the names are dropped.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-ins"));
    }
    void Serve(const char* name) {
        ASSERT_TRUE(service_->registerService(QString::fromLatin1(name))) << name;
    }
    // The private bus as both of the program's buses.
    TDesktopBuses Buses(bool sandboxed = false) const { return {*program_, *program_, sandboxed}; }

    PrivateBus bus_;
    std::unique_ptr<QDBusConnection> service_, program_;
    StandInLogind logind_;
    StandInPortal portal_;
    StandInRequest request_;
    StandInNotifications notifications_;
    FakeDesktop desktop_;
};

}  // namespace

TEST_F(SessionTest, LogindsInhibitorIsHeldUntilItGoes) {
    Serve("org.freedesktop.login1");
    // Kept by pointer so that the test chooses the moment it is destroyed.
    auto inhibitor = std::make_unique<TSleepInhibitor>(Buses(), QStringLiteral("Converting"));
    ASSERT_TRUE(PumpUntil([&] { return inhibitor->Held(); }, 10000));
    ASSERT_EQ(logind_.calls.size(), 1);
    EXPECT_EQ(
        logind_.calls[0],
        QStringLiteral("sleep:idle|%1|Converting|block").arg(QCoreApplication::applicationName()));
    ASSERT_EQ(logind_.writeEnds.size(), 1u);
    // Gives a descriptor dropped soon after the reply time to show up as a closed pipe.
    Pump(100);
    EXPECT_FALSE(ReaderGone(logind_.writeEnds[0])) << "the program holds the inhibitor";
    inhibitor.reset();
    // Waited for rather than checked once, since the close may not show in the pipe at once.
    EXPECT_TRUE(PumpUntil([&] { return ReaderGone(logind_.writeEnds[0]); }, 10000));
}

TEST_F(SessionTest, InASandboxThePortalsInhibitorIsTakenAndClosed) {
    Serve("org.freedesktop.portal.Desktop");
    // True marks the program as sandboxed, which makes it ask the portal and not logind.
    auto inhibitor = std::make_unique<TSleepInhibitor>(Buses(true), QStringLiteral("Converting"));
    ASSERT_TRUE(PumpUntil([&] { return inhibitor->Held(); }, 10000));
    // The flags add up as 4 for suspend and 8 for idle; nothing stands before the first bar
    // because the window is empty.
    EXPECT_EQ(portal_.calls, QStringList{QStringLiteral("|12|Converting")});  // suspend + idle
    EXPECT_TRUE(logind_.calls.isEmpty());
    EXPECT_EQ(request_.closed, 0);
    inhibitor.reset();
    EXPECT_TRUE(PumpUntil([&] { return request_.closed == 1; }, 10000));
}

TEST_F(SessionTest, WithoutABusOrAServiceNothingIsHeldAndNothingFails) {
    struct Case {
        const char* what;
        TDesktopBuses buses;
    } cases[] = {{"no bus", {}}, {"no logind", Buses()}, {"no portal", Buses(true)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSleepInhibitor inhibitor(c.buses, QStringLiteral("Converting"));
        // Attached after the constructor has run, so Answered has to come later from the event
        // loop, even with no bus to ask. A signal sent from the constructor would be missed here.
        QSignalSpy answered(&inhibitor, &TSleepInhibitor::Answered);
        EXPECT_TRUE(PumpUntil([&] { return answered.count() == 1; }, 15000));
        EXPECT_FALSE(inhibitor.Held());
    }
    // A QPointer turns null when its object is deleted, which is how the test sees the notice
    // remove itself.
    QPointer<TBatchNotice> notice = TBatchNotice::Send(
        Buses(), {QStringLiteral("1 file converted"), {}}, QStringLiteral("/tmp/"), nullptr);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(PumpUntil([&] { return notice.isNull(); }, 15000)) << "an unanswered notice goes";
    // With no bus there is nothing to wait for, so no notice is made at all; with a bus but no
    // service, as above, one is made and then goes.
    EXPECT_EQ(TBatchNotice::Send({}, {QStringLiteral("1 file converted"), {}},
                                 QStringLiteral("/tmp/"), nullptr),
              nullptr);
    EXPECT_TRUE(desktop_.shellOpened.isEmpty());
}

TEST_F(SessionTest, TheNoticesActionOpensItsFolderAndNoOthers) {
    Serve("org.freedesktop.Notifications");
    QPointer<TBatchNotice> first =
        TBatchNotice::Send(Buses(), {QStringLiteral("2 files converted"), QStringLiteral("a, b")},
                           QStringLiteral("/videos/first/"), nullptr);
    QPointer<TBatchNotice> second =
        TBatchNotice::Send(Buses(), {QStringLiteral("1 file converted"), {}},
                           QStringLiteral("/videos/second/"), nullptr);
    // Both ids must have arrived before a signal is emitted, because the id is what ties a signal
    // to its notice.
    ASSERT_TRUE(PumpUntil([&] { return first && second && first->Id() && second->Id(); }, 10000));
    ASSERT_EQ(notifications_.shown.size(), 2u);
    EXPECT_EQ(notifications_.shown[0].summary, QStringLiteral("2 files converted"));
    EXPECT_EQ(notifications_.shown[0].body, QStringLiteral("a, b"));
    EXPECT_TRUE(notifications_.shown[0].actions.contains(QStringLiteral("open-folder")));

    // The second is clicked: its folder opens, the first stays waiting.
    emit notifications_.ActionInvoked(second->Id(), QStringLiteral("open-folder"));
    ASSERT_TRUE(PumpUntil([&] { return second.isNull(); }, 10000));
    EXPECT_EQ(desktop_.shellOpened, QStringList{QStringLiteral("/videos/second/")});
    // The signal carried the second notice's id, so the first has to be still there, waiting for
    // its own.
    ASSERT_TRUE(first);
    // The first is closed unread: nothing opens, and it goes.
    emit notifications_.NotificationClosed(first->Id(), 2);
    ASSERT_TRUE(PumpUntil([&] { return first.isNull(); }, 10000));
    // The same list as before: closing a notice adds no folder.
    EXPECT_EQ(desktop_.shellOpened, QStringList{QStringLiteral("/videos/second/")});
}

// A whole batch in the processing window: the machine is kept awake while it converts and no
// longer once it is over, and the notice says what was made and what failed.
TEST_F(SessionTest, ABatchKeepsTheMachineAwakeAndAnnouncesItsEnd) {
    Serve("org.freedesktop.login1");
    Serve("org.freedesktop.Notifications");
    // A function and not a value, so the program can ask for the buses when it needs them. It
    // captures the fixture, so TearDown() has to take it away again.
    SetDesktopBuses([this] { return Buses(); });
    TempDir dir;
    // The product info, program folder, settings and task list are shared by the whole process;
    // they are set here and put back at the end of the test.
    ProductInfo() = TProductInfo{};
    ProductInfo().ConfigFile = "Reelcast.ini";
    SetProgramFolder(dir.Path());
    GetSettings().OutputFolder = dir.File("out/");
    GetSettings().Shutdown = false;
    QStringList files;
    for (const char* name : {"gone.avi", "kept.avi"}) {
        files << dir.File(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), files.back()));
    }
    const TProfile profile = MakeProfile(
        "mp4", "mp4", 0, {{"vcodec", "libx264"}, {"acodec", "aac"}, {"preset", "ultrafast"}});
    // Both files have to be accepted, so both must still exist at this point.
    ASSERT_TRUE(
        AddFilesToTaskManager(files, profile, dir.File("out/"), TUsingDecodingMode::BuiltInOnly)
            .isEmpty());
    // Removed after it was queued, so the loss is met by the conversion and becomes the batch's
    // one failure.
    ASSERT_TRUE(QFile::remove(files[0]));
    ModalRecorder modals;  // the summary of failures is closed with Escape

    // Set from inside the wait, because the state is over by the time the wait returns.
    bool heldWhileConverting = false;
    {
        TProcessingForm form;
        form.show();
        ASSERT_TRUE(PumpUntil(
            [&] {
                // All of it must be true at one moment: the window says it holds the inhibitor,
                // the batch is still running, and the pipe has a reader. The empty() test guards
                // the index after it, as the first polls may come before logind has been asked.
                if (form.KeepAwake() && form.KeepAwake()->Held() && !form.Batch().Over() &&
                    !logind_.writeEnds.empty() && !ReaderGone(logind_.writeEnds[0]))
                    heldWhileConverting = true;
                // The window closes by itself at the end of the batch, which ends the wait; the
                // limit is three minutes.
                return !form.isVisible();
            },
            180000));
        EXPECT_EQ(form.KeepAwake(), nullptr);
    }
    EXPECT_TRUE(heldWhileConverting);
    // One inhibitor covers the whole batch, although it has two files.
    ASSERT_EQ(logind_.calls.size(), 1);
    EXPECT_TRUE(PumpUntil([&] { return ReaderGone(logind_.writeEnds[0]); }, 10000));
    // The notice travels over the bus and may arrive after the window has closed.
    ASSERT_TRUE(PumpUntil([&] { return notifications_.shown.size() == 1; }, 10000));
    const StandInNotifications::TShown& notice = notifications_.shown[0];
    EXPECT_EQ(notice.summary, QStringLiteral("1 converted, 1 failed"));
    // The converted files come first, although the failed one was first in the batch.
    EXPECT_EQ(notice.body, QStringLiteral("Converted: kept.mp4\nFailed: gone.avi (the source file "
                                          "is missing)"));
    ASSERT_TRUE(QFileInfo::exists(dir.File("out/kept.mp4")));

    // Clicked later, after the window has gone, it still opens the folder.
    const QStringList before = desktop_.shellOpened;
    // 41 is the id Notify() gave the first notice, 40 + 1.
    emit notifications_.ActionInvoked(41, QStringLiteral("open-folder"));
    // Measured against the earlier count, so anything opened during the batch does not matter.
    EXPECT_TRUE(PumpUntil([&] { return desktop_.shellOpened.size() == before.size() + 1; }, 10000));
    EXPECT_EQ(desktop_.shellOpened.back(), dir.File("out/"));

    // Done while dir still exists, since the temporary folder goes when the test returns; the
    // settings are saved and freed before the program folder is cleared.
    GetTaskManager().Clear();
    static_cast<void>(SaveAndFreeSettings());
    SetProgramFolder({});
    ProductInfo() = TProductInfo{};
}

#include "SessionTest.moc"
