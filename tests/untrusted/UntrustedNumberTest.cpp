// Numbers from outside: crops, segment times, split lengths and profile values that are huge,
// negative, not numbers at all or beyond the source. The command line refuses them as usage
// errors; the engine, given them directly, neither crashes nor reads outside its buffers nor
// loses sound to a 32-bit count.
#include <gtest/gtest.h>
#include <QDir>
#include <cmath>
#include <cstdint>

#include "Conversion.h"
#include "engine/TaskLimits.h"
#include "support/CliRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The message is searched for within the error output, so a fragment such as "b: " is enough to
// show which setting was refused.
struct Refused {
    QStringList arguments;
    const char* message;  // a part of what the command line says
};

// Every value here is acceptable, so a failure in a test using it comes from the number that test
// adds.
TProfile Mp4Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "400"},
                        {"ab", "96"},
                        {"preset", "ultrafast"}});
}

// The RealMedia profile of the catalogue.
TProfile RealProfile() {
    // A failed load is recorded but the profile is still returned, because this function has a
    // return value and cannot use ASSERT_TRUE.
    TProfile p;
    EXPECT_TRUE(p.LoadFromFile(QStringLiteral(REELCAST_SOURCE_DIR "/data/profiles/RM_RV20.xml")));
    return p;
}

// Times are in seconds, and an end of -1 leaves the segment open. With a segment the output name
// changes too: whole.mp4 becomes whole_segment_1.mp4.
void AddSegment(TConvertTaskBase& task, double start, double end) {
    task.SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{true, start, end}));
}

}  // namespace

TEST(UntrustedNumberTest, TheCommandLineRefusesThemAsUsageErrors) {
    // clip.avi: 320x240, 3 seconds.
    const Refused cases[] = {
        {{"--crop", "2147483647,0,0,0"}, "leaves no picture of 320x240"},
        {{"--crop", "0,2147483647,0,2147483647"}, "leaves no picture"},
        {{"--crop", "0,240,0,0"}, "leaves no picture"},
        {{"--crop", "160,0,160,0"}, "leaves no picture"},
        {{"--segment", "100-200"}, "starts past the end"},
        {{"--segment", "1e300-"}, "not a time range"},  // no time form has an exponent
        {{"--segment", "99999999999-"}, "starts past the end"},
        {{"--segment", "2-1"}, "not a time range"},
        {{"--segment", "nan-2"}, "not a time range"},
        {{"--segment", "1-inf"}, "not a time range"},
        {{"--split-time", "inf"}, "--split-time"},
        {{"--split-time", "nan"}, "--split-time"},
        {{"--set", "b=lots"}, "b: \"lots\" is not a whole number"},
        {{"--set", "b=1e300"}, "b: "},
        {{"--set", "b=nan"}, "b: "},
        {{"--set", "r=0.000000001"}, "r: \"0.000000001\" is not a frame rate"},
        {{"--set", "r=inf"}, "r: "},
        {{"--set", "r=nan"}, "r: "},
        {{"--set", "s=100000x100000"}, "s: "},
        {{"--set", "ar=1e300"}, "ar: "},
        {{"--set", "ac=-1"}, "ac: "},
    };
    TempDir home, out;
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun r =
            RunCli(QStringList{"-o", out.Path(), "--quiet"} + c.arguments << Fixture("clip.avi"),
                   home.Path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(QDir(out.Path()).isEmpty());
    }
    // A segment that ends after the source has an open end.
    const CliRun past = RunCli(
        {"-o", out.Path(), "--quiet", "--segment", "1-100000", Fixture("clip.avi")}, home.Path());
    EXPECT_EQ(past.exitCode, 0) << past.err.toStdString();
    const ProbeResult probe = Probe(out.File("clip_segment_1.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 2.0, 0.2);
}

TEST(UntrustedNumberTest, TaskChecksMatchTheSource) {
    TVideoInfoReader clip(Fixture("clip.avi"));
    ASSERT_TRUE(clip.Read(true, BuiltInOnly));
    EXPECT_TRUE(CheckSegment({true, -1, -1}, clip).Succeeded());
    EXPECT_TRUE(CheckSegment({true, 1, 2}, clip).Succeeded());
    EXPECT_FALSE(CheckSegment({true, 3.5, -1}, clip).Succeeded());
    EXPECT_FALSE(CheckSegment({true, std::nan(""), -1}, clip).Succeeded());
    EXPECT_FALSE(CheckSegment({true, -1, HUGE_VAL}, clip).Succeeded());
    EXPECT_FALSE(CheckSegment({true, -5, -1}, clip).Succeeded());
    EXPECT_EQ(FitSegment({true, 1, 1e300}, clip).EndTime, -1);
    EXPECT_EQ(FitSegment({true, 1, 2}, clip).EndTime, 2);
    EXPECT_TRUE(CheckSplitTime(1, clip).Succeeded());
    EXPECT_TRUE(CheckSplitTime(1e300, clip).Succeeded());
    EXPECT_FALSE(CheckSplitTime(std::nan(""), clip).Succeeded());
    TVideoInfoReader endless = clip;  // a file may claim to last for 30 years
    endless.duration = 1e9;
    EXPECT_FALSE(CheckSplitTime(1, endless).Succeeded());
    EXPECT_FALSE(CheckSplitTime(86400, endless).Succeeded());
    // As many pieces as one task may have, and one more.
    EXPECT_TRUE(CheckSplitTime(endless.duration / kMostPieces, endless).Succeeded());
    EXPECT_FALSE(CheckSplitTime(endless.duration / (kMostPieces + 1), endless).Succeeded());

    TVideoConvertTask task(Fixture("clip.avi"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    task.ApplyProfile(Mp4Profile());
    EXPECT_TRUE(CheckCrop(task).Succeeded());
    task.Crop = TEdges{0, 118, 0, 118};  // four rows stay
    EXPECT_TRUE(CheckCrop(task).Succeeded());
    task.Crop = TEdges{0, 2147483647, 0, 2147483647};
    EXPECT_FALSE(CheckCrop(task).Succeeded());
}

TEST(UntrustedNumberTest, TheEngineGivenThemDirectlyFailsCleanly) {
    TempDir out;
    // Besides the huge values there is a negative edge, and a pair that exactly uses up the width:
    // 160 + 160 = 320.
    const TEdges crops[] = {{INT32_MAX, 0, 0, 0},
                            {0, INT32_MAX, 0, INT32_MAX},
                            {INT32_MAX, 0, INT32_MAX, 0},
                            {-8, 0, 0, 0},
                            {160, 0, 160, 0}};
    for (const TEdges& crop : crops) {
        for (const TDecoderMode mode : {BuiltInOnly, DirectShowOnly}) {
            auto task = MakeTask(Fixture("clip.avi"), out.File("crop.mp4"), Mp4Profile(), mode);
            // Set on the task directly, which bypasses the command line's own check and leaves the
            // refusal to the engine.
            task->Crop = crop;
            EXPECT_EQ(Convert(*task), TConvertResult::OutputFailed)
                << crop.Left << "," << crop.Top << "," << crop.Right << "," << crop.Bottom;
        }
    }
    const std::pair<const char*, const char*> values[] = {
        {"r", "0.000000001"}, {"r", "nan"}, {"b", "lots"}, {"b", "1e300"}, {"ar", "1e300"}};
    for (const auto& [key, value] : values) {
        // One bad value is added to an otherwise plain profile, so the reason must start with that
        // key, as in "ar:".
        const TProfile p =
            MakeProfile("mp4", "mp4", 0, {{"vcodec", "libx264"}, {"acodec", "aac"}, {key, value}});
        auto task = MakeTask(Fixture("clip.avi"), out.File("value.mp4"), p, BuiltInOnly);
        TFailure why;
        EXPECT_EQ(Convert(*task, &why), TConvertResult::OutputFailed) << key << "=" << value;
        EXPECT_EQ(why.Kind, TFailureKind::Refused) << key << "=" << value;
        EXPECT_TRUE(why.Why.startsWith(QString::fromLatin1(key) + ':')) << why.Why.toStdString();
    }
    // Covers both loops: none of the refused conversions may leave an output file behind.
    EXPECT_TRUE(QDir(out.Path()).isEmpty());
}

TEST(UntrustedNumberTest, SegmentTimesFarPastTheEndStayInsideTheSoundBuffers) {
    // 50000 seconds of 44.1 kHz sound is more samples than a 32-bit count holds.
    TempDir out;
    // 50000 * 44100 is 2205000000, above the signed 32-bit limit of 2147483647. Both decoders are
    // tried.
    for (const TDecoderMode mode : {BuiltInOnly, DirectShowOnly}) {
        SCOPED_TRACE(mode == BuiltInOnly ? "built-in" : "DirectShow");
        // A start that far past the end decodes nothing: a failure that leaves no file (the
        // RealMedia encoder used to read before the decoder's sound buffer here).
        auto late = MakeTask(Fixture("clip.avi"), out.File("late.rm"), RealProfile(), mode);
        AddSegment(*late, 50000, -1);
        TFailure why;
        EXPECT_EQ(Convert(*late, &why), TConvertResult::DecodingFailed);
        EXPECT_EQ(why.Kind, TFailureKind::Refused);
        EXPECT_TRUE(why.Why.contains("starts past the end")) << why.Why.toStdString();
        // Needs a folder that was empty at the start of the round, which is why the loop ends by
        // clearing it.
        EXPECT_TRUE(QDir(out.Path()).isEmpty());

        // An end that far keeps all the sound.
        auto whole = MakeTask(Fixture("clip.avi"), out.File("whole.mp4"), Mp4Profile(), mode);
        AddSegment(*whole, 0, 50000);
        EXPECT_EQ(Convert(*whole), TConvertResult::Finished);
        const QString file = out.File("whole_segment_1.mp4");
        const ProbeResult probe = Probe(file);
        ASSERT_TRUE(probe.ok);
        ASSERT_NE(probe.First("audio"), nullptr);
        // Counts the decoded samples instead of trusting the stated duration: 3 seconds at 44.1
        // kHz are about 132300, and a wrapped count would lose some of them.
        EXPECT_NEAR(CountAudioSamples(file) / 44100.0, 3.0, 0.1);
        // Removes whole_segment_1.mp4 along with the folder, then creates the folder again for the
        // second decoder.
        QDir(out.Path()).removeRecursively();
        QDir().mkpath(out.Path());
    }
}
