/*
 * Drives the three kinds of encoder object (FFmpeg, Windows Media plug-in, Real plug-in) with
 * made-up pictures and a tone, then probes the written file and compares it with what the profile
 * asked for. A task only turns a profile into output settings here; the pictures never come from a
 * decoder. The calls keep one order: Open, BeginEncode, the pictures and sound, with
 * ConfigureSource or ContinueInto between two feeds, and EndEncode before the file is probed. The
 * last tests stop at Open or at the settings record.
 */
#include <gtest/gtest.h>
#include <QFileInfo>

#include "backends/EncoderObject.h"
#include "engine/ConvertTask.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/Synthetic.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Feeds seconds of synthetic pictures (source size at fps) and a tone to an encoder object.
void Feed(TEncoderObject& e, double seconds, const SourceStreamInfo& s, double t0 = 0) {
    // The count is cut to a whole number: 2.0 s at 12.5 pictures a second gives 25. All pictures
    // go in before the first sound block, so the sound starts again at t0 and the encoder object
    // must take each stream by itself.
    const int frames = static_cast<int>(seconds * s.FrameRate);
    for (int i = 0; i < frames; ++i) {
        std::vector<uint8_t> data = IyuvFrame(s.Width, s.Height, i);
        Picture picture;
        quillon_wrap_picture(&picture, data.data(), PixelFormatIYUV, s.Width, s.Height);
        const double t = t0 + i / s.FrameRate;
        ASSERT_TRUE(e.EncodeVideo(&picture, t, t + 1 / s.FrameRate)) << i;
    }
    if (!s.SampleRate)
        return;
    // Counted per channel: 2.0 s at 44100 is 88200 samples, sent as 86 blocks of 1024 and a last
    // one of 136, so the sound ends exactly at t0 + seconds.
    const long long total = static_cast<long long>(seconds * s.SampleRate);
    for (long long at = 0; at < total; at += 1024) {
        const int n = static_cast<int>(std::min<long long>(1024, total - at));
        std::vector<int16_t> pcm = Tone(s.SampleRate, s.Channels, n, at);
        const double t = t0 + static_cast<double>(at) / s.SampleRate;
        ASSERT_TRUE(e.EncodeAudio(reinterpret_cast<uint8_t*>(pcm.data()), n * s.Channels * 2, t,
                                  t + static_cast<double>(n) / s.SampleRate));
    }
}

const SourceStreamInfo kSource{320, 240, PixelFormatIYUV, 25, 44100, 2, {}};

// One row for a kind of encoder: what to open it with, then what the probe must find. The profile
// is a function, so it is built when the test runs.
struct EncoderCase {
    const char* name;
    TProfileType type;
    TProfile (*profile)();
    const char* extension;
    const char* container;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;
    double fps;
};

// Asks for a size and a sample rate other than the source's, so pictures are scaled and sound is
// resampled. The rate "auto" must give the source's 25, and the empty "g" must not reach the
// codec.
TProfile Mp4Profile() {
    return MakeProfile("mp4", "mp4", 0,
                       {{"vcodec", "libx264"},
                        {"acodec", "aac"},
                        {"b", "800"},
                        {"ab", "128"},
                        {"s", "640x360"},
                        {"r", "auto"},
                        {"ar", "48000"},
                        {"ac", "2"},
                        {"g", ""},
                        {"preset", "ultrafast"}});
}

TProfile WmvProfile() {
    return WmvPluginProfile();
}

}  // namespace

// Holds no state and only carries the row to the tests. The plain tests further down use the same
// suite name without a clash, because the instantiated ones are registered as
// Kinds/EncoderObjectTest.
class EncoderObjectTest : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderObjectTest, WritesWhatTheProfileAsks) {
    const EncoderCase& c = GetParam();
    TempDir dir;
    const QString path = dir.File(QString("out.") + c.extension);
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(c.profile());
    task.Title = "Slow Boat";
    task.Author = "C. Author";
    task.Rights = "(c) C";
    task.Comment = "made in a test";
    task.Year = "2026";
    auto e = CreateEncoderObject(c.type);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->Open(task.OutputSettings(), path, kSource)) << c.name;
    ASSERT_TRUE(e->BeginEncode());
    Feed(*e, 2.0, kSource);
    EXPECT_GT(e->GetOutputSize(), 10000);
    ASSERT_TRUE(e->EndEncode());
    // The result of the second call counts only for the Real kind, which must say true again. The
    // other kinds may return either, as long as the file probed below stays whole.
    EXPECT_TRUE(e->EndEncode() ||
                c.type != TProfileType::Real);  // a second end reaches the plug-in at most once

    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok) << c.name;
    // The probe gives a comma-separated list of names for one demuxer, such as mov,mp4,m4a, so the
    // expected name only has to be among them.
    EXPECT_TRUE(probe.format.split(',').contains(c.container)) << probe.format.toStdString();
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, c.videoCodec);
    EXPECT_EQ(probe.First("video")->width, c.width);
    EXPECT_EQ(probe.First("video")->height, c.height);
    // The WMV row expects 15 from a source of 25, so about 30 of the 50 pictures fed should
    // remain.
    EXPECT_NEAR(probe.First("video")->frameRate, c.fps, 0.05);
    ASSERT_NE(probe.First("audio"), nullptr);
    EXPECT_EQ(probe.First("audio")->codec, c.audioCodec);
    EXPECT_NEAR(probe.duration, 2.0, 0.2);
    EXPECT_EQ(probe.Tag("title"), "Slow Boat");
    EXPECT_EQ(probe.Tag("copyright"), "(c) C");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EncoderObjectTest,
                         ::testing::Values(EncoderCase{"ffmpeg", TProfileType::AVCodec, Mp4Profile,
                                                       "mp4", "mp4", "h264", "aac", 640, 360, 25},
                                           EncoderCase{"wmv", TProfileType::WMV, WmvProfile, "wmv",
                                                       "asf", "wmv2", "wmav2", 320, 240, 15},
                                           EncoderCase{"real", TProfileType::Real,
                                                       RealPluginProfile, "rm", "rm", "rv20", "ac3",
                                                       320, 240, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncoderObjectFfmpegTest, CropZoomAndPadsShapeThePicture) {
    TempDir dir;
    const QString path = dir.File("box.mp4");
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(MakeProfile(
        "mp4", "mp4", 0,
        {{"vcodec", "mpeg4"}, {"b", "3000"}, {"s", "320x240"}, {"an", "1"}, {"qscale", "2"}}));
    task.ZoomMode = TZoomMode::Aspect16x9;  // 16:9 inside the 4:3 frame: bars above and below
    SourceStreamInfo white{320, 240, PixelFormatIYUV, 25, 0, 0, {}};
    auto e = CreateEncoderObject(TProfileType::AVCodec);
    ASSERT_TRUE(e->Open(task.OutputSettings(), path, white));
    ASSERT_TRUE(e->BeginEncode());
    std::vector<uint8_t> data = IyuvFrame(320, 240, 0);
    // The luma plane comes first in IYUV, so the first 320 * 240 = 76800 bytes become 235, video
    // white. Against it the dark bars are easy to tell.
    std::fill(data.begin(), data.begin() + 320 * 240, 235);
    Picture picture;
    quillon_wrap_picture(&picture, data.data(), PixelFormatIYUV, 320, 240);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(e->EncodeVideo(&picture, i / 25.0, (i + 1) / 25.0));
    std::vector<int16_t> pcm(2048);
    // "an": the sound is passed by.
    EXPECT_TRUE(e->EncodeAudio(reinterpret_cast<uint8_t*>(pcm.data()), 4096, 0, 0.05));
    ASSERT_TRUE(e->EndEncode());
    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.First("audio"), nullptr);
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(path, 0, &w, &h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The cast matters where char is signed: a luma of 235 would read as -21 and fail the check
    // for more than 220.
    auto at = [&](int x, int y) { return static_cast<uint8_t>(luma[y * w + x]); };
    // Picture height 180: pads of 30 rows above and below.
    EXPECT_LT(at(160, 10), 30);
    // Row 120 lies in the picture, rows 10 and 230 in the bars 0 to 29 and 210 to 239. The limits
    // leave room for coding loss around white at 235 and black at 16.
    EXPECT_GT(at(160, 120), 220);
    EXPECT_LT(at(160, 230), 30);
}

TEST(EncoderObjectFfmpegTest, AutoRateTakesTheSourceRateAndEmptyValuesAreNotPassedOn) {
    TempDir dir;
    const QString path = dir.File("rate.avi");
    TVideoConvertTask task("source.avi");
    // An empty "g" handed to the codec would fail the open.
    task.ApplyProfile(MakeProfile(
        "avi", "avi", 0,
        {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"r", "AUTO"}, {"g", ""}, {"b", "500"}}));
    // A rate that is not whole shows that the source's own value is taken, not a rounded one. The
    // profile names no size or sample rate, so 160 and 22050 must come through too.
    SourceStreamInfo source{160, 120, PixelFormatIYUV, 12.5, 22050, 1, {}};
    auto e = CreateEncoderObject(TProfileType::AVCodec);
    ASSERT_TRUE(e->Open(task.OutputSettings(), path, source));
    ASSERT_TRUE(e->BeginEncode());
    Feed(*e, 2.0, source);
    ASSERT_TRUE(e->EndEncode());
    const ProbeResult probe = Probe(path);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_NEAR(probe.First("video")->frameRate, 12.5, 0.01);
    EXPECT_EQ(probe.First("video")->width, 160);
    EXPECT_EQ(probe.First("audio")->sampleRate, 22050);
}

TEST(EncoderObjectFfmpegTest, ASecondSourceIsReconfiguredIntoTheSameFile) {
    TempDir dir;
    const QString path = dir.File("merged.mkv");
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(
        MakeProfile("matroska", "matroska", 0,
                    {{"vcodec", "libx264"}, {"acodec", "libvorbis"}, {"preset", "ultrafast"}}));
    auto e = CreateEncoderObject(TProfileType::AVCodec);
    ASSERT_TRUE(e->Open(task.OutputSettings(), path, kSource));
    ASSERT_TRUE(e->BeginEncode());
    Feed(*e, 1.0, kSource);
    const SourceStreamInfo second{160, 90, PixelFormatIYUV, 25, 22050, 1, {}};
    // Called between two feeds on the open encoder, without a second Open: the new source is
    // fitted to the output, which keeps the first source's size, sample rate and channels.
    ASSERT_TRUE(e->ConfigureSource(second, TEdges{}, TZoomMode::LetterBox));
    // The times go on at 1.0 because both sources share one timeline; starting at 0 would put the
    // second on top of the first.
    Feed(*e, 1.0, second, 1.0);
    ASSERT_TRUE(e->EndEncode());
    const ProbeResult probe = Probe(path);
    EXPECT_EQ(probe.First("video")->width, 320);
    EXPECT_EQ(probe.First("audio")->sampleRate, 44100);
    EXPECT_EQ(probe.First("audio")->channels, 2);
    EXPECT_NEAR(probe.duration, 2.0, 0.1);
    EXPECT_EQ(CountVideoFrames(path), 50);
}

// Every kind goes on into the next piece of a split without opening its encoder again: each
// piece starts at 0 with a key frame and holds its own pictures and sound.
TEST_P(EncoderObjectTest, GoesOnIntoTheNextPiece) {
    const EncoderCase& c = GetParam();
    TempDir dir;
    const QString first = dir.File(QString("1.") + c.extension);
    const QString second = dir.File(QString("2.") + c.extension);
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(c.profile());
    auto e = CreateEncoderObject(c.type);
    ASSERT_TRUE(e->Open(task.OutputSettings(), first, kSource));
    ASSERT_TRUE(e->BeginEncode());
    ASSERT_TRUE(e->SetOutputEnd(1.0));
    Feed(*e, 1.0, kSource);
    ASSERT_EQ(e->ContinueInto(second), TContinuation::Continued);
    // Times start at 0 again: after ContinueInto they count from the start of the new piece,
    // unlike after ConfigureSource, where they go on.
    Feed(*e, 1.0, kSource);
    ASSERT_TRUE(e->EndEncode());
    // The first piece may be completed while the second is being encoded, so its outcome is asked
    // for separately, after the end.
    EXPECT_EQ(e->PreviousOutput(), TPreviousOutput::Complete);
    for (const QString& path : {first, second}) {
        SCOPED_TRACE(path.toStdString());
        const ProbeResult probe = Probe(path);
        ASSERT_TRUE(probe.ok);
        EXPECT_NEAR(probe.startTime, 0, 0.05);
        EXPECT_TRUE(StartsWithKeyFrame(path));
        EXPECT_EQ(CountVideoFrames(path), std::lround(c.fps));
        EXPECT_NEAR(CountAudioSamples(path) / 44100.0, 1.0, 0.1);
    }
}

TEST(EncoderObjectPluginTest, ASecondSourceIsResampledToTheFirstSourcesSound) {
    TempDir dir;
    const QString path = dir.File("merged.wmv");
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(WmvProfile());
    auto e = CreateEncoderObject(TProfileType::WMV);
    ASSERT_TRUE(e->Open(task.OutputSettings(), path, kSource));
    ASSERT_TRUE(e->BeginEncode());
    Feed(*e, 1.0, kSource);
    const SourceStreamInfo second{640, 480, PixelFormatIYUV, 25, 22050, 1, {}};
    ASSERT_TRUE(e->ConfigureSource(second, TEdges{}, TZoomMode::LetterBox));
    Feed(*e, 1.0, second, 1.0);
    ASSERT_TRUE(e->EndEncode());
    const ProbeResult probe = Probe(path);
    EXPECT_EQ(probe.First("video")->width, 320);
    EXPECT_NEAR(probe.duration, 2.0, 0.2);
    // Had the mono 22050 Hz sound gone in unconverted, there would be 44100 + 22050 = 66150
    // samples, or 1.5 s, well outside the tolerance.
    EXPECT_NEAR(CountAudioSamples(path) / 44100.0, 2.0, 0.15);
}

TEST(EncoderObjectTest, MissingPluginsAndBadProfilesFailTheOpen) {
    TempDir dir;
    TVideoConvertTask task("source.avi");
    task.ApplyProfile(WmvProfile());
    TWMVEncoderObject wmv("libno-such-plugin.so");
    EXPECT_FALSE(wmv.Open(task.OutputSettings(), dir.File("x.wmv"), kSource));
    EXPECT_FALSE(wmv.BeginEncode());
    // A setting the plug-in refuses fails the open; picture settings do not count for a source
    // without pictures.
    task.Profile.FindItem("aformat")->Value = "99";
    EXPECT_FALSE(TWMVEncoderObject().Open(task.OutputSettings(), dir.File("y.wmv"), kSource));
    task.ApplyProfile(WmvProfile());
    EXPECT_TRUE(TWMVEncoderObject().Open(task.OutputSettings(), dir.File("z.wmv"),
                                         SourceStreamInfo{0, 0, PixelFormatIYUV, 0, 44100, 2, {}}));
    task.ApplyProfile(RealPluginProfile());
    TRealEncoderObject real("libno-such-plugin.so");
    EXPECT_FALSE(real.Open(task.OutputSettings(), dir.File("x.rm"), kSource));

    EXPECT_EQ(CreateEncoderObject(static_cast<TProfileType>(7)), nullptr);
    task.ApplyProfile(MakeProfile("avi", "avi", 0, {{"vcodec", "no-such-codec"}}));
    auto e = CreateEncoderObject(TProfileType::AVCodec);
    EXPECT_FALSE(e->Open(task.OutputSettings(), dir.File("x.avi"), kSource));
    EXPECT_FALSE(e->BeginEncode());
    task.ApplyProfile(
        MakeProfile("avi", "avi", 0, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}));
    // The same object opens after a failed Open, so a failure must leave nothing behind that
    // blocks the next try.
    EXPECT_TRUE(e->Open(task.OutputSettings(), dir.File("x.avi"), kSource));
    EXPECT_FALSE(e->Open(task.OutputSettings(), dir.File("x.avi"),
                         SourceStreamInfo{2, 2, 5, 25, 44100, 2, {}}));
}

TEST(EncoderObjectTest, RealManualRecord) {
    TProfile p = MakeProfile("rm", "rm", 2,
                             {{"vbr", "1"},
                              {"vbrmode", "0"},
                              {"b", "450"},
                              {"realavgrate", "300"},
                              {"realmaxrate", "600"},
                              {"vcodec", "0"},
                              {"r", "0"},
                              {"acodec", "3"},
                              {"audiolimiter", "1"},
                              {"g", "50"}});
    // The profile's "r" is 0, so the frame rate handed in as the second argument is used.
    RathlinManualSettings m = TRealEncoderObject::ManualSettings(p, 29.97);
    EXPECT_EQ(m.vbr, 1);
    // The profile's codec numbers are not the record's: 0 becomes 2 here, and 7, further down,
    // becomes 0.
    EXPECT_EQ(m.video_codec, 2);
    EXPECT_DOUBLE_EQ(m.frame_rate, 29.97);
    EXPECT_EQ(m.bitrate, 450);
    EXPECT_EQ(m.max_bitrate, 600);
    EXPECT_EQ(m.avg_bitrate, 300);  // variable with mode 0: the average rate
    // No key of the profile gives this 90; without "vbr" the same field is 0, as the second record
    // shows.
    EXPECT_EQ(m.quality, 90);
    EXPECT_EQ(m.audio_codec, 3);
    EXPECT_EQ(m.audio_limiter, 1);
    EXPECT_DOUBLE_EQ(m.keyframe_interval, 50);
    TProfile cbr = MakeProfile("rm", "rm", 2, {{"b", "450"}, {"vcodec", "7"}});
    m = TRealEncoderObject::ManualSettings(cbr, 25);
    EXPECT_EQ(m.avg_bitrate, 450);
    EXPECT_EQ(m.max_bitrate, 450);
    EXPECT_EQ(m.quality, 0);
    EXPECT_EQ(m.video_codec, 0);
}
