// Outputs look and sound as their sources do: shape, turn, colour, cuts and merges, checked with
// ffprobe and ffmpeg on files made the way cameras, DVD authoring tools and phones make them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "TaskRun.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// H.264 at the source's size unless a size is given.
TProfile Mp4(const char* size = "auto") {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "1500"},
                        {"ab", "96"},
                        {"s", size},
                        {"preset", "ultrafast"}});
}

// Close to lossless, so pictures can be compared one by one.
TProfile Avi() {
    return MakeProfile(
        "avi", "avi", 0,
        {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"qscale", "2"}, {"ab", "128"}});
}

std::string DecoderName(TDecoderMode mode) {
    return mode == BuiltInOnly ? "BuiltIn" : "DirectShow";
}

double MeanLuma(const QString& path, double t) {
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(path, t, &w, &h);
    if (luma.isEmpty())
        return -1;
    double sum = 0;
    for (char c : luma)
        sum += static_cast<unsigned char>(c);
    return sum / luma.size();
}

}  // namespace

class LookTest : public ::testing::TestWithParam<TDecoderMode> {};

TEST_P(LookTest, AnamorphicPicturesKeepTheirShape) {
    struct Case {
        const char* name;
        TZoomMode zoom;
        const char* size;
        int width, height;
        const char* sampleAspect;
        double displayAspect;  // of the whole frame
    };
    const Case cases[] = {
        // "Original" where the zoom keeps aspect: the size it is seen at, in square pixels.
        {"letterbox_original", TZoomMode::LetterBox, "auto", 1024, 576, "1:1", 16.0 / 9},
        // Stretched to the frame, the output's pixels carry the shape.
        {"full_640x480", TZoomMode::Full, "640x480", 640, 480, "4:3", 16.0 / 9},
        // A 16:9 picture in a 4:3 frame of square pixels gets bars.
        {"letterbox_640x480", TZoomMode::LetterBox, "640x480", 640, 480, "1:1", 4.0 / 3},
    };
    TempDir dir;
    const QString source = Fixture("anamorphic.vob");
    for (const Case& c : cases) {
        const QString out = dir.File(QString("%1.mp4").arg(c.name));
        auto task = MakeTask(source, out, Mp4(c.size), GetParam());
        task->ZoomMode = c.zoom;
        TaskRun run(*task);
        ASSERT_EQ(run.result, TConvertResult::Finished) << c.name;
        const ProbeResult probe = Probe(out);
        const ProbeStream* v = probe.First("video");
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(v->width, c.width) << c.name;
        EXPECT_EQ(v->height, c.height) << c.name;
        EXPECT_EQ(v->sampleAspect, c.sampleAspect) << c.name;
        EXPECT_NEAR(v->DisplayAspect(), c.displayAspect, 0.01) << c.name;
    }
    // The pictures are the source's as it is seen.
    EXPECT_GT(Ssim(dir.File("letterbox_original.mp4"), 0.5, source, 0.5), 0.95);
    EXPECT_GT(Ssim(dir.File("full_640x480.mp4"), 0.5, source, 0.5), 0.95);
    // 640 x 360 of picture in the 4:3 frame: 60 black rows above and below.
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(dir.File("letterbox_640x480.mp4"), 0.5, &w, &h);
    ASSERT_EQ(luma.size(), 640 * 480);
    auto rowsMean = [&](int from, int to) {
        double sum = 0;
        for (int i = from * 640; i < to * 640; ++i)
            sum += static_cast<unsigned char>(luma[i]);
        return sum / ((to - from) * 640);
    };
    EXPECT_LT(rowsMean(0, 56), 20);
    EXPECT_GT(rowsMean(64, 416), 40);
    EXPECT_LT(rowsMean(424, 480), 20);
}

// A size that rounds (406 rows to 404) costs rows of the source, never a border: the outer
// rows and columns of a white picture stay white and the picture is the source's.
TEST_P(LookTest, ASizeThatRoundsLeavesNoSliversOfBlack) {
    TempDir dir;
    const QString source = dir.File("odd.mkv");
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=white:s=720x406:r=25:d=1", "-f", "lavfi", "-i",
                   "testsrc2=s=160x120:r=25:d=1", "-filter_complex", "[0][1]overlay=280:140",
                   "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", source}));
    const QString out = dir.File("odd.mp4");
    auto task = MakeTask(source, out, Mp4(), GetParam());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(out, 0.5, &w, &h);
    ASSERT_EQ(w, 720);
    ASSERT_EQ(h, 404);
    auto columnMean = [&](int x) {
        double sum = 0;
        for (int y = 0; y < h; ++y)
            sum += static_cast<unsigned char>(luma[y * w + x]);
        return sum / h;
    };
    auto rowMean = [&](int y) {
        double sum = 0;
        for (int x = 0; x < w; ++x)
            sum += static_cast<unsigned char>(luma[y * w + x]);
        return sum / w;
    };
    for (int x : {0, 1, w - 2, w - 1})
        EXPECT_GT(columnMean(x), 200) << "column " << x;
    for (int y : {0, 1, h - 2, h - 1})
        EXPECT_GT(rowMean(y), 200) << "row " << y;
    EXPECT_GT(Ssim(out, 0.5, source, 0.5), 0.95);
}

TEST_P(LookTest, TurnedPicturesComeOutUpright) {
    TempDir dir;
    const QString out = dir.File("rotated.mp4");
    auto task = MakeTask(Fixture("rotated.mp4"), out, Mp4(), GetParam());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(out);
    const ProbeStream* v = probe.First("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->width, 240);
    EXPECT_EQ(v->height, 320);
    EXPECT_EQ(v->rotation, 0);  // turned once, by us, never again by the player
    // ffmpeg shows the source turned by its display matrix; so must the output be.
    const double upright = Ssim(out, 1.0, Fixture("rotated.mp4"), 1.0);
    EXPECT_GT(upright, 0.95);
    const double unturned = Ssim(out, 1.0, Fixture("clip.mp4"), 1.0);
    EXPECT_LT(unturned, upright - 0.3);
}

TEST_P(LookTest, FullRangeSourcesComeOutLimitedInTheirOwnColour) {
    TempDir dir;
    const QString out = dir.File("fullrange.mp4");
    auto task = MakeTask(Fixture("fullrange.mkv"), out, Mp4(), GetParam());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(out);
    const ProbeStream* v = probe.First("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->pixelFormat, "yuv420p");
    EXPECT_EQ(v->colorRange, "tv");
    EXPECT_EQ(v->colorSpace, "bt709");
    EXPECT_EQ(v->colorPrimaries, "bt709");
    EXPECT_EQ(v->colorTransfer, "bt709");
    // The levels are those ffmpeg gives the source at limited range, not the full-range ones.
    int w = 0, h = 0;
    const QByteArray ours = LumaFrame(out, 0.5, &w, &h);
    const QByteArray theirs = LumaFrame(Fixture("fullrange.mkv"), 0.5, &w, &h);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_FALSE(ours.isEmpty());
    double difference = 0;
    for (qsizetype i = 0; i < ours.size(); ++i)
        difference +=
            std::abs(static_cast<unsigned char>(ours[i]) - static_cast<unsigned char>(theirs[i]));
    EXPECT_LT(difference / ours.size(), 2.5);
}

INSTANTIATE_TEST_SUITE_P(Decoders, LookTest, ::testing::Values(BuiltInOnly, DirectShowOnly),
                         [](const auto& info) { return DecoderName(info.param); });

TEST(LookTest, OutputsWithoutAColourOfTheirSourceTakeTheOneForTheirSize) {
    TempDir dir;
    const QString out = dir.File("clip.mp4");
    auto task = MakeTask(Fixture("clip.avi"), out, Mp4());
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const ProbeResult probe = Probe(out);
    const ProbeStream* v = probe.First("video");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->pixelFormat, "yuv420p");
    EXPECT_EQ(v->colorRange, "tv");
    EXPECT_EQ(v->colorSpace, "smpte170m");  // BT.601 for a picture under HD size
}

struct CutCase {
    const char* fixture;
    TDecoderMode mode;
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, ASegmentStartsAtThePictureAndSoundOfItsTime) {
    const CutCase& c = GetParam();
    TempDir dir;
    const QString source = Fixture(c.fixture);
    auto task = MakeTask(source, dir.File("cut.avi"), Avi(), c.mode);
    task->SplitInfo.Segments.push_back(std::make_unique<TSplitSegment>(TSplitSegment{true, 1, 2}));
    TaskRun run(*task);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const QString out = dir.File("cut_segment_1.avi");
    const ProbeResult probe = Probe(out);
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(CountVideoFrames(out), 25, 1);
    const ProbeStream* a = probe.First("audio");
    ASSERT_TRUE(a);
    EXPECT_NEAR(CountAudioSamples(out) / static_cast<double>(a->sampleRate), 1.0, 0.05);
    // The first picture is the source's at 1 s, not one of its neighbours.
    const double at = Ssim(out, 0, source, 1.0);
    EXPECT_GT(at, 0.98);
    EXPECT_GT(at, Ssim(out, 0, source, 0.96) + 0.03);
    EXPECT_GT(at, Ssim(out, 0, source, 1.04) + 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CutTest,
    ::testing::Values(CutCase{"anamorphic.vob", BuiltInOnly},
                      CutCase{"anamorphic.vob", DirectShowOnly}, CutCase{"gop.ts", BuiltInOnly},
                      CutCase{"gop.ts", DirectShowOnly}, CutCase{"clip.mp4", BuiltInOnly},
                      CutCase{"clip.mkv", DirectShowOnly}, CutCase{"clip.avi", BuiltInOnly},
                      CutCase{"clip.avi", DirectShowOnly}),
    [](const auto& info) {
        std::string name = DecoderName(info.param.mode) + "_" + info.param.fixture;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(MergeLookTest, EveryItemKeepsItsPicturesAndSoundTogether) {
    TempDir dir;
    // Without sound, then with; without pictures; other sizes, rates and channel counts.
    const std::pair<const char*, TDecoderMode> sources[] = {
        {"silent.mkv", BuiltInOnly},    // 0-3 s, pictures only
        {"clip.avi", BuiltInOnly},      // 3-6 s, 440 Hz
        {"tone.mp3", BuiltInOnly},      // 6-9 s, sound only
        {"small.mp4", DirectShowOnly},  // 9-11 s, 160x120, mono 22050 Hz
        {"wide.mkv", BuiltInOnly},      // 11-13 s, 256x144 at 30 fps, six channels
    };
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    for (const auto& [name, mode] : sources)
        items.push_back(MakeTask(Fixture(name), {}, Mp4("320x240"), mode));
    TVideoMergeTask merge(Mp4("320x240"), std::move(items));
    merge.OutputFile = dir.File("merged.mp4");
    TaskRun run(merge);
    ASSERT_EQ(run.result, TConvertResult::Finished);
    const QString out = dir.File("merged.mp4");
    const ProbeResult probe = Probe(out);
    const ProbeStream* v = probe.First("video");
    const ProbeStream* a = probe.First("audio");
    ASSERT_TRUE(v && a);  // the first item has no sound, the output has
    EXPECT_NEAR(CountVideoFrames(out) / 25.0, 13.0, 0.15);
    EXPECT_NEAR(CountAudioSamples(out) / static_cast<double>(a->sampleRate), 13.0, 0.15);

    // Sound levels in tenths of a second: silence under the first item, then each item's sound
    // from its own first picture on.
    const std::vector<double> levels = SoundLevels(out, 0.1);
    ASSERT_GE(levels.size(), 125u);
    const auto loud = [&](int from, int to) {
        return std::all_of(levels.begin() + from, levels.begin() + to,
                           [](double l) { return l > 0.05; });
    };
    EXPECT_LT(*std::max_element(levels.begin(), levels.begin() + 29), 0.01);
    EXPECT_GT(levels[30] + levels[31], 0.1);  // the second item's sound starts at 3 s
    EXPECT_TRUE(loud(31, 59));
    EXPECT_TRUE(loud(61, 89));
    EXPECT_TRUE(loud(91, 109));
    EXPECT_TRUE(loud(111, 129));
    // Black under the item without pictures, pictures under the others.
    EXPECT_LT(MeanLuma(out, 7.5), 20);
    EXPECT_GT(MeanLuma(out, 4.5), 40);
    EXPECT_GT(MeanLuma(out, 10), 40);
    EXPECT_GT(MeanLuma(out, 12), 40);
}
