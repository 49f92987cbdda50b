// Files whose streams the graph used to lose, or deliver broken, each made with the ffmpeg
// command line and compared with what ffmpeg decodes of it: every picture at the same times, and
// all the sound on one unbroken time line.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "ferrule/ferrule.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

const QString kNoise =
    "anoisesrc=color=pink:amplitude=0.5:seed=7:sample_rate=%1:duration=%2,"
    "lowpass=f=3000";

QStringList Lavfi(const QString& source) {
    return {"-f", "lavfi", "-i", source};
}

QStringList Pictures(const QString& size, double seconds) {
    return Lavfi(QString("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds));
}

QStringList Noise(int rate, double seconds) {
    return Lavfi(kNoise.arg(rate).arg(seconds));
}

// Steps of ffmpeg arguments; the last makes the fixture. "%1" in a step stands for the folder of
// the steps' own files, and every step but the last writes the file it names last.
struct Recipe {
    const char* name;
    std::vector<QStringList> steps;
};

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"cinepak.mkv",
         {Pictures("320x240", 2) << "-c:v"
                                 << "cinepak"}},
        {"vp9.avi",
         {Pictures("320x240", 2) + Noise(44100, 2) << "-c:v"
                                                   << "libvpx-vp9"
                                                   << "-deadline"
                                                   << "realtime"
                                                   << "-cpu-used"
                                                   << "8"
                                                   << "-c:a"
                                                   << "libmp3lame"}},
        {"mjpeg-mp2.mov",
         {Pictures("320x240", 2) + Noise(48000, 2) << "-c:v"
                                                   << "mjpeg"
                                                   << "-c:a"
                                                   << "mp2"
                                                   << "-ac"
                                                   << "2"}},
        // Sound that starts 1.5 s after the pictures: GStreamer's MPEG audio parser answers the
        // gap before it with caps of layer 1, and a layer 1 decoder refused the layer 2 data.
        {"late-mp2.mov",
         {Pictures("320x240", 3) + QStringList{"-itsoffset", "1.5"} + Noise(48000, 1.5) << "-c:v"
                                                                                        << "mjpeg"
                                                                                        << "-c:a"
                                                                                        << "mp2"
                                                                                        << "-ac"
                                                                                        << "2"}},
        // 17 pictures of 640 x 480, then 33 of 320 x 240, in one QuickTime file.
        {"sizes.mov",
         {Pictures("640x480", 0.68) << "-c:v"
                                    << "mjpeg"
                                    << "-f"
                                    << "mjpeg"
                                    << "%1/big.mjpeg",
          Pictures("320x240", 1.32) << "-c:v"
                                    << "mjpeg"
                                    << "-f"
                                    << "mjpeg"
                                    << "%1/small.mjpeg",
          QStringList{"-f", "mjpeg", "-framerate", "25", "-i",
                      "concat:%1/big.mjpeg|%1/small.mjpeg"} +
                  Noise(44100, 2)
              << "-c:v"
              << "copy"
              << "-c:a"
              << "pcm_s16be"
              << "-shortest"}},
        // Each channel its own tone, so a channel in the wrong place shows.
        {"surround.mp4",
         {Pictures("320x240", 2) +
              Lavfi("aevalsrc=0.3*sin(2*PI*310*t)|0.3*sin(2*PI*530*t)|0.3*sin(2*PI*770*t)|"
                    "0.3*sin(2*PI*90*t)|0.3*sin(2*PI*1130*t)|0.3*sin(2*PI*1370*t):"
                    "sample_rate=48000:duration=2:channel_layout=5.1")
          << "-c:v"
          << "libx264"
          << "-preset"
          << "ultrafast"
          << "-c:a"
          << "aac"
          << "-b:a"
          << "384k"}},
        // The same starting after the pictures: the gap before it used to set the sound up as
        // stereo (an MP4 entry says two channels whatever the stream), and 5.1 came garbled.
        {"surround-late.mp4",
         {Pictures("320x240", 2) + QStringList{"-itsoffset", "0.5"} +
              Lavfi("aevalsrc=0.3*sin(2*PI*310*t)|0.3*sin(2*PI*530*t)|0.3*sin(2*PI*770*t)|"
                    "0.3*sin(2*PI*90*t)|0.3*sin(2*PI*1130*t)|0.3*sin(2*PI*1370*t):"
                    "sample_rate=48000:duration=1.5:channel_layout=5.1")
          << "-c:v"
          << "libx264"
          << "-preset"
          << "ultrafast"
          << "-c:a"
          << "aac"
          << "-b:a"
          << "384k"}},
        {"wmv2.asf",
         {Pictures("320x240", 2) + Noise(44100, 2) << "-c:v"
                                                   << "wmv2"
                                                   << "-b:v"
                                                   << "800k"
                                                   << "-c:a"
                                                   << "wmav2"
                                                   << "-ac"
                                                   << "2"}},
        {"adpcm.wav",
         {Noise(22050, 3.3) << "-c:a"
                            << "adpcm_ms"}},
        // AAC stamped by a wandering clock, as phones write it: the stamps stray up to 29 ms from
        // the samples.
        {"wandering.mp4",
         {Pictures("320x240", 4) + Noise(44100, 4) << "-c:v"
                                                   << "libx264"
                                                   << "-preset"
                                                   << "ultrafast"
                                                   << "-c:a"
                                                   << "aac"
                                                   << "%1/even.mp4",
          QStringList{"-i", "%1/even.mp4", "-c", "copy", "-bsf:a",
                      "setts=ts=PTS+1300*sin(N*0.3)"}}},
        // Pictures no installed GStreamer decoder reads, with sound and without.
        {"utvideo.avi",
         {Pictures("320x240", 1) + Noise(44100, 1) << "-c:v"
                                                   << "utvideo"
                                                   << "-c:a"
                                                   << "pcm_s16le"}},
        {"utvideo-only.avi",
         {Pictures("320x240", 1) << "-c:v"
                                 << "utvideo"}},
    };
    return recipes;
}

QString FixtureFolder() {
    const QString folder = QStringLiteral(REELCAST_FIXTURE_DIR) + "/whole";
    QDir().mkpath(folder);
    return folder;
}

// The path of a fixture, made on first use under a private name and renamed, as the shared ones.
QString WholeFixture(const QString& name) {
    const QString path = FixtureFolder() + u'/' + name;
    if (QFileInfo::exists(path))
        return path;
    const Recipe* recipe = nullptr;
    for (const Recipe& r : Recipes())
        if (name == r.name)
            recipe = &r;
    if (!recipe) {
        ADD_FAILURE() << "no recipe for " << name.toStdString();
        return path;
    }
    TempDir work;
    const QString temp = FixtureFolder() + u'/' + QUuid::createUuid().toString(QUuid::Id128) + "." +
                         QFileInfo(name).suffix();
    for (size_t i = 0; i < recipe->steps.size(); ++i) {
        QStringList arguments;
        for (const QString& a : recipe->steps[i])
            arguments << QString(a).replace("%1", work.Path().chopped(1));
        if (i + 1 == recipe->steps.size())
            arguments << "-y" << temp;
        if (!RunFfmpeg(arguments)) {
            QFile::remove(temp);
            ADD_FAILURE() << "ffmpeg could not make " << name.toStdString();
            return path;
        }
    }
    QFile::rename(temp, path);
    QFile::remove(temp);
    return path;
}

// What one run of a handle delivered, with the pictures kept at a few times.
struct Delivery {
    std::mutex mutex;
    std::vector<double> wantedTimes;
    std::vector<QByteArray> kept;
    std::vector<int> keptIndex;
    std::vector<double> keptStart;
    int frames = 0;
    int width = 0, height = 0, channels = 0, rate = 0;
    double lastPictureStart = -1;
    QByteArray sound;
    double soundStart = -1, soundEnd = -1;
    int breaks =
        0;  // blocks that did not start where the last one ended, or did not fill their time
    int stopped = 0;

    static uint8_t OnVideo(void* c, double start, double, uint8_t* data, int32_t length) {
        auto* d = static_cast<Delivery*>(c);
        std::lock_guard lock(d->mutex);
        const qsizetype size = static_cast<qsizetype>(d->width) * d->height * 3 / 2;
        // The first picture at or after each time, as ffmpeg picks them.
        for (size_t i = 0; i < d->wantedTimes.size(); ++i)
            if (d->kept[i].isEmpty() && start >= d->wantedTimes[i] - 1e-6 && length >= size) {
                d->kept[i] = QByteArray(reinterpret_cast<const char*>(data), size);
                d->keptIndex[i] = d->frames;
                d->keptStart[i] = start;
            }
        d->lastPictureStart = start;
        ++d->frames;
        return 1;
    }
    static uint8_t OnAudio(void* c, double start, double stop, uint8_t* data, int32_t length) {
        auto* d = static_cast<Delivery*>(c);
        std::lock_guard lock(d->mutex);
        const int frameBytes = 2 * std::max(1, d->channels);
        const double seconds = static_cast<double>(length / frameBytes) / d->rate;
        if (d->soundStart < 0)
            d->soundStart = start;
        else if (std::abs(start - d->soundEnd) > 1e-6)
            ++d->breaks;
        if (std::abs(stop - start - seconds) > 1e-6)
            ++d->breaks;
        d->soundEnd = stop;
        d->sound.append(reinterpret_cast<const char*>(data), length);
        return 1;
    }
    static void OnStarted(void* c, const GraphMediaInfo* info) {
        auto* d = static_cast<Delivery*>(c);
        d->width = info->width;
        d->height = info->height;
        d->channels = info->channels;
        d->rate = info->sample_rate;
    }
    static void OnStopped(void* c) { ++static_cast<Delivery*>(c)->stopped; }
};

struct Handle {
    uint32_t id = DS_CreateFerruleHandle();
    ~Handle() { DS_FreeFerruleHandle(id); }
};

DecoderParameters Params(Delivery& d, const QByteArray& path) {
    DecoderParameters p{};
    p.purpose = 1;
    p.open_now = 1;
    p.file_name = path.constData();
    p.deliver_video = p.deliver_audio = 1;
    p.free_run = 1;
    p.video_formats[0] = 5;  // I420
    p.video_format_count = 1;
    p.on_started = Delivery::OnStarted;
    p.on_video_sample = Delivery::OnVideo;
    p.on_audio_sample = Delivery::OnAudio;
    p.on_stopped = Delivery::OnStopped;
    p.context = &d;
    return p;
}

// The time of every picture ffprobe decodes, from the start of the file, in order.
std::vector<double> PictureTimes(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "frame=best_effort_timestamp_time:format=start_time", "-of", "json", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const double start = root["format"].toObject()["start_time"].toString().toDouble();
    std::vector<double> times;
    for (const QJsonValue v : root["frames"].toArray())
        times.push_back(v.toObject()["best_effort_timestamp_time"].toString().toDouble() - start);
    return times;
}

// The sound ffmpeg decodes of a file, as 16-bit samples at the given rate and channels.
std::vector<int16_t> FfmpegSound(const QString& path, int rate, int channels) {
    QByteArray pcm;
    if (!RunFfmpeg({"-i", path, "-map", "0:a:0", "-ar", QString::number(rate), "-ac",
                    QString::number(channels), "-f", "s16le", "-"},
                   &pcm))
        return {};
    std::vector<int16_t> samples(static_cast<size_t>(pcm.size() / 2));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels,
                   int channel, long long from, long long count, long long lag) {
    double ab = 0, aa = 0, bb = 0;
    for (long long i = from; i < from + count; ++i) {
        const long long j = i - lag;
        if (i < 0 || j < 0 || (i + 1) * channels > static_cast<long long>(a.size()) ||
            (j + 1) * channels > static_cast<long long>(b.size()))
            continue;
        const double x = a[i * channels + channel], y = b[j * channels + channel];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Samples by which a lies behind b, the nearest to none among the best, searched within limit.
long long Lag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels,
              long long from, long long count, long long limit) {
    long long best = 0;
    double bestValue = -2;
    auto tryLag = [&](long long lag) {
        const double v = Correlation(a, b, channels, 0, from, count, lag);
        if (v > bestValue + 1e-9) {
            bestValue = v;
            best = lag;
        }
    };
    for (long long step = 0; step <= limit; step += 4) {
        tryLag(step);
        tryLag(-step);
    }
    const long long coarse = best;
    for (long long lag = coarse - 4; lag <= coarse + 4; ++lag)
        tryLag(lag);
    return best;
}

class WholeStreamsTest : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(WholeStreamsTest, EveryPictureAndAllTheSoundComeOut) {
    const QString path = WholeFixture(GetParam());
    const QByteArray file = path.toUtf8();
    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    const bool hasVideo = probe.First("video") != nullptr;
    const bool hasAudio = probe.First("audio") != nullptr;

    Delivery d;
    const std::vector<double> times = {0.3, 0.9, 1.7};  // inside pictures, not at their edges
    d.wantedTimes = times;
    d.kept.resize(times.size());
    d.keptIndex.resize(times.size(), -1);
    d.keptStart.resize(times.size(), -1);
    Handle h;
    const DecoderParameters p = Params(d, file);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    std::lock_guard lock(d.mutex);

    DSDeliveryReport report{};
    ASSERT_EQ(DS_GetDeliveryReport(h.id, &report), 1);
    EXPECT_EQ(report.run_end, DSRunFinished);
    EXPECT_EQ(report.shortfall, DSShortNone);
    EXPECT_EQ(report.file_video, hasVideo);
    EXPECT_EQ(report.file_audio, hasAudio);

    if (hasVideo) {
        EXPECT_EQ(d.frames, CountVideoFrames(path));
        EXPECT_EQ(report.pictures, d.frames);
        // ffmpeg's pictures, every one as decoded, at the size ours come in; the kept ones of
        // both, one a second, as files ffmpeg compares.
        const qsizetype size = static_cast<qsizetype>(d.width) * d.height * 3 / 2;
        QByteArray all;
        ASSERT_TRUE(RunFfmpeg({"-i", path, "-map", "0:v:0", "-vsync", "passthrough", "-vf",
                               QString("scale=%1:%2").arg(d.width).arg(d.height), "-f", "rawvideo",
                               "-pix_fmt", "yuv420p", "-"},
                              &all));
        const std::vector<double> theirTimes = PictureTimes(path);
        ASSERT_EQ(static_cast<qsizetype>(theirTimes.size()), all.size() / size);
        QByteArray ours, theirs;
        for (size_t i = 0; i < times.size(); ++i) {
            ASSERT_FALSE(d.kept[i].isEmpty()) << "no picture at " << times[i];
            const int k = d.keptIndex[i];
            ASSERT_LT(static_cast<size_t>(k), theirTimes.size());
            EXPECT_NEAR(d.keptStart[i], theirTimes[k], 0.002) << "picture " << k;
            ours += d.kept[i];
            theirs += all.mid(k * size, size);
        }
        TempDir dir;
        const QString kept = dir.File("ours.mkv"), reference = dir.File("theirs.mkv");
        for (const auto& [raw, file] : {std::pair{ours, kept}, std::pair{theirs, reference}})
            ASSERT_TRUE(RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                   QString("%1x%2").arg(d.width).arg(d.height), "-framerate", "1",
                                   "-i", dir.Write("raw.yuv", raw), "-c:v", "ffv1", "-y", file}));
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_GT(Ssim(reference, static_cast<double>(i), kept, static_cast<double>(i)), 0.95)
                << "at " << times[i];
    }
    if (hasAudio) {
        ASSERT_GT(d.rate, 0);
        EXPECT_EQ(d.rate, probe.First("audio")->sampleRate);
        EXPECT_EQ(d.channels, probe.First("audio")->channels);
        EXPECT_EQ(d.breaks, 0);
        const int frameBytes = 2 * d.channels;
        const auto delivered = static_cast<long long>(d.sound.size() / frameBytes);
        // As many samples as ffmpeg decodes, within a few milliseconds, and as the time they span.
        const long long source = CountAudioSamples(path);
        EXPECT_NEAR(d.soundEnd - d.soundStart, static_cast<double>(delivered) / d.rate, 1e-6);
        EXPECT_NEAR(report.sound + report.silence, static_cast<double>(delivered) / d.rate, 1e-6);
        std::vector<int16_t> ours(static_cast<size_t>(d.sound.size() / 2));
        std::memcpy(ours.data(), d.sound.constData(), ours.size() * 2);
        const std::vector<int16_t> theirs = FfmpegSound(path, d.rate, d.channels);
        ASSERT_FALSE(theirs.empty());
        // One constant lag at most, of a codec's start: GStreamer's WMA decoder keeps the
        // encoder's first frame of 2048 samples, which ffmpeg's drops twice over. Then the sound
        // as ffmpeg places it, in 20 ms windows, channel by channel: a jump anywhere would break
        // the windows after it.
        const long long lag = Lag(ours, theirs, d.channels, d.rate / 2, d.rate / 5, d.rate / 8);
        EXPECT_LE(std::llabs(lag), d.rate / 10);
        EXPECT_LE(std::abs(static_cast<double>(delivered - source)) / d.rate,
                  std::max(0.025, static_cast<double>(std::llabs(lag)) / d.rate));
        const long long window = d.rate / 50;
        const long long from = std::max(2 * window, lag + window);
        const long long to = std::min<long long>(delivered, source + lag) - 2 * window;
        for (int c = 0; c < d.channels; ++c)
            for (long long at = from; at + window <= to; at += window)
                ASSERT_GT(Correlation(ours, theirs, d.channels, c, at, window, lag), 0.9)
                    << "channel " << c << " at " << static_cast<double>(at) / d.rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WholeStreamsTest,
                         ::testing::Values("cinepak.mkv", "vp9.avi", "mjpeg-mp2.mov",
                                           "late-mp2.mov", "sizes.mov", "surround.mp4",
                                           "surround-late.mp4", "wmv2.asf", "adpcm.wav",
                                           "wandering.mp4"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(DeliveryReportTest, TellsOfPicturesNoDecoderReads) {
    const QByteArray withSound = WholeFixture("utvideo.avi").toUtf8();
    Delivery d;
    Handle h;
    const DecoderParameters p = Params(d, withSound);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    DSDeliveryReport report{};
    ASSERT_EQ(DS_GetDeliveryReport(h.id, &report), 1);
    EXPECT_EQ(report.file_video, 1);
    EXPECT_EQ(report.video_decoded, 0);
    EXPECT_EQ(report.audio_decoded, 1);
    EXPECT_EQ(report.run_end, DSRunNone);
    EXPECT_EQ(report.shortfall, DSShortPictures);  // known before any run
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    ASSERT_EQ(DS_GetDeliveryReport(h.id, &report), 1);
    EXPECT_EQ(report.run_end, DSRunFinished);
    EXPECT_EQ(report.shortfall, DSShortPictures);
    EXPECT_NEAR(report.sound, 1.0, 0.03);

    // With nothing else to read, the open fails and the report still says why.
    const QByteArray alone = WholeFixture("utvideo-only.avi").toUtf8();
    Delivery none;
    Handle other;
    const DecoderParameters q = Params(none, alone);
    EXPECT_EQ(DS_SetFerruleParameters(other.id, &q), 0);
    ASSERT_EQ(DS_GetDeliveryReport(other.id, &report), 1);
    EXPECT_EQ(report.file_video, 1);
    EXPECT_EQ(report.file_audio, 0);
    EXPECT_EQ(report.shortfall, DSShortPictures);
    EXPECT_EQ(DS_GetDeliveryReport(0, &report), 0);
}

TEST(DeliveryReportTest, ARangeOrAStopIsNoShortfall) {
    const QByteArray file = WholeFixture("mjpeg-mp2.mov").toUtf8();
    struct Case {
        double from, to;
        bool stop;  // stopped by the caller after the first pictures
        DSRunEnd end;
    };
    for (const Case& c : {Case{0.5, 1.5, false, DSRunFinished}, Case{-1, -1, true, DSRunStopped}}) {
        Delivery d;
        Handle h;
        DS_SetDecodeRange(h.id, c.from, c.to);
        DecoderParameters p = Params(d, file);
        p.free_run = c.stop ? 0 : 1;  // in real time, so the stop comes early
        ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
        ASSERT_EQ(DS_StartDecode(h.id), 1);
        if (c.stop) {
            ASSERT_TRUE(PumpUntil([&] {
                std::lock_guard lock(d.mutex);
                return d.frames >= 3;
            }));
            ASSERT_EQ(DS_Stop(h.id), 1);
        }
        ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
        DSDeliveryReport report{};
        ASSERT_EQ(DS_GetDeliveryReport(h.id, &report), 1);
        EXPECT_EQ(report.run_end, c.end) << c.from;
        EXPECT_EQ(report.shortfall, DSShortNone) << c.from;
        if (!c.stop) {
            // The range's 25 pictures and second of sound; the decoder may have read ahead of
            // the range's end before the run stopped, as much as the machine's load lets it.
            EXPECT_EQ(report.pictures, 25);
            EXPECT_GE(report.pictures_read, 25);
            EXPECT_NEAR(report.sound + report.silence, 1.0, 0.002);
            EXPECT_NEAR(report.sound_read, 1.0, 0.03);
        }
    }
}
