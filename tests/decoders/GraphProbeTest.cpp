// Files are opened through the graph in a helper process first: whatever a damaged file does to
// a GStreamer element there, the caller lives on and hears how the helper ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <cerrno>
#include <functional>

#include "backends/GraphProbe.h"
#include "backends/VideoInfoReader.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;
using namespace std::chrono_literals;

namespace {

struct ProbeCase {
    const char* name;
    std::function<QString(const TempDir&)> source;
    TGraphProbeEnd end;
    bool opened;
};

// Whether the process is gone, reaped by its parent.
bool Reaped(pid_t pid) {
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

}  // namespace

TEST(GraphProbeTest, TellsWhatTheFileHoldsOrHowTheHelperEnded) {
    const ProbeCase cases[] = {
        {"clip", [](const TempDir&) { return Fixture("clip.mkv"); }, TGraphProbeEnd::Answered,
         true},
        {"not media", [](const TempDir& d) { return d.Write("junk.mkv", QByteArray(4096, 'z')); },
         TGraphProbeEnd::Answered, false},
        {"missing", [](const TempDir& d) { return d.File("none.mkv"); }, TGraphProbeEnd::Answered,
         false},
        {"crashes GStreamer", [](const TempDir&) { return GraphCrashFixture(); },
         TGraphProbeEnd::Crashed, false},
    };
    TempDir dir;
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = 0;
        const TGraphProbe probe =
            ProbeThroughGraph(c.source(dir), kGraphProbeLimit, [&](pid_t pid) { child = pid; });
        EXPECT_EQ(probe.end, c.end);
        EXPECT_EQ(probe.record.opened, c.opened ? 1 : 0);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(Reaped(child));
        if (c.opened) {
            EXPECT_EQ(probe.record.info.width, 320);
            EXPECT_EQ(probe.record.info.height, 240);
            EXPECT_EQ(probe.record.info.has_audio, 1);
            EXPECT_NEAR(probe.record.info.duration, 3.0, 0.2);
            EXPECT_EQ(probe.record.reportRead, 1);
        }
    }
}

// A helper that never answers (stopped here, as one hanging in an element would be) is killed
// at the limit; one killed by a signal while it reads is a crash. Neither leaves a process.
TEST(GraphProbeTest, AHelperThatHangsOrDiesIsNoAnswer) {
    struct SignalCase {
        const char* name;
        std::function<void(pid_t)> onStart;
        TGraphProbeEnd end;
    };
    const SignalCase cases[] = {
        {"hangs", [](pid_t pid) { ::kill(pid, SIGSTOP); }, TGraphProbeEnd::TimedOut},
        // The fault arrives while it is held, so it dies before it can answer.
        {"faults",
         [](pid_t pid) {
             ::kill(pid, SIGSTOP);
             ::kill(pid, SIGSEGV);
             ::kill(pid, SIGCONT);
         },
         TGraphProbeEnd::Crashed},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = 0;
        QElapsedTimer timer;
        timer.start();
        const TGraphProbe probe = ProbeThroughGraph(Fixture("clip.mkv"), 500ms, [&](pid_t pid) {
            child = pid;
            c.onStart(pid);
        });
        EXPECT_EQ(probe.end, c.end);
        EXPECT_EQ(probe.record.opened, 0);
        EXPECT_LT(timer.elapsed(), 20000);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(Reaped(child));
    }
}

// The reader hears of the crash as a file that cannot be read, whichever way the graph is asked.
TEST(GraphProbeTest, AFileThatCrashesTheGraphCannotBeReadThroughIt) {
    TVideoInfoReader graph(GraphCrashFixture());
    EXPECT_FALSE(graph.ReadDirectShow());
    EXPECT_FALSE(graph.Read(true, DirectShowOnly));
    EXPECT_EQ(graph.ok, 0);
    TVideoInfoReader clip(Fixture("clip.mkv"));
    ASSERT_TRUE(clip.Read(true, DirectShowOnly));
    EXPECT_EQ(clip.decoderKind, TDecoderKind::DirectShow);
    EXPECT_EQ(clip.videoStreams[0].width, 320);
}
