/*
 * Drives the decoder library through its table of C functions and compares what it delivers with
 * what ffprobe and ffmpeg say about the same files. A Delivery receives the callbacks and sums
 * them up. The usual order is create, Open with the parameters, choose the audio stream, Prepare,
 * perhaps set a range or position, Start, and wait for the end notice. The decoder keeps a pointer
 * to the Delivery, so tests declare the Delivery first and it is destroyed last.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "QuillonTestUtil.h"
#include "support/Media.h"
#include "support/QtPrint.h"
#include "support/TempDir.h"

using namespace reelcast::test;
using namespace std::chrono_literals;

namespace {

// Collects what one decoder delivers.
struct Delivery {
    // The callbacks fill the fields under this lock. Frames and WaitFinished take it too, so they
    // can be called while deliveries are still coming in.
    std::mutex mutex;
    std::condition_variable done;
    CodecMediaInfo info{};
    int infoCalls = 0;
    int frames = 0;
    // A negative time means that nothing has arrived yet. It also lets a first picture at 0 pass
    // the order check, which compares it with lastVideo.
    double firstVideo = -1, lastVideo = -1;
    bool videoMonotonic = true;
    long long audioBytes = 0;
    double firstAudio = -1, lastAudioStop = -1;
    bool audioContiguous = true;
    int finished = 0;
    // Negative never refuses. With 10, ten pictures are counted and the eleventh is answered with
    // false and not counted.
    int refuseAfter = -1;  // frames to accept before answering false
    std::vector<uint8_t> firstLuma;
    int width = 0, height = 0, format = 0;

    static bool OnInfo(void* c, const CodecMediaInfo* info) {
        auto* r = static_cast<Delivery*>(c);
        std::lock_guard lock(r->mutex);
        // Copied whole, so that a test can read it after the callback has returned.
        r->info = *info;
        ++r->infoCalls;
        return true;
    }
    static bool OnVideo(void* c, double start, double stop, Picture* p) {
        auto* r = static_cast<Delivery*>(c);
        std::lock_guard lock(r->mutex);
        if (r->refuseAfter >= 0 && r->frames >= r->refuseAfter)
            return false;
        // Size, format and brightness are taken from the first picture only; the later ones are
        // just counted and checked for order.
        if (r->frames == 0) {
            r->firstVideo = start;
            r->width = p->width;
            r->height = p->height;
            r->format = p->format;
            if (p->format == PixelFormatIYUV)
                r->firstLuma.assign(p->data, p->data + Stride4(p->width) * p->height);
        }
        // Two pictures may share a start time, but none may start before the one ahead of it or
        // last no time at all.
        if (start < r->lastVideo || stop <= start)
            r->videoMonotonic = false;
        r->lastVideo = start;
        ++r->frames;
        return true;
    }
    static bool OnAudio(void* c, double start, double stop, uint8_t* data, int32_t length) {
        auto* r = static_cast<Delivery*>(c);
        std::lock_guard lock(r->mutex);
        if (!data || length <= 0 || stop <= start)
            r->audioContiguous = false;
        if (r->firstAudio < 0)
            r->firstAudio = start;
        // Allows 50 ms of gap or overlap between blocks: after one that ends at 1.00, the next may
        // start between 0.95 and 1.05. The first block has nothing to be compared with.
        if (r->lastAudioStop >= 0 && std::abs(start - r->lastAudioStop) > 0.05)
            r->audioContiguous = false;
        r->lastAudioStop = stop;
        r->audioBytes += length;
        return true;
    }
    static void OnFinished(void* c) {
        auto* r = static_cast<Delivery*>(c);
        std::lock_guard lock(r->mutex);
        // Counted instead of merely noted, so that a second end notice can be detected.
        ++r->finished;
        r->done.notify_all();
    }
    bool WaitFinished(std::chrono::seconds timeout = 60s) {
        std::unique_lock lock(mutex);
        // The condition is checked before waiting, so a run that has already ended is not missed.
        // False means that the time ran out.
        return done.wait_for(lock, timeout, [this] { return finished > 0; });
    }
    int Frames() {
        std::lock_guard lock(mutex);
        return frames;
    }
};

// Frees the decoder through the library's own function, also when a failed ASSERT leaves the test
// early.
struct DecoderFree {
    void operator()(CodecDecoder* d) const { quillon_free_decoder(d); }
};
using DecoderPtr = std::unique_ptr<CodecDecoder, DecoderFree>;

CodecOpenParams ParamsFor(Delivery& run, int format = PixelFormatIYUV, bool audio = true) {
    // Whatever is not set below stays zero, video_wanted among it. Callers of version 1 get their
    // pictures regardless of that field, which is why these tests receive any.
    CodecOpenParams p{};
    p.version = 1;
    p.audio_wanted = audio;
    p.pixel_format = format;
    p.on_media_info = Delivery::OnInfo;
    p.on_video = Delivery::OnVideo;
    p.on_audio = Delivery::OnAudio;
    p.on_finished = Delivery::OnFinished;
    p.context = &run;
    return p;
}

// Opens and prepares a decoder for path; null (with a test failure) when that fails.
DecoderPtr OpenDecoder(const QString& path, Delivery& run, int format = PixelFormatIYUV,
                       int audioStream = 0) {
    // The path is handed over as UTF-8 bytes in a temporary that is gone after this line, so the
    // library has to keep a copy of its own.
    DecoderPtr d(quillon_create_decoder(path.toUtf8().constData()));
    // These parameters are gone once the function returns, while the callbacks come later, so Open
    // has to take over what it needs from them.
    const CodecOpenParams params = ParamsFor(run, format);
    EXPECT_EQ(d->ops->Open(d.get(), &params), 0) << path.toStdString();
    // Choosing a stream answers 1 for success, unlike Open and Prepare, where 0 is success.
    EXPECT_EQ(d->ops->SetAudioStream(d.get(), audioStream), 1);
    EXPECT_EQ(d->ops->Prepare(d.get()), 0) << path.toStdString();
    return d;
}

const char* ExpectedCodecName(const QString& probed) {
    // The text lives in one shared buffer that the next call overwrites, so a result has to be
    // used at once. The library's own name for AAC is "mpeg4aac"; other names are compared as
    // ffprobe gives them.
    static QByteArray name;
    name = (probed == "aac" ? QString("mpeg4aac") : probed).toUtf8();
    return name.constData();
}

}  // namespace

class DecoderFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DecoderFixtureTest, MediaInformationMatchesFfprobe) {
    const QString path = Fixture(GetParam());
    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    Delivery run;
    DecoderPtr d(quillon_create_decoder(path.toUtf8().constData()));
    const CodecOpenParams params = ParamsFor(run);
    ASSERT_EQ(d->ops->Open(d.get(), &params), 0);
    CodecMediaInfo info;
    ASSERT_EQ(d->ops->GetInfo(d.get(), &info), 0);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.pixel_format, PixelFormatIYUV);
    EXPECT_EQ(info.duration_known, 1);
    EXPECT_NEAR(info.duration, probe.duration, 0.05);
    // Each kind of stream is counted separately, so the library's first video entry is compared
    // with ffprobe's first video stream even when a sound stream comes before it. Other kinds of
    // stream are passed over.
    int videos = 0, audios = 0;
    for (const ProbeStream& s : probe.streams) {
        if (s.type == "video") {
            const CodecVideoEntry& e = info.video[videos++];
            EXPECT_STREQ(e.codec, ExpectedCodecName(s.codec));
            EXPECT_EQ(e.width, s.width);
            EXPECT_EQ(e.height, s.height);
            EXPECT_NEAR(e.frame_rate, 25, 0.01);
        } else if (s.type == "audio") {
            const CodecAudioEntry& e = info.audio[audios++];
            EXPECT_STREQ(e.codec, ExpectedCodecName(s.codec));
            EXPECT_EQ(e.sample_rate, s.sampleRate);
            EXPECT_EQ(e.channels, s.channels);
        }
    }
    EXPECT_EQ(info.video_count, videos);
    EXPECT_EQ(info.has_video, videos > 0);
    EXPECT_EQ(info.audio_count, audios);
    EXPECT_EQ(info.has_audio, audios > 0);
}

TEST_P(DecoderFixtureTest, DecodesEveryFrameAndSampleFfmpegDoes) {
    const QString path = Fixture(GetParam());
    Delivery run;
    DecoderPtr d = OpenDecoder(path, run);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(run.WaitFinished());
    std::this_thread::sleep_for(50ms);  // a second end notice would arrive now
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.infoCalls, 1);
    EXPECT_EQ(d->ops->GetState(d.get()), CodecStateStopped);

    const ProbeResult probe = Probe(path);
    if (probe.First("video")) {
        EXPECT_EQ(run.frames, CountVideoFrames(path));
        EXPECT_TRUE(run.videoMonotonic);
        EXPECT_NEAR(run.firstVideo, 0, 0.05);
        EXPECT_EQ(run.width, probe.First("video")->width);
        EXPECT_EQ(run.format, PixelFormatIYUV);
        // The first picture is the one ffmpeg decodes.
        int w = 0, h = 0;
        const QByteArray luma = LumaFrame(path, 0, &w, &h);
        // The sizes must agree before the loop below indexes into both pictures.
        ASSERT_EQ(static_cast<int>(run.firstLuma.size()), Stride4(w) * h);
        // Adds up the difference of every pixel. Rows are Stride4(w) bytes apart in the decoder's
        // picture but w bytes apart in ffmpeg's, and the cast keeps bright pixels from being read
        // as negative.
        double error = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                error += std::abs(run.firstLuma[y * Stride4(w) + x] -
                                  static_cast<uint8_t>(luma[y * w + x]));
        // On average a pixel may be off by less than 2 steps out of 255, which leaves room for
        // rounding between decoders.
        EXPECT_LT(error / (w * h), 2.0);
    } else {
        EXPECT_EQ(run.frames, 0);
    }
    if (const ProbeStream* a = probe.First("audio")) {
        const long long expected = CountAudioSamples(path);
        // A sample takes 2 bytes for each channel, so 176400 bytes of stereo are 44100 samples.
        const long long samples = run.audioBytes / (2 * a->channels);
        // One percent plus 1200 samples may be missing or extra: for three seconds at 44.1 kHz,
        // 132300 samples, that is 2523.
        EXPECT_NEAR(static_cast<double>(samples), static_cast<double>(expected),
                    0.01 * expected + 1200);
        EXPECT_TRUE(run.audioContiguous);
    } else {
        EXPECT_EQ(run.audioBytes, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, DecoderFixtureTest,
                         ::testing::Values("clip.avi", "clip.mp4", "clip.mkv", "clip.wmv",
                                           "clip.flv", "clip.mpg", "clip.rm", "tone.mp3",
                                           "silent.mkv", "twoaudio.mkv"),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in the name
                             // of a case, so clip.avi becomes clip_avi.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(DecoderTest, RangeDeliversOnlyThatPart) {
    Delivery run;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), run);
    // The range is set after Prepare and before Start, the order the range tests here share.
    d->ops->SetRange(d.get(), 2.0, 4.0);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(run.frames, CountVideoFrames(Fixture("long.avi"), 2.0, 4.0));
    // Just over the 0.04 seconds a picture lasts at 25 a second, so the first one may be off by
    // one picture at most.
    EXPECT_NEAR(run.firstVideo, 2.0, 0.041);
    EXPECT_LT(run.lastVideo, 4.0);
    EXPECT_NEAR(run.firstAudio, 2.0, 0.03);
    // Four bytes make one sample of 16-bit stereo, so two seconds at 44100 Hz come to 352800
    // bytes.
    EXPECT_NEAR(run.audioBytes / 4.0 / 44100.0, 2.0, 0.03);
    EXPECT_NEAR(run.lastAudioStop, 4.0, 0.03);
}

TEST(DecoderTest, OpenEndedRangesReachTheEdges) {
    Delivery tail;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), tail);
    // A negative end leaves the range open, so everything from second 8 is delivered; below, a
    // negative start does the same at the other side.
    d->ops->SetRange(d.get(), 8.0, -1);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(tail.WaitFinished());
    EXPECT_EQ(tail.frames, CountVideoFrames(Fixture("long.avi"), 8.0, -1));

    Delivery head;
    DecoderPtr e = OpenDecoder(Fixture("long.avi"), head);
    e->ops->SetRange(e.get(), -1, 1.0);
    ASSERT_EQ(e->ops->Start(e.get()), 0);
    ASSERT_TRUE(head.WaitFinished());
    EXPECT_EQ(head.frames, CountVideoFrames(Fixture("long.avi"), -1, 1.0));
}

TEST(DecoderTest, RangesFarPastTheEndCountSoundWithoutWrapping) {
    // 50000 seconds of 44.1 kHz sound is more samples than a 32-bit count holds.
    Delivery late;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), late);
    // 50000 times 44100 is 2,205,000,000, above the 2,147,483,647 a signed 32-bit number can
    // reach. A count that wrapped could turn negative and let sound through that lies before the
    // range.
    d->ops->SetRange(d.get(), 50000, -1);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(late.WaitFinished());
    EXPECT_EQ(late.frames, 0);
    EXPECT_EQ(late.audioBytes, 0);

    Delivery whole;
    DecoderPtr e = OpenDecoder(Fixture("long.avi"), whole);
    e->ops->SetRange(e.get(), 1.0, 50000);
    ASSERT_EQ(e->ops->Start(e.get()), 0);
    ASSERT_TRUE(whole.WaitFinished());
    EXPECT_EQ(whole.frames, CountVideoFrames(Fixture("long.avi"), 1.0, -1));
    // Everything but the first second, which is 44100 samples, is expected.
    EXPECT_NEAR(whole.audioBytes / 4.0, CountAudioSamples(Fixture("long.avi")) - 44100, 1200);
}

TEST(DecoderTest, RefusingCallbackStopsDeliveryAndStillEnds) {
    Delivery run;
    run.refuseAfter = 10;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), run);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(run.WaitFinished());
    // Leaves time for a second end notice, which the check for exactly one would then catch.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(run.frames, 10);
    EXPECT_EQ(run.finished, 1);
    // The limit is two seconds of 16-bit stereo, while ten pictures at 25 a second cover 0.4
    // seconds. Sound may run somewhat ahead of the pictures, but not to the end of the file.
    EXPECT_LT(run.audioBytes, 44100 * 4 * 2);  // delivery stopped long before the end
}

TEST(DecoderTest, ChoosesTheSecondAudioStream) {
    Delivery run;
    DecoderPtr d = OpenDecoder(Fixture("twoaudio.mkv"), run, PixelFormatIYUV, 1);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(run.WaitFinished());
    // The second stream is mono at 22050 Hz: 3 seconds are 66150 samples of 2 bytes.
    EXPECT_NEAR(run.audioBytes / 2.0, 3 * 22050, 0.01 * 3 * 22050 + 1200);
    // Streams are counted from 0, so 2 is one past the last. A refused choice answers 0.
    EXPECT_EQ(d->ops->SetAudioStream(d.get(), 2), 0);  // only two
    EXPECT_EQ(d->ops->SetVideoStream(d.get(), -1), 0);
}

TEST(DecoderTest, DeliversEveryPixelFormat) {
    for (int format : {PixelFormatYUY2, PixelFormatRGB24, PixelFormatRGB32, PixelFormatYV12}) {
        // A fresh decoder and Delivery for each format, since the format is fixed when the decoder
        // is opened.
        Delivery run;
        DecoderPtr d = OpenDecoder(Fixture("clip.avi"), run, format);
        ASSERT_EQ(d->ops->Start(d.get()), 0);
        ASSERT_TRUE(run.WaitFinished());
        EXPECT_EQ(run.frames, CountVideoFrames(Fixture("clip.avi"))) << format;
        EXPECT_EQ(run.format, format);
    }
}

TEST(DecoderTest, PauseResumeAndStop) {
    Delivery run;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), run);
    EXPECT_NE(d->ops->Pause(d.get()), 0);  // nothing to pause
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    // Waits until decoding is really under way, so that the pause falls into the middle of a run.
    while (run.Frames() < 5)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(d->ops->Pause(d.get()), 0);
    EXPECT_EQ(d->ops->GetState(d.get()), CodecStatePaused);
    std::this_thread::sleep_for(50ms);  // a frame in flight may still land
    // Counted only after the grace time, so any picture that arrives in the next 200 ms means that
    // the pause doesn't hold.
    const int paused = run.Frames();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(run.Frames(), paused);
    // A pause is not an end, so no end notice may have come.
    EXPECT_EQ(run.finished, 0);
    double position = -1;
    EXPECT_EQ(d->ops->GetPosition(d.get(), &position), 1);
    // While paused, the position is the start time of the last picture delivered.
    EXPECT_NEAR(position, run.lastVideo, 1e-9);

    ASSERT_EQ(d->ops->Start(d.get()), 0);  // starting a paused decoder resumes it
    EXPECT_EQ(d->ops->GetState(d.get()), CodecStateDecoding);
    // Twenty more pictures prove that decoding went on. The second condition ends the wait if the
    // file runs out first.
    while (run.Frames() < paused + 20 && run.finished == 0)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(d->ops->Stop(d.get()), 0);
    EXPECT_EQ(run.finished, 1);  // by the time Stop returns
    EXPECT_EQ(d->ops->GetState(d.get()), CodecStateStopped);
    // Fewer than 250 pictures shows that Stop cut the run short.
    EXPECT_LT(run.frames, 250);
    // Stopping a stopped decoder succeeds and sends no second end notice.
    EXPECT_EQ(d->ops->Stop(d.get()), 0);
    EXPECT_EQ(run.finished, 1);
}

TEST(DecoderTest, PreviewPlaysInRealTimeAndSeeks) {
    Delivery run;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), run);
    // A volume of 40 is accepted and 101 refused; here 0 means success.
    EXPECT_EQ(d->ops->SetVolume(d.get(), 40), 0);
    EXPECT_NE(d->ops->SetVolume(d.get(), 101), 0);
    d->ops->SetRange(d.get(), 0, 1.0);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(d->ops->Preview(d.get(), 0), 0);
    EXPECT_EQ(d->ops->GetState(d.get()), CodecStatePreviewing);
    EXPECT_EQ(d->ops->Preview(d.get(), 0), 0);  // already previewing
    // The sound library, which the library loads only when sound is to be played, is there.
    void* sound = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking
    // doesn't load it by itself. The handle counts as one more use, which dlclose gives back.
    EXPECT_NE(sound, nullptr);
    if (sound)
        dlclose(sound);
    ASSERT_TRUE(run.WaitFinished());
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Plain decoding would be through one second of film far sooner. The limit is a little below
    // 1.0 because the last picture is delivered before its own time has passed.
    EXPECT_GE(took, 0.9);
    EXPECT_EQ(run.frames, CountVideoFrames(Fixture("long.avi"), 0, 1.0));

    Delivery seek;
    DecoderPtr e = OpenDecoder(Fixture("long.avi"), seek);
    ASSERT_EQ(e->ops->Preview(e.get(), 0), 0);
    // Two pictures show that the preview is playing, so the jump below is a seek within a run and
    // not a starting position.
    while (seek.Frames() < 2)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(e->ops->SetPosition(e.get(), 7.0), 1);
    std::this_thread::sleep_for(300ms);
    double position = 0;
    ASSERT_EQ(e->ops->GetPosition(e.get(), &position), 1);
    // 300 ms of playing in real time should lead to about 7.3. The upper limit would catch a
    // decoder that runs ahead without keeping time.
    EXPECT_GE(position, 7.0);
    EXPECT_LT(position, 8.0);
    EXPECT_EQ(e->ops->Stop(e.get()), 0);
    EXPECT_EQ(seek.finished, 1);
}

TEST(DecoderTest, PositionSetWhileStoppedIsWhereTheNextRunStarts) {
    Delivery run;
    DecoderPtr d = OpenDecoder(Fixture("long.avi"), run);
    ASSERT_EQ(d->ops->SetPosition(d.get(), 9.0), 1);
    ASSERT_EQ(d->ops->Start(d.get()), 0);
    ASSERT_TRUE(run.WaitFinished());
    // Without a range, the run goes from the position that was set to the end of the file.
    EXPECT_EQ(run.frames, CountVideoFrames(Fixture("long.avi"), 9.0, -1));
}

TEST(DecoderTest, BadFilesFailCleanly) {
    TempDir dir;
    const QByteArray good = TempDir::Read(Fixture("clip.mp4"));
    // Four ways to be unusable: no file, no bytes, bytes that form no container, and the first 64
    // bytes of a good file.
    const std::pair<const char*, QString> cases[] = {
        {"missing", dir.File("missing.mp4")},
        {"empty", dir.Write("empty.mp4", "")},
        {"garbage", dir.Write("garbage.avi", QByteArray(50000, '\x5a'))},
        {"header only", dir.Write("head.mp4", good.left(64))},
    };
    for (const auto& [why, path] : cases) {
        Delivery run;
        DecoderPtr d(quillon_create_decoder(path.toUtf8().constData()));
        // Creating a decoder succeeds even for a missing file; the failure shows only once it is
        // opened.
        ASSERT_NE(d, nullptr);
        const CodecOpenParams params = ParamsFor(run);
        const uint8_t opened = d->ops->Open(d.get(), &params);
        // Not initialised on purpose of the check below: GetInfo has to clear valid even when it
        // has nothing to report.
        CodecMediaInfo info;
        d->ops->GetInfo(d.get(), &info);
        EXPECT_TRUE(opened != 0 || info.valid == 0) << why;
        EXPECT_EQ(info.valid, 0) << why;
        // Start must refuse instead of beginning a run, and leaves the decoder stopped, so no end
        // notice is waited for here.
        EXPECT_NE(d->ops->Start(d.get()), 0) << why;
        EXPECT_EQ(d->ops->GetState(d.get()), CodecStateStopped) << why;
    }
}

TEST(DecoderTest, TruncatedAndDamagedFilesDecodeWhatTheyHold) {
    TempDir dir;
    QByteArray bytes = TempDir::Read(Fixture("long.avi"));
    // Written before the damage is done, because the bytes are changed in place below.
    const QString truncated = dir.Write("truncated.avi", bytes.left(bytes.size() / 2));
    // Damage a stretch in the middle of the data.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 4000; i += 7)
        bytes[i] = '\xff';
    const QString damaged = dir.Write("damaged.avi", bytes);
    for (const QString& path : {truncated, damaged}) {
        Delivery run;
        // Both files must still open and prepare: the first half of the file and the damaged copy
        // keep the header at the front.
        DecoderPtr d = OpenDecoder(path, run);
        ASSERT_EQ(d->ops->Start(d.get()), 0);
        ASSERT_TRUE(run.WaitFinished()) << path.toStdString();
        // Half a file or a damaged stretch must still give a good number of pictures, and the run
        // has to end normally.
        EXPECT_GT(run.frames, 50) << path.toStdString();
        EXPECT_EQ(run.finished, 1);
    }
}

// Pictures that are not wanted are read for how far they reach instead of being decoded, as long
// as there is sound to decode; older callers and files without sound still get every picture.
TEST(DecoderTest, UnwantedPicturesArePassedByAndMeasured) {
    TempDir dir;
    const QString shortSound = dir.File("shortsound.avi");
    // Three seconds of pictures, 75 at 25 a second, but only one second of mono sound, so the end
    // of the pictures can be told from the end of the sound.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v",
                           "mpeg4", "-c:a", "pcm_s16le", shortSound}));
    struct Case {
        const char* name;
        QString path;
        uint8_t version;
        int frames;           // pictures delivered
        double passedEnd;     // -1: none passed by
        double soundSeconds;  // delivered
        double from = -1, to = -1;
    } cases[] = {
        {"passed by", shortSound, 2, 0, 3.0, 1.0},
        // Reading goes on to the end for sound that never reaches the range's end; the pictures
        // count only as far as the range.
        {"passed by in a range", shortSound, 2, 0, 2.0, 0.5, 0.5, 2.0},
        {"an older caller", shortSound, 1, 75, -1, 1.0},
        {"no sound", Fixture("silent.mkv"), 2, CountVideoFrames(Fixture("silent.mkv")), -1, 0},
    };
    // In the row with a range from 0.5 to 2.0, the sound ends at 1.0, so half a second of it is
    // delivered. The pictures reach 3.0 in the file, but their end is reported as 2.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Delivery run;
        DecoderPtr d(quillon_create_decoder(c.path.toUtf8().constData()));
        CodecOpenParams params = ParamsFor(run);
        // The version decides whether the next field is heeded: with 1 all 75 pictures arrive
        // although none are wanted.
        params.version = c.version;
        params.video_wanted = 0;
        ASSERT_EQ(d->ops->Open(d.get(), &params), 0);
        ASSERT_EQ(d->ops->Prepare(d.get()), 0);
        // Rows without a range pass -1 twice, which leaves both ends open.
        d->ops->SetRange(d.get(), c.from, c.to);
        ASSERT_EQ(d->ops->Start(d.get()), 0);
        ASSERT_TRUE(run.WaitFinished());
        EXPECT_EQ(run.frames, c.frames);
        // Bytes become seconds by dividing by 2 bytes a sample, the channels and the rate. A file
        // without sound may report no channels, so at least 1 is used.
        EXPECT_NEAR(run.audioBytes / 2.0 / std::max(1, run.info.audio[0].channels) / 44100.0,
                    c.soundSeconds, 0.03);
        double passed = -1;
        // The answer is zero when no pictures were passed by, which has to agree with the -1 in
        // the table.
        const bool known = d->ops->GetPassedVideoEnd(d.get(), &passed) != 0;
        EXPECT_EQ(known, c.passedEnd >= 0);
        if (known) {
            EXPECT_NEAR(passed, c.passedEnd, 0.05);
        }
    }
}

// The order of the fields: as the stream flags it, or where it flags none, as its first seconds
// show. Ending the run afterwards still starts at the beginning.
TEST(DecoderTest, FieldOrderIsFlaggedOrSeenInTheFirstSeconds) {
    struct Case {
        const char* fixture;
        uint8_t flagged, detected;
    };
    // Where the stream flags an order, both columns agree. Where it flags none, GetInfo says
    // unknown and only the look at the pictures gives an answer: top field first for combed.avi,
    // progressive for moving.avi.
    const Case cases[] = {
        {"interlaced.mpg", FieldOrderTopFirst, FieldOrderTopFirst},
        {"interlaced-bff.mpg", FieldOrderBottomFirst, FieldOrderBottomFirst},
        {"part.vob", FieldOrderProgressive, FieldOrderProgressive},
        {"clip.mpg", FieldOrderUnknown, FieldOrderProgressive},
        {"combed.avi", FieldOrderUnknown, FieldOrderTopFirst},
        {"moving.avi", FieldOrderUnknown, FieldOrderProgressive},
        {"clip.avi", FieldOrderUnknown, FieldOrderProgressive},
    };
    for (const Case& c : cases) {
        Delivery run;
        DecoderPtr d(quillon_create_decoder(Fixture(c.fixture).toUtf8().constData()));
        // Sound is switched off, as only the pictures matter here.
        const CodecOpenParams params = ParamsFor(run, PixelFormatIYUV, false);
        ASSERT_EQ(d->ops->Open(d.get(), &params), 0) << c.fixture;
        CodecMediaInfo info{};
        ASSERT_EQ(d->ops->GetInfo(d.get(), &info), 0) << c.fixture;
        EXPECT_EQ(info.video_look[0].field_order, c.flagged) << c.fixture;
        EXPECT_EQ(d->ops->DetectFieldOrder(d.get(), 0), c.detected) << c.fixture;
        // Asking about a second video stream is answered with unknown instead of the first one's
        // order.
        EXPECT_EQ(d->ops->DetectFieldOrder(d.get(), 1), FieldOrderUnknown) << c.fixture;
        ASSERT_EQ(d->ops->Prepare(d.get()), 0) << c.fixture;
        ASSERT_EQ(d->ops->Start(d.get()), 0) << c.fixture;
        ASSERT_TRUE(run.WaitFinished()) << c.fixture;
        // Detection has already read into the file. A full count and a first picture near 0 show
        // that it used up nothing of the run that follows.
        EXPECT_EQ(run.Frames(), CountVideoFrames(Fixture(c.fixture))) << c.fixture;
        EXPECT_NEAR(run.firstVideo, 0, 0.05) << c.fixture;
    }
}
