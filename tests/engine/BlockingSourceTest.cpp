// A source whose open blocks in the kernel (support/WriteLease.h) while a conversion starts:
// the main thread, where a window asks for progress and presses Stop, is never held up, and the
// stopped run ends at once, keeping nothing, while the open still waits.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "TaskRun.h"
#include "engine/Conversion.h"
#include "engine/FailureText.h"
#include "engine/RetiredDecoders.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "support/WriteLease.h"

using namespace reelcast;
using namespace reelcast::test;

TEST(BlockingSourceTest, StopEndsTheRunWithoutWaitingForTheOpen) {
    TempDir dir, out;
    const QString source = dir.File("held.avi");
    ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), source));
    auto task = MakeTask(source, out.File("held.mp4"),
                         MakeProfile("mp4", "mp4", 0, {{"vcodec", "mpeg4"}, {"acodec", "aac"}}),
                         BuiltInOnly);
    ASSERT_TRUE(task->VideoInfo.ok);
    WriteLease lease(source);
    if (!lease.Held())
        GTEST_SKIP() << "this file system takes no leases";
    auto c = std::make_unique<TConversion>(*task);
    int finished = 0;
    QObject::connect(c.get(), &TConversion::Finished, c.get(), [&] { ++finished; });
    c->Start();
    ASSERT_TRUE(PumpUntil([&] { return lease.Waited() || finished > 0; }, 20000));
    ASSERT_EQ(finished, 0) << OutcomeText(c->Result(), c->Failure()).toStdString();
    QElapsedTimer timer;
    timer.start();
    static_cast<void>(c->ConvertedSeconds());
    static_cast<void>(c->Paused());
    c->Stop();
    EXPECT_LT(timer.elapsed(), 500);
    // The task ends while the open still waits, and its conversion goes without waiting.
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 5000));
    EXPECT_TRUE(lease.Waited());
    EXPECT_EQ(c->Failure().Kind, TFailureKind::Stopped)
        << OutcomeText(c->Result(), c->Failure()).toStdString();
    timer.restart();
    c.reset();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Once the open returns, the decoder given up on goes too.
    lease.Release();
    EXPECT_TRUE(PumpUntil([] { return RetiredDecoderCount() == 0; }, 20000));
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
