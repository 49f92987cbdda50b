// One window a session: a second start hands its files over to the running window and ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include "MainFormSupport.h"
#include "engine/ConvertTask.h"
#include "ui/application/OneWindow.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// What a start sends, and what the window makes of it.
struct MessageCase {
    // Also the name of the test instance, through the generator at the end of the list, so it has
    // to be unique and made of letters, digits or underscores.
    const char* what;
    std::function<QByteArray(const QString& file)> message;
    // True when the message is answered with TAKEN and FilesArrived fires once; withFile is looked
    // at only in that case, and tells a list holding the file from an empty one.
    bool taken;
    bool withFile;
};

// Sends bytes to the window at path and pumps until it answers or drops the connection.
QByteArray Send(const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path);
    // Pumped rather than waited for with a blocking call, because the server lives in this same
    // thread and needs the event loop to accept and answer. No connection within 5 seconds gives
    // the same empty result as a dropped one.
    if (!PumpUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    PumpUntil(
        [&] {
            // Reading comes before the state check, so bytes that arrive together with the
            // disconnect are still kept. The answer may come in pieces, hence the appending.
            answer += socket.readAll();
            return answer.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
        },
        10000);
    return answer;
}

// A socket file nobody listens on, as a start that was killed leaves it.
bool LeaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // At most the array's size less one is copied, so the zeroed last byte still ends the name. A
    // longer path would be cut, and the check for the file at the end then reports failure.
    std::memcpy(address.sun_path, name.constData(),
                std::min<size_t>(static_cast<size_t>(name.size()), sizeof address.sun_path - 1));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // Binding is what creates the file, and closing the descriptor does not remove it; without a
    // listen call, connecting to it is refused.
    return bound && QFileInfo::exists(path);
}

class OneWindowTest : public MainFormFixture {
  protected:
    // Lies in the folder that Start passes on as XDG_RUNTIME_DIR, so servers made in a test and
    // started programs meet at the same socket.
    QString SocketPath() const { return runtime_.File("reelcast-window"); }
    // The program as a user starts it, in this account and session.
    std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.Path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.File(".config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.File(".local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.Path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Returns without waiting for the program. The caller must keep the pointer for as long as
        // the program should run, since destroying a QProcess kills its process.
        process->start(program, arguments);
        return process;
    }

    TempDir runtime_;
};

class OneWindowMessageTest : public OneWindowTest,
                             public ::testing::WithParamInterface<MessageCase> {};

}  // namespace

TEST_P(OneWindowMessageTest, OnlyPathsOfBoundedSizeGetIn) {
    const MessageCase& c = GetParam();
    const QString file = Source("clip.avi", "clip.avi");
    TOneWindowServer server;
    ASSERT_TRUE(server.Listen(SocketPath()));
    // Attached before sending, because the signal can fire while Send is still pumping.
    QSignalSpy arrived(&server, &TOneWindowServer::FilesArrived);
    const QByteArray answer = Send(SocketPath(), c.message(file));
    EXPECT_EQ(answer, c.taken ? QByteArray("TAKEN\n") : QByteArray());
    // A refused message can only be shown to raise no signal by giving one time to appear; this
    // would also catch a second signal for a taken one.
    Pump(50);
    ASSERT_EQ(arrived.count(), c.taken ? 1 : 0);
    if (c.taken) {
        EXPECT_EQ(arrived[0][0].toStringList(), c.withFile ? QStringList{file} : QStringList{});
    }
}

// Missing files and folders are dropped from the list while the message itself is still taken, so
// the window gets an empty list. A malformed path refuses the whole message instead. The size case
// appends 2 << 20, that is 2097152, letters to the path.
INSTANTIATE_TEST_SUITE_P(
    Messages, OneWindowMessageTest,
    ::testing::Values(
        MessageCase{"AFile", [](const QString& f) { return OneWindowMessage({f}); }, true, true},
        MessageCase{"TheWindowAlone", [](const QString&) { return OneWindowMessage({}); }, true,
                    false},
        MessageCase{
            "AFileNotThere",
            [](const QString& f) { return OneWindowMessage({f + QStringLiteral(".gone")}); }, true,
            false},
        MessageCase{"AFolder",
                    [](const QString& f) { return OneWindowMessage({QFileInfo(f).path()}); }, true,
                    false},
        MessageCase{"NoHeader", [](const QString& f) { return f.toUtf8() + "\n\n"; }, false, false},
        MessageCase{"ARelativePath",
                    [](const QString&) { return OneWindowMessage({QStringLiteral("clip.avi")}); },
                    false, false},
        MessageCase{"AControlCharacter",
                    [](const QString& f) { return OneWindowMessage({f + QStringLiteral("\t")}); },
                    false, false},
        MessageCase{"AnEmptyLineAmongPaths",
                    [](const QString& f) {
                        // The last byte is exchanged for a newline and the path follows again, so
                        // text goes on after the place where the message would have ended.
                        return OneWindowMessage({f}).chopped(1) + "\n" + f.toUtf8() + "\n\n";
                    },
                    false, false},
        MessageCase{"TooLong",
                    [](const QString& f) { return OneWindowMessage({f + QString(2 << 20, u'x')}); },
                    false, false}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.what); });

TEST_F(OneWindowTest, AStaleSocketIsReplacedAndALiveOneKept) {
    ASSERT_TRUE(LeaveStaleSocket(SocketPath()));
    // Has to come before the first Listen: with only the dead file there, the hand-over must
    // report false, which tells a start that no window took its files.
    EXPECT_FALSE(HandFilesToRunningWindow(SocketPath(), {}, 1000));
    TOneWindowServer first;
    ASSERT_TRUE(first.Listen(SocketPath()));
    // A second window at the same place finds the first one there and leaves it alone.
    TOneWindowServer second;
    EXPECT_FALSE(second.Listen(SocketPath()));
    QSignalSpy arrived(&first, &TOneWindowServer::FilesArrived);
    // Shows that the first server still answers after the second one's attempt. The count is read
    // without further pumping, so the signal must have fired by the time the answer is in.
    EXPECT_EQ(Send(SocketPath(), OneWindowMessage({})), QByteArray("TAKEN\n"));
    EXPECT_EQ(arrived.count(), 1);
}

// The window is this test's; the second start is the real program.
TEST_F(OneWindowTest, ASecondStartHandsItsFilesToTheWindowAndEnds) {
    Show();
    TOneWindowServer server;
    ASSERT_TRUE(server.Listen(SocketPath()));
    server.DeliverTo(form_.get());
    // Minimized on purpose, so that the last check proves the hand-over restored the window.
    form_->showMinimized();
    const QString file = Source("clip.avi", "handed.avi");
    ExpectAnalysis();
    std::unique_ptr<QProcess> second = Start(QStringLiteral(REELCAST_WINDOW), {file});
    // The loop must keep turning here: the server that answers the second start runs in this
    // thread, and a blocking wait would leave that process without its answer.
    ASSERT_TRUE(PumpUntil([&] { return second->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // Waited for separately, since the process may end before its file has become a task.
    ASSERT_TRUE(PumpUntil([] { return GetTaskManager().Count() == 1; }, 30000));
    const auto* task = dynamic_cast<const TVideoConvertTask*>(GetTaskManager().Task(0));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->SourceFile, file);
    EXPECT_FALSE(form_->isMinimized()) << "the window comes to the front";
}

// Both starts are the real program: the second ends at once, the first goes on.
TEST_F(OneWindowTest, TwoStartsOfTheProgramMakeOneWindow) {
    // A copy of the program folder, so that nothing the program writes lands in the build.
    TempDir copy;
    // This folder does not exist yet, so cp creates it as the copy itself instead of placing the
    // copy inside it.
    const QString program = copy.File("bin");
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), REELCAST_PROGRAM_DIR, program});
    ASSERT_TRUE(cp.waitForFinished(60000) && cp.exitCode() == 0);
    std::unique_ptr<QProcess> first = Start(program + QStringLiteral("/reelcast"), {});
    // The socket file shows that the first start has taken its place; starting the second before
    // that could let either of them become the window.
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo::exists(SocketPath()); }, 60000));
    std::unique_ptr<QProcess> second =
        Start(program + QStringLiteral("/reelcast"), {Source("clip.avi", "second.avi")});
    // A blocking wait will do here, as both ends of the hand-over are separate processes and
    // nothing depends on this thread's event loop.
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(30000));
}
