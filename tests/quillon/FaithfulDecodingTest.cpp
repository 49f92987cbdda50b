// The decoder gives what ffmpeg's own decode of a source gives: every sample of every sound codec,
// pictures at their times and rates, and the visible part of each picture.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "QuillonTestUtil.h"
#include "TheoraPicture.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;
using namespace std::chrono_literals;

namespace {

struct Shown {
    double start = 0, stop = 0;
};

// Everything one run of a decoder delivers.
struct Decoded {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    CodecMediaInfo info{};
    QByteArray pcm;  // 16-bit interleaved
    std::vector<Shown> pictures;
    QByteArray firstLuma;  // rows of the first picture, without their padding
    int width = 0, height = 0;

    static bool OnInfo(void* c, const CodecMediaInfo* info) {
        auto* r = static_cast<Decoded*>(c);
        std::lock_guard lock(r->mutex);
        r->info = *info;
        return true;
    }
    static bool OnVideo(void* c, double start, double stop, Picture* p) {
        auto* r = static_cast<Decoded*>(c);
        std::lock_guard lock(r->mutex);
        if (r->pictures.empty()) {
            r->width = p->width;
            r->height = p->height;
            for (int y = 0; y < p->height; ++y)
                r->firstLuma.append(reinterpret_cast<const char*>(p->data) + y * Stride4(p->width),
                                    p->width);
        }
        r->pictures.push_back({start, stop});
        return true;
    }
    static bool OnAudio(void* c, double, double, uint8_t* data, int32_t length) {
        auto* r = static_cast<Decoded*>(c);
        std::lock_guard lock(r->mutex);
        r->pcm.append(reinterpret_cast<const char*>(data), length);
        return true;
    }
    static void OnFinished(void* c) {
        auto* r = static_cast<Decoded*>(c);
        std::lock_guard lock(r->mutex);
        r->finished = true;
        r->done.notify_all();
    }
};

struct DecoderFree {
    void operator()(CodecDecoder* d) const { quillon_free_decoder(d); }
};

// Decodes path from start to end (-1: open) into run; false (with a test failure) when it fails.
bool Decode(const QString& path, Decoded& run, double start = -1, double end = -1) {
    std::unique_ptr<CodecDecoder, DecoderFree> d(quillon_create_decoder(path.toUtf8().constData()));
    CodecOpenParams p{};
    p.version = 1;
    p.audio_wanted = 1;
    p.pixel_format = PixelFormatIYUV;
    p.on_media_info = Decoded::OnInfo;
    p.on_video = Decoded::OnVideo;
    p.on_audio = Decoded::OnAudio;
    p.on_finished = Decoded::OnFinished;
    p.context = &run;
    EXPECT_EQ(d->ops->Open(d.get(), &p), 0) << path.toStdString();
    d->ops->SetRange(d.get(), start, end);
    EXPECT_EQ(d->ops->Prepare(d.get()), 0) << path.toStdString();
    EXPECT_EQ(d->ops->Start(d.get()), 0) << path.toStdString();
    std::unique_lock lock(run.mutex);
    const bool finished = run.done.wait_for(lock, 60s, [&run] { return run.finished; });
    EXPECT_TRUE(finished) << path.toStdString();
    return finished;
}

// Makes dir/name with ffmpeg from the given arguments.
QString Make(const TempDir& dir, const QString& name, const QStringList& arguments) {
    const QString path = dir.File(name);
    EXPECT_TRUE(RunFfmpeg(arguments + QStringList{"-y", path})) << name.toStdString();
    return path;
}

// A tone gliding upwards: sound placed wrongly, or missing, correlates badly with it.
const QStringList kGlide = {"-f", "lavfi", "-i",
                            "aevalsrc=0.5*sin(2*PI*(200+400*t)*t):s=22050:d=2"};

// The lowest correlation of the two sounds (16-bit, interleaved alike) over windows of the given
// samples; windows silent in both are left out.
double LowestCorrelation(const QByteArray& a, const QByteArray& b, int window) {
    const auto* x = reinterpret_cast<const int16_t*>(a.constData());
    const auto* y = reinterpret_cast<const int16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size()) / 2;
    double lowest = 1;
    for (qsizetype from = 0; from + window <= n; from += window) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (qsizetype i = from; i < from + window; ++i) {
            sx += x[i];
            sy += y[i];
            sxx += double(x[i]) * x[i];
            syy += double(y[i]) * y[i];
            sxy += double(x[i]) * y[i];
        }
        const double vx = sxx - sx * sx / window, vy = syy - sy * sy / window;
        if (vx < window && vy < window)
            continue;
        const double r = vx > 0 && vy > 0 ? (sxy - sx * sy / window) / std::sqrt(vx * vy) : 0;
        lowest = std::min(lowest, r);
    }
    return lowest;
}

}  // namespace

struct SoundCodecCase {
    const char* name;
    const char* file;  // its extension names the container
    QStringList options;
};

class SoundCodecTest : public ::testing::TestWithParam<SoundCodecCase> {};

// Every block of sound is there, in its place: codecs whose packets hold several blocks give the
// later ones no time of their own.
TEST_P(SoundCodecTest, ComesOutWholeAsFfmpegDecodesIt) {
    const SoundCodecCase& c = GetParam();
    TempDir dir;
    const QString path = Make(dir, c.file, kGlide + c.options);
    QByteArray theirs;
    ASSERT_TRUE(RunFfmpeg({"-i", path, "-f", "s16le", "-"}, &theirs));
    Decoded run;
    ASSERT_TRUE(Decode(path, run));
    ASSERT_EQ(run.info.audio_count, 1);
    const int channels = run.info.audio[0].channels;
    ASSERT_GT(channels, 0);
    EXPECT_EQ(run.pcm.size() / (2 * channels), theirs.size() / (2 * channels));
    EXPECT_GT(LowestCorrelation(run.pcm, theirs, 441 * channels), 0.99);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SoundCodecTest,
    ::testing::Values(
        SoundCodecCase{"MsAdpcmStereo", "ms.wav", {"-ac", "2", "-c:a", "adpcm_ms"}},
        SoundCodecCase{"MsAdpcmMono", "msmono.wav", {"-ac", "1", "-c:a", "adpcm_ms"}},
        SoundCodecCase{"ImaAdpcmWav", "ima.wav", {"-ac", "2", "-c:a", "adpcm_ima_wav"}},
        SoundCodecCase{"ImaAdpcmQuickTime", "ima.mov", {"-ac", "2", "-c:a", "adpcm_ima_qt"}},
        SoundCodecCase{"YamahaAdpcm", "yamaha.wav", {"-c:a", "adpcm_yamaha"}},
        SoundCodecCase{"FlashAdpcm", "swf.flv", {"-c:a", "adpcm_swf"}},
        SoundCodecCase{"G726", "g726.wav", {"-ar", "8000", "-c:a", "adpcm_g726"}},
        SoundCodecCase{"Float32", "float.wav", {"-ac", "2", "-c:a", "pcm_f32le"}},
        SoundCodecCase{"Unsigned8", "u8.wav", {"-c:a", "pcm_u8"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegionCase {
    const char* name;
    int width, height, x, y, frameWidth, frameHeight;
};

class PictureRegionTest : public ::testing::TestWithParam<RegionCase> {};

// The picture is the visible region of the coded frame, to the pixel, wherever it lies in it.
TEST_P(PictureRegionTest, IsWhatIsDelivered) {
    const RegionCase& c = GetParam();
    TempDir dir;
    const QString path = dir.File("region.ogv");
    ASSERT_TRUE(MakeOffsetTheora(path, c.width, c.height, c.x, c.y, c.frameWidth, c.frameHeight));
    // ffmpeg crops to the pixel only when unaligned planes are allowed.
    QByteArray theirs;
    ASSERT_TRUE(RunFfmpeg({"-flags", "unaligned", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "yuv420p", "-"},
                          &theirs));
    ASSERT_EQ(theirs.size(), c.width * c.height * 3 / 2);
    theirs.truncate(c.width * c.height);
    Decoded run;
    ASSERT_TRUE(Decode(path, run));
    EXPECT_EQ(run.info.video[0].width, c.width);
    EXPECT_EQ(run.info.video[0].height, c.height);
    ASSERT_EQ(run.width, c.width);
    ASSERT_EQ(run.height, c.height);
    EXPECT_EQ(run.pictures.size(), 50u);
    double difference = 0;
    for (qsizetype i = 0; i < theirs.size(); ++i)
        difference +=
            std::abs(static_cast<uint8_t>(theirs[i]) - static_cast<uint8_t>(run.firstLuma[i]));
    EXPECT_LT(difference / theirs.size(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, PictureRegionTest,
                         ::testing::Values(RegionCase{"LeftAndTop", 160, 120, 10, 8, 192, 144},
                                           RegionCase{"Right", 150, 120, 26, 0, 176, 128},
                                           RegionCase{"Corner", 170, 110, 0, 0, 176, 112}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    const char* name;
    const char* file;
    QStringList options;  // the pictures' times and codecs
    double rate;          // the one the pictures are at
};

class PictureRateTest : public ::testing::TestWithParam<RateCase> {};

// A stream's rate field may be the tick of its clock, or the finest step of varying frame
// lengths: neither is the rate its pictures are at.
TEST_P(PictureRateTest, IsThatOfThePictures) {
    const RateCase& c = GetParam();
    TempDir dir;
    const QString path = Make(
        dir, c.file,
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=60:duration=2"} + c.options);
    Decoded run;
    ASSERT_TRUE(Decode(path, run));
    EXPECT_NEAR(run.info.video[0].frame_rate, c.rate, 1e-6);
    EXPECT_EQ(static_cast<int>(run.pictures.size()), CountVideoFrames(path));
    // None is shown for a mere tick of the clock.
    for (const Shown& s : run.pictures)
        EXPECT_GT(s.stop - s.start, 0.01) << s.start;
}

// Times jittering around 25 a second on a millisecond clock: the rate field is the clock's.
const QStringList kJitter = {"-vf",
                             "fps=25,settb=1/1000,setpts=(N*0.04+0.013*mod(N*N\\,3))/TB",
                             "-fps_mode",
                             "vfr",
                             "-enc_time_base:v",
                             "1/1000"};

INSTANTIATE_TEST_SUITE_P(
    Fields, PictureRateTest,
    ::testing::Values(
        RateCase{"AsfMillisecondClock", "clock.wmv", kJitter + QStringList{"-c:v", "wmv2"}, 25},
        RateCase{"FlvMillisecondClock", "clock.flv", kJitter + QStringList{"-c:v", "flv"}, 25},
        // Every second picture of 60 a second, and one more in every 20: 30 with a few quick.
        RateCase{"MostlySlower",
                 "slower.mov",
                 {"-vf", "select=not(mod(n\\,2))+eq(mod(n\\,20)\\,1)", "-fps_mode", "vfr", "-c:v",
                  "mpeg4"},
                 30},
        // 60 a second with a still held for a second: the gap is no rate.
        RateCase{
            "StillHeld",
            "still.mov",
            {"-vf", "select=not(between(t\\,0.5\\,1.49))", "-fps_mode", "vfr", "-c:v", "mpeg4"},
            60}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShowingCase {
    const char* name;
    double start, end;       // the range decoded (-1: open)
    double first, lastStop;  // the first picture's start and the last one's stop
    double lastStart;        // where the last picture handed over starts
};

class ShowingTest : public ::testing::TestWithParam<ShowingCase> {};

// Pictures at 25 a second up to 1.48 s, none up to 2.52 s, then up to 3.12 s, shown to 4 s. A
// range gets the pictures showing over it: from its start, and up to its end.
TEST_P(ShowingTest, PicturesCoverTheirRange) {
    const ShowingCase& c = GetParam();
    TempDir dir;
    const QString made = Make(
        dir, "made.mov",
        {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4", "-vf",
         "select=not(between(t\\,1.5\\,2.49))*lte(n\\,78)", "-fps_mode", "vfr", "-c:v", "mpeg4"});
    const QString path = Make(
        dir, "showing.mov",
        {"-i", made, "-c", "copy", "-bsf:v", "setts=duration=if(eq(N\\,53)\\,0.88/TB\\,DURATION)"});
    Decoded run;
    ASSERT_TRUE(Decode(path, run, c.start, c.end));
    ASSERT_FALSE(run.pictures.empty());
    EXPECT_NEAR(run.pictures.front().start, c.first, 1e-3);
    EXPECT_NEAR(run.pictures.back().stop, c.lastStop, 1e-3);
    EXPECT_NEAR(run.pictures.back().start, c.lastStart, 1e-3);
    for (size_t i = 1; i < run.pictures.size(); ++i)
        EXPECT_GT(run.pictures[i].start, run.pictures[i - 1].start);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ShowingTest,
                         ::testing::Values(ShowingCase{"Whole", -1, -1, 0, 4.0, 3.96},
                                           ShowingCase{"FromTheGap", 2.0, -1, 2.0, 4.0, 3.96},
                                           ShowingCase{"UpToTheGap", -1, 2.0, 0, 2.0, 1.96},
                                           ShowingCase{"WithinTheLast", 3.5, 3.8, 3.5, 3.8, 3.76},
                                           ShowingCase{"OfWholePictures", 1.0, 1.4, 1.0, 1.4,
                                                       1.36}),
                         [](const auto& info) { return std::string(info.param.name); });
