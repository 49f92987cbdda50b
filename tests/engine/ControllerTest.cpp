#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <cstring>

#include "TaskRun.h"
#include "engine/Conversion.h"
#include "engine/ConversionPlan.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/PictureImages.h"
#include "engine/Playback.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The bitrate can be changed because the test that splits by size needs a ten-second source to
// outgrow its 2 MB limit.
TProfile AviProfile(const char* bitrate = "800") {
    return MakeProfile("avi", "avi", 0,
                       {{"vcodec", "mpeg4"},
                        {"acodec", "libmp3lame"},
                        {"b", bitrate},
                        {"ab", "128"},
                        {"ar", "44100"},
                        {"ac", "2"}});
}

// The fixed size of 320x240 matters to the merge test, whose sources differ in size but must end
// up in one stream.
TProfile Mp4Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "600"},
                        {"ab", "96"},
                        {"s", "320x240"},
                        {"preset", "ultrafast"}});
}

// Times are in seconds. An end of -1 stands for the end of the source: with a duration of 100, a
// segment from 60 to -1 counts 40 seconds. A task without any segment converts the whole source.
void AddSegment(TConvertTaskBase& t, bool checked, double start, double end) {
    t.SplitInfo.Segments.push_back(
        std::make_unique<TSplitSegment>(TSplitSegment{checked, start, end}));
}

// Asks ffprobe for the start time of the container, printed as a bare number. Text that is no
// number also becomes 0, the very value the tests hope for, so callers first assert that Probe can
// read the file.
double StartTime(const QString& path) {
    QProcess p;
    p.start("ffprobe",
            {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

class WholeFileTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(WholeFileTest, ConvertsTheWholeSource) {
    TempDir dir;
    auto task = MakeTask(Fixture("clip.avi"), dir.File("clip.mp4"), Mp4Profile(), GetParam());
    TaskRun run(*task, {}, true);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    // What the owner hears arrives on the main thread, in order, with every picture counted and
    // one copy for the one picture asked for.
    EXPECT_FALSE(run.offMainThread);
    EXPECT_EQ(run.begins, (std::vector<int>{0}));
    EXPECT_FALSE(run.pictureBeforeBegin);
    EXPECT_FALSE(run.noticeAfterFinish);
    EXPECT_NEAR(run.pictures, CountVideoFrames(Fixture("clip.avi")), 1);
    EXPECT_EQ(run.copies, 1);
    EXPECT_EQ(run.copyWidth, 320);
    EXPECT_EQ(run.copyHeight, 240);
    const ProbeResult probe = Probe(dir.File("clip.mp4"));
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 3.0, 0.15);
    EXPECT_EQ(probe.First("video")->codec, "h264");
    EXPECT_EQ(probe.First("audio")->codec, "aac");
    // The source lacks a picture at 0.04 s; the constant-rate output repeats the one before.
    EXPECT_NEAR(CountVideoFrames(dir.File("clip.mp4")), CountVideoFrames(Fixture("clip.avi")), 1);
}

// The generator names each instance after its decoder, so a failure is reported with the suffix
// BuiltIn or DirectShow instead of an index.
INSTANTIATE_TEST_SUITE_P(Decoders, WholeFileTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         [](const auto& info) {
                             return std::string(info.param == BuiltInOnly ? "BuiltIn"
                                                                          : "DirectShow");
                         });

TEST(ControllerTest, SegmentsIntoSeparateFilesThatStartAtZero) {
    TempDir dir;
    auto task = MakeTask(Fixture("long.avi"), dir.File("long.avi"), AviProfile());
    AddSegment(*task, true, 1, 3);
    AddSegment(*task, true, 4, 6.5);
    TaskRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.begins, (std::vector<int>{0, 1}));
    // The lengths of the two segments: 3 - 1 and 6.5 - 4.
    const double expected[] = {2.0, 2.5};
    for (int i = 0; i < 2; ++i) {
        // File numbers count from 1, while the begin notices above count from 0.
        const QString path = dir.File(QString("long_segment_%1.avi").arg(i + 1));
        const ProbeResult probe = Probe(path);
        ASSERT_TRUE(probe.ok) << i;
        EXPECT_NEAR(probe.duration, expected[i], 0.1) << i;
        // If the times of the source were kept, the second file would start at 4 seconds.
        EXPECT_NEAR(StartTime(path), 0, 0.05) << i;
    }
}

TEST(ControllerTest, WholeOneJoinsTheCheckedSegments) {
    TempDir dir;
    auto task = MakeTask(Fixture("long.avi"), dir.File("long.avi"), AviProfile());
    task->SplitInfo.WholeOne = true;
    // Only indexes 2 and 4 are checked below, so the joined file lasts (4 - 2) + (9.5 - 7) = 4.5
    // seconds.
    const double bounds[5][2] = {{0, 1}, {1, 2}, {2, 4}, {5, 6}, {7, 9.5}};
    for (int i = 0; i < 5; ++i)
        AddSegment(*task, i == 2 || i == 4, bounds[i][0], bounds[i][1]);
    TaskRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.begins, (std::vector<int>{2, 4}));  // segment 3 is never decoded
    // The joined file is named after the first checked segment, index 2 and so number 3. No file
    // may appear for number 5.
    const QString path = dir.File("long_segment_3.avi");
    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 4.5, 0.15);
    EXPECT_FALSE(QFileInfo::exists(dir.File("long_segment_5.avi")));
    // Counts the decoded sound itself, since a container's duration alone would not reveal sound
    // lost at the join. The profile fixes the rate at 44100, so 4.5 seconds are 198450 samples.
    EXPECT_NEAR(CountAudioSamples(path) / 44100.0, 4.5, 0.15);
}

TProfile X264Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "800"},
                        {"ab", "128"},
                        {"preset", "medium"}});
}

TProfile Mpeg4Profile() {
    return AviProfile("6000");
}

struct SizeCase {
    const char* name;
    TProfile (*profile)();
    int megabytes;
};

class SplitBySizeTest : public ::testing::TestWithParam<SizeCase> {};

// Each file of a split by size stays within its limit, though the codec and the muxer still
// hold bytes when it is cut, and does not end far short of it; the pieces follow each other.
TEST_P(SplitBySizeTest, EveryPieceButTheLastIsJustWithinTheLimit) {
    const SizeCase& c = GetParam();
    TempDir dir;
    // Half a minute of detail, so that each piece holds several seconds.
    const QString source = dir.File("source.mkv");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=30", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:d=30", "-c:v", "mpeg4", "-q:v",
                           "3", "-c:a", "pcm_s16le", source}));
    const TProfile profile = c.profile();
    const QString ext = profile.Ext;
    auto task = MakeTask(source, dir.File("long." + ext), profile);
    task->SplitInfo.SplitMode = TSplitMode::BySize;
    task->SplitInfo.SplitSizeMB = c.megabytes;
    TaskRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_FALSE(run.offMainThread);  // the next file's begin comes from a picture callback
    ASSERT_GE(run.begins.size(), 3u);
    const qint64 limit = qint64{c.megabytes} << 20;
    int pictures = 0;
    for (size_t i = 0; i < run.begins.size(); ++i) {
        SCOPED_TRACE(i);
        const QString piece = dir.File(QString("long_segment_%1.%2").arg(i + 1).arg(ext));
        const qint64 size = QFileInfo(piece).size();
        EXPECT_LE(size, limit);
        if (i + 1 < run.begins.size()) {
            EXPECT_GE(size, limit * 85 / 100);
        }
        const ProbeResult probe = Probe(piece);
        ASSERT_TRUE(probe.ok);
        EXPECT_NEAR(StartTime(piece), 0, 0.1);
        pictures += CountVideoFrames(piece);
    }
    // Every picture of the source once: none lost or repeated at the cuts.
    EXPECT_NEAR(pictures, 750, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SplitBySizeTest,
    ::testing::Values(SizeCase{"Mpeg4Avi", Mpeg4Profile, 1},
                      // x264's look-ahead holds a second and more of pictures at the cut.
                      SizeCase{"X264Mp4", X264Profile, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Segments that are all unchecked differ from no segments at all: nothing is converted, yet the
// owner still hears one finish notice and is not left waiting.
TEST(ControllerTest, NoCheckedSegmentFinishesAtOnceWithoutAFile) {
    TempDir dir;
    auto task = MakeTask(Fixture("clip.avi"), dir.File("clip.avi"), AviProfile());
    AddSegment(*task, false, 0, 1);
    AddSegment(*task, false, 1, 2);
    TaskRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.finished, 1);
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files).isEmpty());
}

TEST(ControllerTest, StopDuringTheSecondSegment) {
    TempDir dir;
    auto task = MakeTask(Fixture("long.avi"), dir.File("long.avi"), AviProfile());
    AddSegment(*task, true, 0, 2);
    AddSegment(*task, true, 3, 9);
    AddSegment(*task, true, 9, -1);
    // Stopped as soon as the second segment's output is opened.
    TaskRun run(*task, [](TConversion& c) {
        QObject::connect(&c, &TConversion::Began, &c, [&c](int piece, int, int, int) {
            if (piece == 1)
                c.Stop();
        });
    });
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_TRUE(Probe(dir.File("long_segment_1.avi")).ok);
    // The unfinished second file is removed, the third never started.
    EXPECT_FALSE(QFileInfo::exists(dir.File("long_segment_2.avi")));
    EXPECT_FALSE(QFileInfo::exists(dir.File("long_segment_3.avi")));
}

// An output never replaces a file: it takes the first free number.
TEST(ControllerTest, UniqueNames) {
    TempDir dir;
    dir.Write("clip.avi", "taken");
    dir.Write("clip_1.avi", "taken");
    auto task = MakeTask(Fixture("clip.avi"), dir.File("clip.avi"), AviProfile());
    TaskRun run(*task);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_TRUE(Probe(dir.File("clip_2.avi")).ok);
}

TEST(ControllerTest, FailuresGiveTheirResult) {
    TempDir dir;
    auto missing = MakeTask(dir.File("missing.avi"), dir.File("out.avi"), AviProfile());
    TaskRun a(*missing);
    EXPECT_FALSE(a.started);
    EXPECT_EQ(a.result, TConvertResult::DecodingFailed);

    // A folder that cannot be made (a file stands in its way) fails the task, saying which.
    dir.Write("file", "x");
    auto unwritable = MakeTask(Fixture("clip.avi"), dir.File("file/out/out.avi"), AviProfile());
    TaskRun b(*unwritable);
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(b.result, TConvertResult::OutputFailed);
    EXPECT_EQ(OutcomeText(b.result, b.failure),
              "cannot create the folder " + dir.File("file/out/") + ": not a directory");
    EXPECT_EQ(unwritable->Outcome.Kind, TOutcomeKind::Failed);

    // A segment whose source went away ends the task instead of waiting.
    const QString vanishing = dir.File("vanishing.avi");
    QFile::copy(Fixture("clip.avi"), vanishing);
    auto gone = MakeTask(vanishing, dir.File("gone.avi"), AviProfile());
    AddSegment(*gone, true, 0, 1);
    QFile::remove(vanishing);
    TaskRun c(*gone);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.result, TConvertResult::DecodingFailed);

    // A sound profile for a source without sound says so, and makes nothing.
    auto mute = MakeTask(Fixture("silent.mkv"), dir.File("mute.mp3"),
                         MakeProfile("mp3", "mp3", 0, {{"acodec", "libmp3lame"}, {"vn", "1"}}));
    TaskRun d(*mute);
    EXPECT_EQ(d.finished, 1);
    EXPECT_EQ(d.result, TConvertResult::OutputFailed);
    EXPECT_EQ(OutcomeText(d.result, d.failure), "the source has no sound");
    EXPECT_FALSE(QFileInfo::exists(dir.File("mute.mp3")));
}

TEST(MergeControllerTest, CheckedItemsFollowEachOther) {
    TempDir dir;
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(MakeTask(Fixture("clip.avi"), {}, AviProfile()));   // 3 s
    items.push_back(MakeTask(Fixture("long.avi"), {}, AviProfile()));   // 10 s, unchecked
    items.push_back(MakeTask(Fixture("small.mp4"), {}, AviProfile()));  // 2 s, other size
    items.push_back(MakeTask(Fixture("clip.mkv"), {}, AviProfile(), DirectShowOnly));  // 3 s
    items[1]->Checked = false;
    TVideoMergeTask merge(Mp4Profile(), std::move(items));
    merge.OutputFile = dir.File("clip(MergedVideo).mp4");
    EXPECT_NEAR(TConversion(merge).TotalSeconds(), 8.0, 0.1);
    TaskRun run(merge);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_EQ(run.begins, (std::vector<int>{0, 2, 3}));
    const QString path = dir.File("clip(MergedVideo).mp4");
    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 8.0, 0.2);
    EXPECT_EQ(probe.First("video")->width, 320);
    EXPECT_TRUE(PacketTimesMonotonic(path, "v:0"));
    EXPECT_TRUE(PacketTimesMonotonic(path, "a:0"));
    EXPECT_NEAR(CountVideoFrames(path), 200, 3);
    EXPECT_NEAR(CountAudioSamples(path) / static_cast<double>(probe.First("audio")->sampleRate),
                8.0, 0.2);
}

TEST(MergeControllerTest, NoCheckedItemFinishesWithoutAFile) {
    TempDir dir;
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(MakeTask(Fixture("clip.avi"), {}, AviProfile()));
    items[0]->Checked = false;
    TVideoMergeTask merge(AviProfile(), std::move(items));
    merge.OutputFile = dir.File("m.avi");
    TaskRun run(merge);
    EXPECT_EQ(run.result, TConvertResult::Finished);
    EXPECT_FALSE(QFileInfo::exists(dir.File("m.avi")));
}

TEST(ProgressTest, FiguresOfASegmentedTask) {
    FakeDesktop desktop;
    TVideoConvertTask task(Fixture("long.avi"));
    task.VideoInfo.duration = 100;
    AddSegment(task, true, 10, 20);
    AddSegment(task, false, 30, 50);
    AddSegment(task, true, 60, -1);
    TConversion c(task);
    auto info = c.CreateProcessInfo();
    EXPECT_EQ(info->TotalSeconds(), 50);
    EXPECT_EQ(info->RemainingSeconds(), 0);  // nothing converted yet
    EXPECT_EQ(info->ElapsedSeconds(), 0);
    desktop.clock = 1000;
    info->StartClock();
    desktop.clock = 11000;
    for (int i = 0; i < 250; ++i)
        info->CountFrame();
    EXPECT_EQ(info->ElapsedSeconds(), 10);
    EXPECT_EQ(info->AverageFps(), 25);
    EXPECT_EQ(info->CurrentFps(), 250u);
    info->Tick();
    EXPECT_EQ(info->CurrentFps(), 0u);
    info->StopClock();
    desktop.clock = 20000;
    EXPECT_EQ(info->ElapsedSeconds(), 10);  // the clock is stopped
}

TEST(ProgressTest, ConvertedSecondsCountTheCheckedSegmentsBeforeTheCurrentOne) {
    // The 10/20/70 example scaled to the 10-second fixture: [1, 2] checked, [3, 5] unchecked,
    // [6, end] checked, converting the third at position 7.
    TVideoConvertTask task(Fixture("long.avi"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    AddSegment(task, true, 1, 2);
    AddSegment(task, false, 3, 5);
    AddSegment(task, true, 6, -1);
    const TConversionPlan plan = PlanConversion(task);
    ASSERT_EQ(plan.Runs.size(), 2u);
    EXPECT_NEAR(plan.TotalSeconds, 1 + 4, 0.05);
    EXPECT_NEAR(plan.ConvertedSeconds(0, 1.5), 0.5, 1e-6);
    EXPECT_NEAR(plan.ConvertedSeconds(1, 7.0), 1 + 7 - 6, 1e-6);
    EXPECT_NEAR(plan.ConvertedSeconds(1, 7.0) / plan.TotalSeconds, 2.0 / 5.0, 0.01);
}

// A playback's pictures are what snapshots and automatic cropping work on.
TEST(PreviewTest, SnapshotsAndBorders) {
    TempDir dir;
    TVideoConvertTask task(Fixture("letterbox.avi"));
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    TPlayback playback(task);
    int begun = 0, frames = 0, ended = 0;
    QObject::connect(&playback, &TPlayback::Began, [&] { ++begun; });
    QObject::connect(&playback, &TPlayback::PictureDecoded, [&] { ++frames; });
    QObject::connect(&playback, &TPlayback::Ended, [&] { ++ended; });
    TEdges borders;
    EXPECT_FALSE(DetectBorders(playback.Latest(), borders));  // no picture yet
    EXPECT_FALSE(SaveSnapshot(playback.Latest(), dir.File("none.jpg")));
    ASSERT_TRUE(playback.Play());
    ASSERT_TRUE(PumpUntil([&] { return frames >= 3; }));
    EXPECT_EQ(begun, 1);
    playback.Pause();
    Pump(100);
    ASSERT_TRUE(DetectBorders(playback.Latest(), borders));
    EXPECT_EQ(borders, (TEdges{0, 30, 0, 30}));  // 320x180 of picture from row 30 on

    for (const char* name : {"shots/a.jpg", "shots/b.bmp"}) {
        ASSERT_TRUE(SaveSnapshot(playback.Latest(), dir.File(name))) << name;
        QImage image(dir.File(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 320);
        EXPECT_LT(qGray(image.pixel(160, 10)), 20);   // the bar above, black
        EXPECT_GT(qGray(image.pixel(160, 120)), 20);  // the picture
    }
    playback.Stop();
    EXPECT_TRUE(PumpUntil([&] { return ended > 0; }, 5000));
}

namespace {

// A black RGB32 picture (stored bottom-up) with white pixels at the given places.
TSharedPicture Painted(int width, int height, std::initializer_list<std::pair<int, int>> white) {
    Picture* p = quillon_create_picture(width, height, PixelFormatRGB32);
    std::memset(p->data, 0, static_cast<size_t>(p->stride) * height);
    for (const auto& [x, y] : white)
        std::memset(p->data + (height - 1 - y) * p->stride + 4 * x, 0xFF, 4);
    TSharedPicture shared = SharePicture(*p);
    quillon_free_picture(p);
    return shared;
}

}  // namespace

TEST(PreviewTest, BordersOfPicturesWithLittleOrNoContent) {
    TEdges borders{1, 2, 3, 4};
    EXPECT_FALSE(DetectBorders(Painted(64, 48, {}), borders));  // one colour: nothing to crop to
    EXPECT_EQ(borders, (TEdges{1, 2, 3, 4}));

    // The margins keep a picture of at least one pixel and are never negative.
    struct Case {
        std::pair<int, int> pixel;
        TEdges expected;
    };
    const Case cases[] = {
        {{63, 47}, TEdges{63, 47, 0, 0}},    // the bottom right corner
        {{1, 1}, TEdges{1, 1, 62, 46}},      // next to the top left corner, the reference
        {{10, 20}, TEdges{10, 20, 53, 27}},  // inside
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(DetectBorders(Painted(64, 48, {k.pixel}), borders));
        EXPECT_EQ(borders, k.expected) << k.pixel.first << "," << k.pixel.second;
        EXPECT_GE(64 - borders.Left - borders.Right, 1);
        EXPECT_GE(48 - borders.Top - borders.Bottom, 1);
    }
    // Content reaching both edges of a row: the left and right margins stay within the picture.
    ASSERT_TRUE(DetectBorders(Painted(64, 48, {{0, 5}, {63, 5}}), borders));
    EXPECT_EQ(borders, (TEdges{0, 5, 0, 42}));
}

namespace {

struct BarsCase {
    const char* name;
    const char* pad;      // how the 4:3 or 16:9 picture sits in its frame
    const char* encoder;  // at an ordinary bit rate: noise and ringing at the bars' edges
    TEdges bars;
};

class BarsTest : public ::testing::TestWithParam<BarsCase> {};

}  // namespace

// Bars of encoded video are found to the row and column: no line of picture is cut, no line of
// black is left.
TEST_P(BarsTest, AutoCropFindsTheBarsOfEncodedVideoExactly) {
    const BarsCase& c = GetParam();
    TempDir dir;
    const QString source = dir.File("bars.mkv");
    QStringList args{"-f", "lavfi", "-i", QString("testsrc2=s=640x360:r=25:d=2,%1").arg(c.pad)};
    args << QString(c.encoder).split(' ') << source;
    ASSERT_TRUE(RunFfmpeg(args));
    TVideoConvertTask task(source);
    ASSERT_TRUE(task.VideoInfo.Read(true, BuiltInOnly));
    TPlayback playback(task);
    int frames = 0;
    QObject::connect(&playback, &TPlayback::PictureDecoded, [&] { ++frames; });
    ASSERT_TRUE(playback.Play());
    ASSERT_TRUE(PumpUntil([&] { return frames >= 10; }));
    playback.Pause();
    TEdges borders;
    ASSERT_TRUE(DetectBorders(playback.Latest(), borders));
    EXPECT_EQ(borders, c.bars);
    playback.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, BarsTest,
    ::testing::Values(BarsCase{"LetterboxH264", "pad=640:480:0:60:black",
                               "-c:v libx264 -b:v 500k -pix_fmt yuv420p", TEdges{0, 60, 0, 60}},
                      BarsCase{"PillarboxH264", "scale=480:360,pad=640:360:80:0:black",
                               "-c:v libx264 -b:v 400k -pix_fmt yuv420p", TEdges{80, 0, 80, 0}},
                      BarsCase{"LetterboxMpeg2", "pad=640:480:0:60:black",
                               "-c:v mpeg2video -b:v 1500k", TEdges{0, 60, 0, 60}}),
    [](const auto& info) { return std::string(info.param.name); });
