/*
 * Runs the built-in and the DirectShow decoder through the same tests, since callers use either
 * through DecoderBase and expect the same behaviour. A test makes a decoder, attaches a Collector
 * to its callbacks, starts it and pumps the event loop until the finished callback has come. What
 * was collected is then compared with ffmpeg-style probes of the fixture or with fixed facts.
 * Later tests cover the cases where the two differ: silent failure, stream choice and files that
 * only the built-in decoder may take.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "backends/BuiltInDecoder.h"
#include "backends/DirectShowDecoder.h"
#include "backends/VideoInfoReader.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

enum class Kind { BuiltIn, DirectShow };

// Hides the concrete type, so that the shared tests can use nothing but the common interface.
std::unique_ptr<DecoderBase> MakeDecoder(Kind kind, const QString& path) {
    if (kind == Kind::BuiltIn)
        return std::make_unique<BuiltInDecoder>(path);
    return std::make_unique<DirectShowDecoder>(path);
}

// What a decoder delivers through its four callbacks.
struct Collector {
    std::mutex mutex;
    DecodedStreamInfo info;
    // Atomic, so a test can poll them in its wait loop without the lock that guards the pictures
    // and the sound.
    std::atomic<int> infos{0}, finished{0};
    int frames = 0;
    double first = -1, last = -1;
    int format = 0, width = 0;
    long long audioBytes = 0;
    // A negative value means that no sound has come yet; the first block replaces it.
    double firstAudio = -1;

    void Attach(DecoderBase& d) {
        d.SetCallbacks(
            [this](const DecodedStreamInfo* i) {
                // Kept as a copy, so a test can still read it once the run is over.
                info = *i;
                ++infos;
                return true;
            },
            [this](double start, double, Picture* p) {
                std::lock_guard lock(mutex);
                // Start time, format and width are taken from the first picture only; later
                // pictures move just last and the count.
                if (frames == 0) {
                    first = start;
                    format = p->format;
                    width = p->width;
                }
                last = start;
                ++frames;
                return true;
            },
            [this](double start, double, uint8_t*, int length) {
                std::lock_guard lock(mutex);
                if (firstAudio < 0)
                    firstAudio = start;
                audioBytes += length;
                return true;
            },
            [this] { ++finished; });
    }
    // For use while the decoder runs. After finished has come, the tests read frames directly.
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
    // Keeps the event loop going past the end, so that a second finished or a second information
    // callback would arrive and be counted.
    Pump(100);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.infos, 1);
    EXPECT_EQ(d->GetState(), DecoderStopped);
    const ProbeResult probe = Probe(path);
    EXPECT_NEAR(c.info.Duration, probe.duration, 0.15);
    // The file itself decides what is checked: tone.mp3 has no video stream, so its pictures are
    // not asked for.
    if (const ProbeStream* v = probe.First("video")) {
        EXPECT_EQ(c.info.HasVideo, 1);
        EXPECT_EQ(c.info.Stream.Width, v->width);
        EXPECT_EQ(c.info.Stream.Height, v->height);
        EXPECT_NEAR(c.info.Stream.FrameRate, 25, 0.01);
        EXPECT_EQ(c.info.Stream.PixelFormat, PixelFormatIYUV);
        EXPECT_EQ(c.format, PixelFormatIYUV);
        EXPECT_EQ(c.width, v->width);
        // An exact count, so that a picture lost or doubled at either end of the file fails the
        // test.
        EXPECT_EQ(c.frames, CountVideoFrames(path));
        EXPECT_NEAR(c.first, 0, 0.05);
    }
    if (const ProbeStream* a = probe.First("audio")) {
        EXPECT_EQ(c.info.HasAudio, 1);
        EXPECT_EQ(c.info.Stream.SampleRate, a->sampleRate);
        EXPECT_EQ(c.info.Stream.Channels, a->channels);
        EXPECT_EQ(c.info.BitsPerSample, 16);
        const double expected = static_cast<double>(CountAudioSamples(path));
        // A sample takes 2 bytes for each channel. For stereo 176400 bytes are 176400 / (2 * 2) =
        // 44100 samples; the result may differ by 2 percent, which leaves room for codec padding.
        EXPECT_NEAR(c.audioBytes / (2.0 * a->channels), expected, 0.02 * expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, DecoderWrapperTest,
                         ::testing::Combine(::testing::Values(Kind::BuiltIn, Kind::DirectShow),
                                            ::testing::Values("clip.avi", "clip.mkv", "tone.mp3")),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so clip.avi becomes BuiltIn_clip_avi.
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
    // Both start at the picture of the start time, decoding from the key picture before.
    EXPECT_LE(c.first, 2.0 + 1e-6);
    // At 25 pictures a second the spacing is 0.04 s. The limits therefore admit the picture at 2.0
    // or the one at 1.96 that is still showing then, but none earlier.
    EXPECT_GE(c.first, 1.95);
    // The end of the range is not part of it: the last picture starts near 3.96, after 3.9 and
    // before 4.0.
    EXPECT_LT(c.last, 4.0);
    EXPECT_GT(c.last, 3.9);
    // At least, not exactly: a picture that starts just before 2.0 may come in addition to those
    // counted within the range.
    EXPECT_GE(c.frames, CountVideoFrames(path, 2.0, 4.0));
}

TEST_P(DecoderKindTest, PausesResumesAndStops) {
    auto d = MakeDecoder(GetParam(), Fixture("long.avi"));
    Collector c;
    c.Attach(*d);
    // There is nothing to pause before the start. The call fails and must leave the state at
    // stopped.
    EXPECT_FALSE(d->Pause());
    EXPECT_EQ(d->GetState(), DecoderStopped);
    ASSERT_TRUE(d->StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() >= 3; }));
    ASSERT_TRUE(d->Pause());
    EXPECT_EQ(d->GetState(), DecoderPaused);
    // Pictures already on their way may still arrive after Pause. This first wait lets them in,
    // and only then is the count taken that must hold through the longer wait.
    Pump(100);
    const int paused = c.Frames();
    Pump(300);
    EXPECT_EQ(c.Frames(), paused);
    ASSERT_TRUE(d->StartDecode());  // resumes
    EXPECT_EQ(d->GetState(), DecoderDecoding);
    // The rest of the file may be through quickly, so the end of the run also counts as having
    // resumed.
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() > paused || c.finished > 0; }));
    ASSERT_TRUE(d->Stop());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(d->GetState(), DecoderStopped);
    // Pausing, resuming and stopping make up one run: finished comes once, and the media
    // information is not sent again on resuming.
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.infos, 1);
}

TEST_P(DecoderKindTest, AStopRightAfterTheStartEndsTheRun) {
    auto d = MakeDecoder(GetParam(), Fixture("long.avi"));  // 250 pictures
    Collector c;
    c.Attach(*d);
    ASSERT_TRUE(d->StartDecode());
    EXPECT_TRUE(d->Stop());  // the built-in decoder may still be waiting for its clock
    // A stop does not cancel the finished callback. Callers that wait for it must get it even when
    // hardly anything was decoded.
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    const int frames = c.Frames();
    EXPECT_LT(frames, 250);
    Pump(200);  // nothing more comes
    EXPECT_EQ(c.Frames(), frames);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(d->GetState(), DecoderStopped);
}

// A start that returns false never calls finished, so a caller must not wait for it. This differs
// from a file that exists but cannot be decoded, which the built-in decoder reports only after
// starting.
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
    // Started before the preview, so opening the file can only lengthen the measured time and
    // never make the lower limit fail.
    timer.start();
    ASSERT_TRUE(d->StartPreview(0));
    EXPECT_EQ(d->GetState(), DecoderPreviewing);
    EXPECT_TRUE(d->SetVolume(30));
    ASSERT_TRUE(PumpUntil([&] { return c.Frames() >= 10; }, 10000));
    // Ten pictures of a 25 fps film take at least the time between the first and the tenth.
    EXPECT_GE(timer.elapsed(), 9 * 1000 / 25 - 20);
    double position = 0;
    EXPECT_TRUE(d->GetPosition(&position));
    // The position is in seconds. Ten pictures reach about 0.36, so a value in milliseconds, or
    // one that ran ahead, would fail.
    EXPECT_LT(position, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Both, DecoderKindTest, ::testing::Values(Kind::BuiltIn, Kind::DirectShow),
                         [](const auto& info) { return KindName(info.param); });

namespace {

// What a source says of its pictures, and where its pictures and sound start, as both decoders
// must report it.
struct FactsCase {
    const char* fixture;
    int width, height;  // upright
    // The shape of one pixel, not of the picture: 720 pixels at 64:45 are as wide as 1024 square
    // ones, and 1024 by 576 is 16:9.
    TRatio aspect;
    double rate;
    int turns;
    TColourRange range;         // Unknown: not checked
    // Seconds from the first picture to the first sound; negative when the sound comes first, as
    // the -0.011 of gop.ts.
    double soundAfterPictures;  // NAN: not checked (decoders differ in the delay of some codecs)
};

const FactsCase kFacts[] = {
    {"anamorphic.vob", 720, 576, {64, 45}, 25, 0, TColourRange::Unknown, 0.2},
    // Starts 1.4 s in, its sound a little before its pictures.
    {"gop.ts", 320, 240, {1, 1}, 25, 0, TColourRange::Unknown, -0.011},
    {"rotated.mp4", 240, 320, {1, 1}, 25, 3, TColourRange::Unknown, NAN},
    {"fullrange.mkv", 320, 240, {1, 1}, 25, 0, TColourRange::Full, NAN},
    {"ntsc.wmv", 320, 240, {1, 1}, 30000.0 / 1001, 0, TColourRange::Unknown, NAN},
};

}  // namespace

class SourceFactsTest : public ::testing::TestWithParam<std::tuple<Kind, FactsCase>> {};

TEST_P(SourceFactsTest, PicturesComeUprightFromOneTimeOrigin) {
    const auto [kind, f] = GetParam();
    auto d = MakeDecoder(kind, Fixture(f.fixture));
    Collector c;
    c.Attach(*d);
    ASSERT_TRUE(d->StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(c.info.Stream.Width, f.width);
    EXPECT_EQ(c.info.Stream.Height, f.height);
    EXPECT_EQ(c.width, f.width);  // the pictures themselves
    EXPECT_EQ(c.info.Stream.Look.Aspect, f.aspect);
    // The tolerance is small enough to tell 30000 / 1001, about 29.97, from a rate rounded to 30.
    EXPECT_NEAR(c.info.Stream.FrameRate, f.rate, 0.005);
    EXPECT_EQ(c.info.Stream.Look.Turns, f.turns);
    // Unknown in the table means that the case makes no statement, not that the decoder has to
    // report Unknown.
    if (f.range != TColourRange::Unknown) {
        EXPECT_EQ(c.info.Stream.Look.Range, f.range);
    }
    // NAN compares unequal even to itself, so isnan is the only way to recognise a case without
    // this check.
    if (!std::isnan(f.soundAfterPictures)) {
        // No leading gap for the file's start offset, and the sound as far from the pictures as
        // it is in the file.
        EXPECT_NEAR(std::min(c.first, c.firstAudio), 0, 0.015);
        // Whichever comes first defines time 0 and the other keeps its distance. In gop.ts the
        // sound starts at about 0 and the pictures at 0.011; in anamorphic.vob the pictures start
        // at 0 and the sound at 0.2.
        EXPECT_NEAR(c.firstAudio - c.first, f.soundAfterPictures, 0.03);
    }
    // Every picture, also where the container states no frame rate.
    EXPECT_EQ(c.frames, CountVideoFrames(Fixture(f.fixture)));
}

INSTANTIATE_TEST_SUITE_P(Both, SourceFactsTest,
                         ::testing::Combine(::testing::Values(Kind::BuiltIn, Kind::DirectShow),
                                            ::testing::ValuesIn(kFacts)),
                         [](const auto& info) {
                             std::string name = KindName(std::get<0>(info.param)) + "_" +
                                                std::get<1>(info.param).fixture;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A decoder answers; only windows speak to the user.
TEST(DirectShowDecoderTest, APreviewItCannotOpenFailsWithoutAWord) {
    // Stands in for the desktop and collects the messages that would be shown, so an empty list
    // proves silence.
    FakeDesktop desktop;
    TempDir dir;
    // The file exists and is not empty, so the failure comes from its contents and not from a
    // missing path.
    DirectShowDecoder d(dir.Write("garbage.avi", QByteArray(30000, '\x42')));
    EXPECT_FALSE(d.StartPreview(0));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST(BuiltInDecoderTest, AFileItCannotDecodeEndsWithoutMediaInformation) {
    TempDir dir;
    BuiltInDecoder d(dir.Write("garbage.avi", QByteArray(30000, '\x42')));
    Collector c;
    c.Attach(d);
    ASSERT_TRUE(d.StartDecode());  // starting happens on the clock's thread
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    // A caller learns of the failure only here: the start succeeded, and finished came without any
    // media information before it.
    EXPECT_EQ(c.infos, 0);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(d.GetState(), DecoderStopped);
}

TEST(BuiltInDecoderTest, ChoosesItsStreams) {
    BuiltInDecoder d(Fixture("twoaudio.mkv"));
    Collector c;
    c.Attach(d);
    // Streams are counted from 0, so 1 is the second audio stream. Its rate of 22050 and single
    // channel identify it below.
    EXPECT_TRUE(d.SetAudioStream(1));
    EXPECT_EQ(d.GetAudioStream(), 1);
    ASSERT_TRUE(d.StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return c.finished > 0; }));
    EXPECT_EQ(c.info.Stream.SampleRate, 22050);
    EXPECT_EQ(c.info.Stream.Channels, 1);
    // Three seconds of mono sound at 22050 Hz are 66150 samples, or 132300 bytes at 2 bytes each.
    EXPECT_NEAR(c.audioBytes / 2.0, 3 * 22050, 0.02 * 3 * 22050);

    // A stream the file does not have is not replaced by another one: the run ends without
    // media information.
    BuiltInDecoder missing(Fixture("twoaudio.mkv"));
    Collector m;
    m.Attach(missing);
    EXPECT_TRUE(missing.SetAudioStream(2));  // taken until the file is opened
    ASSERT_TRUE(missing.StartDecode());
    ASSERT_TRUE(PumpUntil([&] { return m.finished > 0; }));
    EXPECT_EQ(m.infos, 0);
    EXPECT_EQ(m.audioBytes, 0);
}

// Files the graph must not take: a stream no installed GStreamer decoder reads (Ut Video
// pictures) would be lost without a word, and GStreamer's RealMedia demuxer crashes the process on
// damaged files. The graph declines them; the built-in decoder, which reads them whole, takes
// them.
TEST(DirectShowDecoderTest, FilesTheGraphMustNotTakeGoToTheBuiltInDecoder) {
    struct Case {
        const char* name;
        QStringList encode;
    };
    const Case cases[] = {
        {"ut.avi", {"-c:v", "utvideo", "-c:a", "pcm_s16le"}},
        {"real.rm", {"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.File(c.name);
        // Makes one second of test picture and tone. The codec options and then the output path
        // are appended last, as ffmpeg expects; the ffmpeg in use must have the encoders named in
        // the table.
        ASSERT_TRUE(RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=s=160x128:r=25:d=1", "-f",
                                          "lavfi", "-i", "sine=d=1"}
                              << c.encode << source));
        TVideoInfoReader graph(source);
        // Restricted to the graph, the read has to fail outright instead of succeeding with a
        // stream missing.
        EXPECT_FALSE(graph.Read(true, DirectShowOnly));
        TVideoInfoReader any(source);
        ASSERT_TRUE(any.Read(true, DirectShowThenBuiltIn));
        EXPECT_EQ(any.decoderKind, TDecoderKind::BuiltIn);
        // One video and one audio stream show that the fallback found both, which is the reason
        // for handing the file over.
        EXPECT_EQ(any.videoCount, 1);
        EXPECT_EQ(any.audioCount, 1);
    }
}
