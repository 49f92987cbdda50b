// A source whose open blocks in the kernel (support/WriteLease.h) while a conversion starts:
// the main thread, where a window asks for progress and presses Stop, is never held up, and the
// stopped run ends once the open returns, keeping nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "TaskRun.h"
#include "engine/Conversion.h"
#include "engine/FailureText.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "support/WriteLease.h"

using namespace reelcast;
using namespace reelcast::test;

TEST(BlockingSourceTest, StopAndProgressDoNotWaitForTheOpen) {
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
    TConversion c(*task);
    int finished = 0;
    QObject::connect(&c, &TConversion::Finished, &c, [&] { ++finished; });
    c.Start();
    ASSERT_TRUE(PumpUntil([&] { return lease.Waited() || finished > 0; }, 20000));
    ASSERT_EQ(finished, 0) << OutcomeText(c.Result(), c.Failure()).toStdString();
    QElapsedTimer timer;
    timer.start();
    static_cast<void>(c.ConvertedSeconds());
    static_cast<void>(c.Paused());
    c.Stop();
    EXPECT_LT(timer.elapsed(), 500);
    lease.Release();
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 20000));
    EXPECT_EQ(c.Failure().Kind, TFailureKind::Stopped)
        << OutcomeText(c.Result(), c.Failure()).toStdString();
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
