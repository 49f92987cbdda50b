// Conversions through the built-in decoder keep the source's times, rates and visible picture,
// checked against what ffmpeg decodes of the same sources.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "engine/TaskRun.h"
#include "quillon/TheoraPicture.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

TProfile Mp4() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "1500"},
                        {"ab", "96"},
                        {"s", "auto"},
                        {"preset", "ultrafast"}});
}

QString Make(const TempDir& dir, const QString& name, const QStringList& arguments) {
    const QString path = dir.File(name);
    EXPECT_TRUE(RunFfmpeg(arguments + QStringList{"-y", path})) << name.toStdString();
    return path;
}

// Seconds of small pictures at 25 a second with a tone, before the given options.
QStringList Source(const QStringList& options, int seconds = 4) {
    return QStringList{
               "-f", "lavfi",
               "-i", QString("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds),
               "-f", "lavfi",
               "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)} +
           options;
}

const QStringList kH264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// The source's streams' ends as ffprobe states them in the output.
double StreamEnd(const QString& path, const char* type) {
    const ProbeResult probe = Probe(path);
    const ProbeStream* s = probe.First(type);
    return s ? s->startTime + s->duration : -1;
}

}  // namespace

struct VaryingCase {
    const char* name;
    const char* file;
    QStringList options;  // makes the source from testsrc2 and the tone
    QStringList remux;    // then copies it into file with these, when not empty
    double at, sourceAt;  // a time of the output and the source's time it shows
};

class VaryingLengthsTest : public ::testing::TestWithParam<VaryingCase> {};

// Pictures of varying lengths land where their times put them, and the last one is held as long
// as it lasts: pictures and sound end together, as they do in the source.
TEST_P(VaryingLengthsTest, KeepTheirTimesToTheEnd) {
    const VaryingCase& c = GetParam();
    TempDir dir;
    QString source = Make(dir, c.remux.isEmpty() ? c.file : QString("made.mov"),
                          Source(c.options + kH264 + QStringList{"-c:a", "aac"}));
    if (!c.remux.isEmpty())
        source = Make(dir, c.file, QStringList{"-i", source, "-c", "copy"} + c.remux);
    auto task = MakeTask(source, dir.File("out.mp4"), Mp4());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const QString out = dir.File("out.mp4");
    const double video = StreamEnd(out, "video"), audio = StreamEnd(out, "audio");
    // Within a frame of each other and of the source's end.
    EXPECT_NEAR(video, 4.0, 0.045);
    EXPECT_NEAR(video, audio, 0.045);
    EXPECT_EQ(CountVideoFrames(out), 100);
    EXPECT_GT(Ssim(out, 0.5, source, 0.5), 0.98);
    EXPECT_GT(Ssim(out, c.at, source, c.sourceAt), 0.98);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VaryingLengthsTest,
    ::testing::Values(
        // Every second picture from 1 s to 3 s.
        VaryingCase{"Matroska",
                    "varying.mkv",
                    {"-vf", "select=lt(t\\,1)+gte(t\\,3)+not(mod(n\\,2))", "-fps_mode", "vfr"},
                    {},
                    2.02,
                    2.0},
        // A last picture shown from 3.12 s to the end.
        VaryingCase{"QuickTimeLongLast",
                    "varying.mov",
                    {"-vf", "select=lte(n\\,78)", "-fps_mode", "vfr"},
                    {"-bsf:v", "setts=duration=if(eq(N\\,78)\\,0.88/TB\\,DURATION)"},
                    3.9,
                    3.12}),
    [](const auto& info) { return std::string(info.param.name); });

// An ASF stream's rate field is its millisecond clock when its times jitter: the output has the
// pictures' rate and as many pictures as ffmpeg makes at that rate.
TEST(ClockRateTest, OutputHasThePicturesRate) {
    TempDir dir;
    const QString source =
        Make(dir, "clock.wmv",
             Source({"-vf", "settb=1/1000,setpts=(N*0.04+0.013*mod(N*N\\,3))/TB", "-fps_mode",
                     "vfr", "-enc_time_base:v", "1/1000", "-c:v", "wmv2", "-c:a", "wmav2"},
                    2));
    auto task = MakeTask(source, dir.File("out.mp4"), Mp4());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(dir.File("out.mp4"));
    ASSERT_TRUE(probe.First("video"));
    EXPECT_DOUBLE_EQ(probe.First("video")->frameRate, 25);
    const QString theirs = Make(
        dir, "theirs.mp4", {"-i", source, "-r", "25", "-c:v", "libx264", "-preset", "ultrafast"});
    EXPECT_NEAR(CountVideoFrames(dir.File("out.mp4")), CountVideoFrames(theirs), 1);
}

// Theora's picture offset: the visible region is converted, not the coded frame around it.
TEST(PictureOffsetTest, ConvertsTheVisiblePicture) {
    TempDir dir;
    const QString source = dir.File("offset.ogv");
    ASSERT_TRUE(MakeOffsetTheora(source, 160, 120, 10, 8, 192, 144));
    // ffmpeg's decode, cropped to the pixel, kept losslessly.
    const QString theirs =
        Make(dir, "theirs.mkv", {"-flags", "unaligned", "-i", source, "-c:v", "ffv1"});
    auto task = MakeTask(source, dir.File("out.mp4"), Mp4());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(dir.File("out.mp4"));
    const ProbeStream* v = probe.First("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->width, 160);
    EXPECT_EQ(v->height, 120);
    EXPECT_GT(Ssim(dir.File("out.mp4"), 1.0, theirs, 1.0), 0.98);
}

// A Theora file with subtitles that go on after its pictures and sound: the file's length is the
// subtitles' and nothing of what is converted is missing.
TEST(StatedLengthTest, ASourceLongerThanItsStreamsConverts) {
    TempDir dir;
    const QString subtitles = dir.Write("late.srt", "1\n00:00:08,000 --> 00:00:09,000\nlater\n");
    const QString source = Make(dir, "subtitled.mkv",
                                Source({"-i", subtitles, "-map", "0", "-map", "1", "-map", "2",
                                        "-c:v", "libtheora", "-c:a", "libvorbis", "-c:s", "srt"},
                                       3));
    ASSERT_GT(Probe(source).duration, 8.5);
    auto task = MakeTask(source, dir.File("out.mp4"), Mp4());
    EXPECT_NEAR(task->VideoInfo.duration, 3.0, 0.1);
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished) << run.failure.Decoded;
    EXPECT_NEAR(StreamEnd(dir.File("out.mp4"), "video"), 3.0, 0.1);
    EXPECT_NEAR(StreamEnd(dir.File("out.mp4"), "audio"), 3.0, 0.1);
}

struct GapCase {
    const char* name;
    bool splitByTime;  // into pieces of one decoder run; else a segment of its own
};

class GapAtCutTest : public ::testing::TestWithParam<GapCase> {};

// No picture from 1.5 s to 2.5 s: a piece from 2 s starts with the one showing then (at 1.48 s),
// not with the next one, and the next one comes at its own time.
TEST_P(GapAtCutTest, ThePieceStartsWithThePictureShowing) {
    TempDir dir;
    const QString source =
        Make(dir, "gap.mp4",
             Source(QStringList{"-vf", "select=not(between(t\\,1.5\\,2.49))", "-fps_mode", "vfr"} +
                    kH264 + QStringList{"-c:a", "aac"}));
    auto task = MakeTask(source, dir.File("cut.mp4"), Mp4());
    if (GetParam().splitByTime)
        task->SplitInfo.SplitByTime(task->SourceDuration(), 2.0);
    else
        task->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{true, 2, 4}));
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const QString piece =
        dir.File(GetParam().splitByTime ? "cut_segment_2.mp4" : "cut_segment_1.mp4");
    const ProbeResult probe = Probe(piece);
    const ProbeStream* v = probe.First("video");
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->startTime, 0, 0.01);
    EXPECT_NEAR(v->duration, 2.0, 0.05);
    const double showing = Ssim(piece, 0, source, 1.48);
    EXPECT_GT(showing, 0.98);
    EXPECT_GT(showing, Ssim(piece, 0, source, 2.52) + 0.1);
    EXPECT_GT(Ssim(piece, 0.3, source, 1.48), 0.98);
    EXPECT_GT(Ssim(piece, 0.52, source, 2.52), 0.98);
    EXPECT_GT(Ssim(piece, 1.0, source, 3.0), 0.98);
}

INSTANTIATE_TEST_SUITE_P(Cuts, GapAtCutTest,
                         ::testing::Values(GapCase{"PiecesOfOneRun", true},
                                           GapCase{"SegmentOfItsOwn", false}),
                         [](const auto& info) { return std::string(info.param.name); });
