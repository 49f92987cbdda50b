#include <gtest/gtest.h>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <mutex>

#include "backends/BuiltInDecoder.h"
#include "backends/DirectShowDecoder.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

enum class Kind { BuiltIn, DirectShow };

std::unique_ptr<DecoderBase> MakeDecoder(Kind kind, const QString& path) {
    if (kind == Kind::BuiltIn)
        return std::make_unique<BuiltInDecoder>(path);
    return std::make_unique<DirectShowDecoder>(path);
}

// What a decoder delivers through its four callbacks.
struct Collector {
    std::mutex mutex;
    DecodedStreamInfo info;
    std::atomic<int> infos{0}, finished{0};
    int frames = 0;
    double first = -1, last = -1;
    int format = 0, width = 0;
    long long audioBytes = 0;

    void Attach(DecoderBase& d) {
        d.SetCallbacks(
            [this](const DecodedStreamInfo* i) {
                info = *i;
                ++infos;
                return true;
            },
            [this](double start, double, Picture* p) {
                std::lock_guard lock(mutex);
                if (frames == 0) {
                    first = start;
                    format = p->format;
                    width = p->width;
                }
                last = start;
                ++frames;
                return true;
            },
            [this](double, double, uint8_t*, int length) {
                std::lock_guard lock(mutex);
                audioBytes += length;
                return true;
            },
            [this] { ++finished; });
    }
    int Frames() {
        std::lock_guard lock(mutex);
        return frames;
    }
};

std::string KindName(Kind k) {
    return k == Kind::BuiltIn ? "BuiltIn" : "DirectShow";
}

}  // namespace

class DecoderWrapperTest : public ::testing::TestWithParam<std::tuple<Kind, const char*>> {};

TEST_P(DecoderWrapperTest, DeliversTheWholeFile) {
    const auto [kind, name] = GetParam();
    const QString path = Fixture(name);
    auto d = MakeDecoder(kind, path);
    Collector c;
    c.Attach(*d);
    ASSERT_TRUE(d->StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    Pump(100);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.infos, 1);
    EXPECT_EQ(d->GetState(), DecoderStopped);
    const ProbeResult probe = Probe(path);
    EXPECT_NEAR(c.info.Duration, probe.duration, 0.15);
    if (const ProbeStream* v = probe.First("video")) {
        EXPECT_EQ(c.info.HasVideo, 1);
        EXPECT_EQ(c.info.Stream.Width, v->width);
        EXPECT_EQ(c.info.Stream.Height, v->height);
        EXPECT_NEAR(c.info.Stream.FrameRate, 25, 0.01);
        EXPECT_EQ(c.info.Stream.PixelFormat, PixelFormatIYUV);
        EXPECT_EQ(c.format, PixelFormatIYUV);
        EXPECT_EQ(c.width, v->width);
        EXPECT_EQ(c.frames, CountVideoFrames(path));
        EXPECT_NEAR(c.first, 0, 0.05);
    }
    if (const ProbeStream* a = probe.First("audio")) {
        EXPECT_EQ(c.info.HasAudio, 1);
        EXPECT_EQ(c.info.Stream.SampleRate, a->sampleRate);
        EXPECT_EQ(c.info.Stream.Channels, a->channels);
        EXPECT_EQ(c.info.BitsPerSample, 16);
        const double expected = static_cast<double>(CountAudioSamples(path));
        EXPECT_NEAR(c.audioBytes / (2.0 * a->channels), expected, 0.02 * expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, DecoderWrapperTest,
                         ::testing::Combine(::testing::Values(Kind::BuiltIn, Kind::DirectShow),
                                            ::testing::Values("clip.avi", "clip.mkv", "tone.mp3")),
                         [](const auto& info) {
                             std::string name =
                                 KindName(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

class DecoderKindTest : public ::testing::TestWithParam<Kind> {};

TEST_P(DecoderKindTest, HonoursTheRange) {
    const QString path = Fixture("long.avi");
    auto d = MakeDecoder(GetParam(), path);
    Collector c;
    c.Attach(*d);
    d->SetDecodeRange(2.0, 4.0);
    ASSERT_TRUE(d->StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    // The built-in decoder starts exactly; the DirectShow one at the key frame before.
    EXPECT_LE(c.first, 2.0 + 1e-6);
    EXPECT_GE(c.first, GetParam() == Kind::BuiltIn ? 1.95 : 1.0);
    EXPECT_LT(c.last, 4.0);
    EXPECT_GT(c.last, 3.9);
    EXPECT_GE(c.frames, CountVideoFrames(path, 2.0, 4.0));
}

TEST_P(DecoderKindTest, PausesResumesAndStops) {
    auto d = MakeDecoder(GetParam(), Fixture("long.avi"));
    Collector c;
    c.Attach(*d);
    EXPECT_FALSE(d->Pause());
    EXPECT_EQ(d->GetState(), DecoderStopped);
    ASSERT_TRUE(d->StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() >= 3; }));
    ASSERT_TRUE(d->Pause());
    EXPECT_EQ(d->GetState(), DecoderPaused);
    Pump(100);
    const int paused = c.Frames();
    Pump(300);
    EXPECT_EQ(c.Frames(), paused);
    ASSERT_TRUE(d->StartDecode());  // resumes
    EXPECT_EQ(d->GetState(), DecoderDecoding);
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() > paused || c.finished > 0; }));
    ASSERT_TRUE(d->Stop());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(d->GetState(), DecoderStopped);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.infos, 1);
}

TEST_P(DecoderKindTest, AStopRightAfterTheStartEndsTheRun) {
    auto d = MakeDecoder(GetParam(), Fixture("long.avi"));  // 250 pictures
    Collector c;
    c.Attach(*d);
    ASSERT_TRUE(d->StartDecode());
    EXPECT_TRUE(d->Stop());  // the built-in decoder may still be waiting for its clock
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    const int frames = c.Frames();
    EXPECT_LT(frames, 250);
    Pump(200);  // nothing more comes
    EXPECT_EQ(c.Frames(), frames);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(d->GetState(), DecoderStopped);
}

TEST_P(DecoderKindTest, AMissingFileDoesNotStart) {
    TempDir dir;
    auto d = MakeDecoder(GetParam(), dir.File("missing.avi"));
    Collector c;
    c.Attach(*d);
    EXPECT_FALSE(d->StartDecode());
    EXPECT_FALSE(d->StartPreview(0));
    EXPECT_EQ(d->GetState(), DecoderStopped);
    EXPECT_EQ(c.finished, 0);
}

TEST_P(DecoderKindTest, PreviewsInRealTime) {
    auto d = MakeDecoder(GetParam(), Fixture("long.avi"));
    Collector c;
    c.Attach(*d);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(d->StartPreview(0));
    EXPECT_EQ(d->GetState(), DecoderPreviewing);
    EXPECT_TRUE(d->SetVolume(30));
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() >= 10; }, 10000));
    // Ten pictures of a 25 fps film take at least the time between the first and the tenth.
    EXPECT_GE(timer.elapsed(), 9 * 1000 / 25 - 20);
    double position = 0;
    EXPECT_TRUE(d->GetPosition(&position));
    EXPECT_LT(position, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Both, DecoderKindTest, ::testing::Values(Kind::BuiltIn, Kind::DirectShow),
                         [](const auto& info) { return KindName(info.param); });

TEST(DirectShowDecoderTest, APreviewItCannotOpenSaysSo) {
    FakeDesktop desktop;
    TempDir dir;
    DirectShowDecoder d(dir.Write("garbage.avi", QByteArray(30000, '\x42')));
    EXPECT_FALSE(d.StartPreview(0));
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "Can not preview this video!");
    EXPECT_EQ(desktop.messages[0].flags & mb::IconMask, mb::IconInformation);
}

TEST(BuiltInDecoderTest, AFileItCannotDecodeEndsWithoutMediaInformation) {
    TempDir dir;
    BuiltInDecoder d(dir.Write("garbage.avi", QByteArray(30000, '\x42')));
    Collector c;
    c.Attach(d);
    ASSERT_TRUE(d.StartDecode());  // starting happens on the clock's thread
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(c.infos, 0);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(d.GetState(), DecoderStopped);
}

TEST(BuiltInDecoderTest, ChoosesItsStreams) {
    BuiltInDecoder d(Fixture("twoaudio.mkv"));
    Collector c;
    c.Attach(d);
    EXPECT_TRUE(d.SetAudioStream(1));
    EXPECT_EQ(d.GetAudioStream(), 1);
    ASSERT_TRUE(d.StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(c.info.Stream.SampleRate, 22050);
    EXPECT_EQ(c.info.Stream.Channels, 1);
    EXPECT_NEAR(c.audioBytes / 2.0, 3 * 22050, 0.02 * 3 * 22050);
}
