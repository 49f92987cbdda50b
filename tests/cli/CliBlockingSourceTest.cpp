// A source whose open blocks in the kernel (support/WriteLease.h): SIGTERM and SIGINT still end
// reelcast-cli within a second, saying so and leaving nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "support/WriteLease.h"

using namespace reelcast::test;

namespace {

class CliBlockingSourceTest : public ::testing::TestWithParam<int> {};

TEST_P(CliBlockingSourceTest, ASignalEndsTheRunWithinASecond) {
    TempDir home, dir, out;
    const QString source = dir.File("held.avi");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                           "mpeg4", source}));
    WriteLease lease(source);
    if (!lease.Held())
        GTEST_SKIP() << "this file system takes no leases";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.Path());
    env.insert("XDG_CONFIG_HOME", home.Path() + ".config");
    p.setProcessEnvironment(env);
    p.start(REELCAST_CLI, {"-o", out.Path(), "--quiet", source});
    ASSERT_TRUE(p.waitForStarted());
    // Bounded well inside the kernel's own lease break (45 s by default).
    ASSERT_TRUE(
        PumpUntil([&] { return lease.Waited() || p.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(p.processId()), GetParam());
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);  // ended by the signal, as it should
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("stopped"));
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliBlockingSourceTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

}  // namespace
