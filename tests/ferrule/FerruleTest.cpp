/*
 * Runs the DS_ functions on real media files and compares what reaches the callbacks with what
 * ffprobe or the fixtures say. Most tests fill a Delivery through the callbacks set by Params,
 * open the file with DS_SetFerruleParameters, start it, and pump the event loop until the stop
 * notice has been counted. The callbacks may run on other threads while the test waits, so shared
 * fields are either guarded by the mutex or atomic. A handle has to be opened before it can be
 * started, and it takes one file in its life.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Volume.h"
#include "ferrule/ferrule.h"
#include "support/EventLoop.h"
#include "support/Media.h"
#include "support/TempDir.h"

using namespace reelcast::test;
using namespace std::chrono_literals;

namespace {

// What one handle delivers.
struct Delivery {
    // Guards the fields that the sample callbacks change. Tests that look at them during a run
    // take this lock or call Frames(); after the stop notice they read them directly.
    std::mutex mutex;
    int frames = 0;
    // -1 means that no picture has come yet. It also lets a first picture at time 0 pass the order
    // check in OnVideo.
    double firstVideo = -1, lastVideo = -1;
    bool monotonic = true;
    // Starts at the largest value so that the first picture sets it, and ends as the length of the
    // shortest one.
    int32_t minLength = INT32_MAX;
    std::vector<uint8_t> first;
    long long audioBytes = 0;
    std::atomic<int> started{0}, stopped{0};
    GraphMediaInfo startInfo{};
    // The number of pictures to accept before refusing; negative means that none is refused.
    int refuseAfter = -1;

    static uint8_t OnVideo(void* c, double start, double, uint8_t* data, int32_t length) {
        auto* d = static_cast<Delivery*>(c);
        std::lock_guard lock(d->mutex);
        // Checked before anything is counted. With 10, the calls that find frames at 0 to 9 are
        // accepted, the eleventh returns 0, and frames stays at 10.
        if (d->refuseAfter >= 0 && d->frames >= d->refuseAfter)
            return 0;
        // The count doubles as the mark for the first picture, so setting frames back to 0 makes
        // the next one be recorded as first again. The bytes are copied, so the test does not need
        // the buffer after the callback returns.
        if (d->frames == 0) {
            d->firstVideo = start;
            d->first.assign(data, data + length);
        }
        // Equal times pass, and so does a step back of less than a microsecond, which leaves room
        // for rounding.
        if (start + 1e-6 < d->lastVideo)
            d->monotonic = false;
        d->lastVideo = start;
        d->minLength = std::min(d->minLength, length);
        ++d->frames;
        return 1;
    }
    static uint8_t OnAudio(void* c, double, double, uint8_t*, int32_t length) {
        auto* d = static_cast<Delivery*>(c);
        std::lock_guard lock(d->mutex);
        d->audioBytes += length;
        return 1;
    }
    static void OnStarted(void* c, const GraphMediaInfo* info) {
        auto* d = static_cast<Delivery*>(c);
        // The information is stored before the atomic count goes up, so whoever sees the count
        // also sees the information.
        d->startInfo = *info;
        ++d->started;
    }
    static void OnStopped(void* c) { ++static_cast<Delivery*>(c)->stopped; }
    // For use while a run is going on, when OnVideo may be changing the count on another thread.
    int Frames() {
        std::lock_guard lock(mutex);
        return frames;
    }
};

// The parameters hold only pointers to the path's bytes and to the Delivery, so the caller has to
// keep both in named variables that outlive their use. A free run is the default; false asks for
// real time.
DecoderParameters Params(Delivery& d, const QByteArray& path, int format, bool freeRun = true) {
    DecoderParameters p{};
    p.purpose = 1;
    p.open_now = 1;
    p.file_name = path.constData();
    p.deliver_video = p.deliver_audio = 1;
    p.free_run = freeRun;
    p.video_formats[0] = format;
    // A format of 0 asks for none: the list is then empty rather than holding a zero.
    p.video_format_count = format ? 1 : 0;
    p.on_started = Delivery::OnStarted;
    p.on_video_sample = Delivery::OnVideo;
    p.on_audio_sample = Delivery::OnAudio;
    p.on_stopped = Delivery::OnStopped;
    p.context = &d;
    return p;
}

// A handle freed at the end of the test.
struct Handle {
    // Declare it after the object its callbacks write to. Locals are destroyed in reverse order,
    // and freeing a running handle still reports a stop, which has to find that object alive.
    uint32_t id = DS_CreateFerruleHandle();
    ~Handle() { DS_FreeFerruleHandle(id); }
};

}  // namespace

class FerruleInfoTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FerruleInfoTest, MediaInformationMatchesFfprobe) {
    const QString path = Fixture(GetParam());
    const ProbeResult probe = Probe(path);
    GraphMediaInfo info;
    // The structure is not initialised, so what is compared below has to be filled in by this
    // call.
    ASSERT_EQ(DS_GetMediaInfo(path.toUtf8().constData(), &info), 1);
    EXPECT_EQ(info.ok, 1);
    EXPECT_EQ(info.duration_known, 1);
    EXPECT_NEAR(info.duration, probe.duration, 0.15);
    const ProbeStream* v = probe.First("video");
    // Compared with ffprobe in both directions: tone.mp3 must report no picture and silent.mkv no
    // sound, and only a stream that exists has its details checked.
    EXPECT_EQ(info.has_video, v != nullptr);
    if (v) {
        EXPECT_EQ(info.width, v->width);
        EXPECT_EQ(info.height, v->height);
        EXPECT_NEAR(info.frame_rate, 25, 0.01);
    }
    const ProbeStream* a = probe.First("audio");
    EXPECT_EQ(info.has_audio, a != nullptr);
    if (a) {
        EXPECT_EQ(info.sample_rate, a->sampleRate);
        EXPECT_EQ(info.channels, a->channels);
        // A fixed number rather than one taken from ffprobe: the sound is described as it is
        // delivered, in 16-bit samples, whatever the codec in the file.
        EXPECT_EQ(info.bits_per_sample, 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, FerruleInfoTest,
                         ::testing::Values("clip.avi", "clip.mp4", "clip.mkv", "clip.wmv",
                                           "clip.mpg", "tone.mp3", "silent.mkv"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so clip.avi becomes clip_avi.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

class FerruleFormatTest : public ::testing::TestWithParam<int> {};

TEST_P(FerruleFormatTest, DecodesEveryFrameAndSample) {
    const int format = GetParam();
    // Indexed by format number, with 0 as a filler since formats start at 1. For a 320 by 240
    // picture, format 1 needs 153600 bytes, format 3 needs 307200, and formats 4 and 5 need
    // 115200.
    const double bytesPerPixel[] = {0, 2, 3, 4, 1.5, 1.5};
    const QString path = Fixture("clip.mkv");
    const QByteArray file = path.toUtf8();
    Delivery d;
    Handle h;
    const DecoderParameters p = Params(d, file, format);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    GraphMediaInfo info;
    // The format is already settled once the file is open, before decoding starts.
    ASSERT_EQ(DS_GetMediaInfoFromHandle(h.id, &info), 1);
    EXPECT_EQ(info.pixel_format, format);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    // Read straight after the call with no pumping in between, so the start notice has to be given
    // before DS_StartDecode returns.
    EXPECT_EQ(d.started, 1);
    EXPECT_EQ(d.startInfo.width, 320);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    PumpUntil([] { return false; }, 100);  // a second stop notice would come now
    EXPECT_EQ(d.stopped, 1);
    EXPECT_EQ(DS_GetState(h.id), 2);
    EXPECT_EQ(d.frames, CountVideoFrames(path));
    EXPECT_TRUE(d.monotonic);
    EXPECT_NEAR(d.firstVideo, 0, 0.05);
    // A lower bound and not an equality, so rows padded to a wider stride are accepted.
    EXPECT_GE(d.minLength, static_cast<int32_t>(320 * 240 * bytesPerPixel[format]));
    // Four bytes make one sample: 16 bits for each of two channels. The count may differ from the
    // file's by two percent.
    const long long samples = d.audioBytes / 4;
    const long long expected = CountAudioSamples(path);
    EXPECT_NEAR(static_cast<double>(samples), static_cast<double>(expected), 0.02 * expected);
}

INSTANTIATE_TEST_SUITE_P(PixelFormats, FerruleFormatTest, ::testing::Values(1, 2, 3, 4, 5));

// The fixture is white above and black below, so the first bytes in memory tell which way up the
// picture is.
TEST(FerruleTest, RgbIsDeliveredBottomUp) {
    for (int format : {2, 3}) {
        const QByteArray file = Fixture("tophalf.avi").toUtf8();
        Delivery d;
        Handle h;
        const DecoderParameters p = Params(d, file, format);
        ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
        ASSERT_EQ(DS_StartDecode(h.id), 1);
        ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
        ASSERT_FALSE(d.first.empty());
        // The picture is 64 pixels wide and 48 rows high. Row 47, the last, starts at byte 9024
        // with 3 bytes a pixel and at 12032 with 4. One byte of a row is enough, as black and
        // white are the same in each colour channel; the bounds 30 and 225 allow for coding loss.
        const int stride = format == 2 ? 64 * 3 : 64 * 4;
        EXPECT_LT(d.first[0], 30) << format;             // first row: the bottom, black
        EXPECT_GT(d.first[stride * 47], 225) << format;  // last row: the top, white
    }
}

// At 25 pictures a second the two seconds asked for hold 50. Starting from a key frame up to one
// second earlier adds at most 25, hence the bounds of 50 and 75. The end is exclusive: the last
// picture is due at 3.96.
TEST(FerruleTest, RangeDeliversFromTheKeyFrameBeforeItsStartToItsEnd) {
    const QByteArray file = Fixture("long.avi").toUtf8();
    Delivery d;
    Handle h;
    EXPECT_EQ(DS_SetDecodeRange(h.id, 2.0, 4.0), 0);  // nothing open yet; kept for the open
    const DecoderParameters p = Params(d, file, 5);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    EXPECT_LE(d.firstVideo, 2.0 + 1e-6);
    EXPECT_GE(d.firstVideo, 1.0);
    EXPECT_LT(d.lastVideo, 4.0);
    EXPECT_GT(d.lastVideo, 3.9);
    EXPECT_GE(d.frames, 50);
    EXPECT_LE(d.frames, 75);
}

TEST(FerruleTest, PauseResumeStopAndRewind) {
    const QByteArray file = Fixture("long.avi").toUtf8();
    Delivery d;
    Handle h;
    // Without the real-time pace the file could run through before the test gets to pause it.
    const DecoderParameters p = Params(d, file, 5, false);  // real time
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    EXPECT_EQ(DS_GetState(h.id), 2);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    EXPECT_EQ(DS_GetState(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.Frames() >= 5; }));
    ASSERT_EQ(DS_Pause(h.id), 1);
    EXPECT_EQ(DS_GetState(h.id), 3);
    // Pictures already on their way when the pause was asked for may still arrive; the count is
    // taken once they have settled.
    PumpUntil([] { return false; }, 100);
    const int paused = d.Frames();
    // 300 ms would bring seven more pictures at 25 a second, so an unchanged count means that the
    // run really stands still.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(d.Frames(), paused);
    double position = -1;
    EXPECT_EQ(DS_GetCurrentPosition(h.id, &position), 1);
    // Five pictures, for example, put the position near 0.2 seconds; the tolerance covers those in
    // flight.
    EXPECT_NEAR(position, paused / 25.0, 0.3);
    ASSERT_EQ(DS_StartDecode(h.id), 1);  // resumes: no second start notice
    EXPECT_EQ(d.started, 1);
    EXPECT_EQ(DS_GetState(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.Frames() >= paused + 5; }));
    // The stop notice is counted before the call returns, as the next line checks it with no
    // pumping.
    ASSERT_EQ(DS_Stop(h.id), 1);
    EXPECT_EQ(d.stopped, 1);
    EXPECT_EQ(DS_GetState(h.id), 2);
    EXPECT_EQ(DS_Stop(h.id), 1);  // already stopped: no second notice
    EXPECT_EQ(d.stopped, 1);

    // A new run starts again from the start.
    {
        // Only the count is reset, which makes OnVideo record a new first picture. lastVideo keeps
        // the time of the earlier run, so the monotonic flag turns false here and says nothing
        // about the second run.
        std::lock_guard lock(d.mutex);
        d.frames = 0;
    }
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    EXPECT_EQ(d.started, 2);
    ASSERT_TRUE(PumpUntil([&] { return d.Frames() >= 1; }));
    EXPECT_NEAR(d.firstVideo, 0, 0.05);
}

TEST(FerruleTest, SeeksToTheKeyFrameBeforeThePosition) {
    const QByteArray file = Fixture("long.avi").toUtf8();
    Delivery d;
    Handle h;
    const DecoderParameters p = Params(d, file, 5, false);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.Frames() >= 2; }));
    // The file has a key frame at least once a second, so a seek to 7.0 may land as early as 6.0
    // but no earlier.
    ASSERT_EQ(DS_SetCurrentPosition(h.id, 7.0), 1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Pictures keep arriving while the condition is evaluated, so the time has to be read
            // under the lock.
            std::lock_guard lock(d.mutex);
            return d.lastVideo >= 6.0;
        },
        10000));
    {
        std::lock_guard lock(d.mutex);
        EXPECT_GE(d.lastVideo, 6.0);
        EXPECT_LT(d.lastVideo, 8.0);
    }
    double position = 0;
    EXPECT_EQ(DS_GetCurrentPosition(h.id, &position), 1);
    EXPECT_GE(position, 6.0);
}

TEST(FerruleTest, ARefusingCallbackEndsTheRun) {
    const QByteArray file = Fixture("long.avi").toUtf8();
    Delivery d;
    // Set before the run starts, because OnVideo reads it from the first picture on.
    d.refuseAfter = 10;
    Handle h;
    const DecoderParameters p = Params(d, file, 5);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    // The eleventh picture was refused, so the count stands at 10, and a run ended this way still
    // gives exactly one stop notice.
    EXPECT_EQ(d.frames, 10);
    EXPECT_EQ(d.stopped, 1);
    EXPECT_EQ(DS_GetState(h.id), 2);
}

TEST(FerruleTest, AudioOnlyFilesPlayAndTakeTheirPositionFromTheSound) {
    const QByteArray file = Fixture("tone.mp3").toUtf8();
    Delivery d;
    Handle h;
    // A picture format is asked for although the file has no pictures; opening must still succeed
    // and the format reported is 0.
    const DecoderParameters p = Params(d, file, 5);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    GraphMediaInfo info;
    DS_GetMediaInfoFromHandle(h.id, &info);
    EXPECT_EQ(info.has_video, 0);
    EXPECT_EQ(info.pixel_format, 0);
    ASSERT_EQ(DS_StartDecode(h.id), 1);
    ASSERT_TRUE(PumpUntil([&] { return d.stopped > 0; }));
    EXPECT_EQ(d.frames, 0);
    // Bytes divided by 4 for each stereo sample and by 44100 samples a second give the length:
    // three seconds are 529200 bytes.
    EXPECT_NEAR(d.audioBytes / 4.0 / 44100, 3.0, 0.1);
    double position = 0;
    EXPECT_EQ(DS_GetCurrentPosition(h.id, &position), 1);
    // With no pictures to go by, the position comes from the sound, and it stays at the end after
    // the run is over.
    EXPECT_NEAR(position, 3.0, 0.1);
    EXPECT_EQ(DS_SetVolume(h.id, 50), 1);
}

TEST(FerruleTest, VolumeCurve) {
    // In hundredths of a decibel. Even full volume sits slightly below zero, at -0.7 dB, and 0
    // percent is -70 dB rather than complete silence.
    const std::pair<int, int> cases[] = {{100, -70}, {50, -700}, {1, -6684}, {0, -7000}};
    for (const auto& [percent, hundredths] : cases)
        EXPECT_EQ(ferrule::VolumeHundredthsOfDb(percent), hundredths) << percent;
    // -70 dB as an amplitude factor is 10 to the power of -70/20, about 0.000316.
    EXPECT_NEAR(ferrule::VolumeFactor(0), 0.000316, 0.00001);
    const QByteArray file = Fixture("silent.mkv").toUtf8();
    Delivery d;
    Handle h;
    const DecoderParameters p = Params(d, file, 5);
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    EXPECT_EQ(DS_SetVolume(h.id, 50), 0);  // no sound to set
}

TEST(FerruleTest, BadInputFailsCleanly) {
    TempDir dir;
    // The first 200 bytes of this file make the truncated case: it begins like a real MP4 but has
    // no media to decode.
    const QByteArray good = TempDir::Read(Fixture("clip.mp4"));
    const QByteArray paths[] = {
        dir.File("missing.avi").toUtf8(),
        dir.Write("garbage.avi", QByteArray(40000, '\x33')).toUtf8(),
        dir.Write("truncated.mp4", good.left(200)).toUtf8(),
        dir.Write("empty.mkv", "").toUtf8(),
    };
    for (const QByteArray& path : paths) {
        GraphMediaInfo info;
        // A value the call would not leave by itself, so the 0 checked afterwards shows that a
        // failed call writes the structure too.
        info.ok = 7;
        EXPECT_EQ(DS_GetMediaInfo(path.constData(), &info), 0) << path.constData();
        EXPECT_EQ(info.ok, 0);
        Delivery d;
        Handle h;
        const DecoderParameters p = Params(d, path, 5);
        EXPECT_EQ(DS_SetFerruleParameters(h.id, &p), 0) << path.constData();
        // A handle whose open failed cannot be started, and its state remains 2, the same as for
        // one that has stopped.
        EXPECT_EQ(DS_StartDecode(h.id), 0);
        EXPECT_EQ(DS_GetState(h.id), 2);
    }
    GraphMediaInfo info;
    EXPECT_EQ(DS_GetMediaInfo(nullptr, &info), 0);
}

TEST(FerruleTest, HandlesAndCallOrder) {
    // 0 is never a valid handle, as the check on h.id below also asks. Unknown handles give 0 from
    // the calls and the stopped state from DS_GetState.
    EXPECT_EQ(DS_FreeFerruleHandle(0), 0);
    EXPECT_EQ(DS_FreeFerruleHandle(123456), 0);
    EXPECT_EQ(DS_StartDecode(123456), 0);
    EXPECT_EQ(DS_GetState(123456), 2);
    Handle h;
    ASSERT_NE(h.id, 0u);
    EXPECT_EQ(DS_GetState(h.id), 2);  // never opened
    EXPECT_EQ(DS_StartDecode(h.id), 0);
    EXPECT_EQ(DS_Pause(h.id), 0);
    EXPECT_EQ(DS_Stop(h.id), 0);
    double position;
    EXPECT_EQ(DS_GetCurrentPosition(h.id, &position), 0);

    const QByteArray file = Fixture("clip.avi").toUtf8();
    Delivery d;
    DecoderParameters p = Params(d, file, 5);
    // With open_now at 0 the call returns 0 although nothing went wrong, so 0 does not always mean
    // failure. The same handle can still be opened afterwards.
    p.open_now = 0;
    EXPECT_EQ(DS_SetFerruleParameters(h.id, &p), 0);  // stored, not opened
    p.open_now = 1;
    ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
    EXPECT_EQ(DS_SetFerruleParameters(h.id, &p), 0);  // one file in a handle's life

    // Freeing a running handle stops it, which is reported.
    Delivery running;
    Handle other;
    const QByteArray longFile = Fixture("long.avi").toUtf8();
    const DecoderParameters q = Params(running, longFile, 5, false);
    ASSERT_EQ(DS_SetFerruleParameters(other.id, &q), 1);
    ASSERT_EQ(DS_StartDecode(other.id), 1);
    // The stop is reported before the call returns, so running has to be alive at this point.
    EXPECT_EQ(DS_FreeFerruleHandle(other.id), 1);
    EXPECT_EQ(running.stopped, 1);
    // The handle is already freed. With 0 the destructor's call merely returns 0, as the first
    // line of this test shows, and does not free the old number again.
    other.id = 0;
}

// Pictures and sound come on two threads at once: a callback that waits (for its encoder, say)
// holds only its own stream up, and the other goes on meanwhile, so neither runs far ahead once
// the waiting one is let go.
TEST(FerruleTest, AWaitingCallbackDoesNotHoldTheOtherStreamUp) {
    // One structure serves both rounds: videoWaits says which stream holds on, and the other one
    // has to wake it. The wait happens once in a run, as waited stays true from then on.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable changed;
        bool videoWaits = true;
        int frames = 0, audioCalls = 0;
        long long audioBytes = 0;
        bool waited = false, otherWentOn = false;
        // A call of the waiting stream, once the run is well under way (before, both sinks are
        // still to preroll), holds on until the other stream has delivered more, or for long.
        void Wait(std::unique_lock<std::mutex>& lock) {
            waited = true;
            const int frames0 = frames;
            const long long bytes0 = audioBytes;
            // Waiting releases the mutex, without which the other callback could not get in to add
            // to its count. The condition is measured from the counts at entry, so what was
            // delivered earlier does not help. After 20 seconds the wait gives up and otherWentOn
            // is false.
            otherWentOn = changed.wait_for(lock, 20s, [&] {
                return videoWaits ? audioBytes > bytes0 + 44100 : frames > frames0 + 10;
            });
        }
        static uint8_t OnVideo(void* c, double, double, uint8_t*, int32_t) {
            auto* w = static_cast<Waiting*>(c);
            std::unique_lock lock(w->mutex);
            ++w->frames;
            // Notified on each call, whichever stream is waiting; the waiter checks its own
            // condition and goes back to sleep if it is not yet met.
            w->changed.notify_all();
            if (w->videoWaits && !w->waited && w->frames > 20)
                w->Wait(lock);
            return 1;
        }
        static uint8_t OnAudio(void* c, double, double, uint8_t*, int32_t length) {
            auto* w = static_cast<Waiting*>(c);
            std::unique_lock lock(w->mutex);
            w->audioBytes += length;
            // Counted apart from the bytes, because the wait starts at the 21st call, however much
            // sound each call brings.
            ++w->audioCalls;
            w->changed.notify_all();
            if (!w->videoWaits && !w->waited && w->audioCalls > 20)
                w->Wait(lock);
            return 1;
        }
    };
    const QByteArray file = Fixture("long.avi").toUtf8();
    for (const bool videoWaits : {true, false}) {
        SCOPED_TRACE(videoWaits ? "pictures wait" : "sound waits");
        Waiting w;
        w.videoWaits = videoWaits;
        // Only there because Params needs one. The context is replaced below, and the start and
        // stop callbacks are cleared because they would take the Waiting object for a Delivery.
        Delivery unused;
        DecoderParameters p = Params(unused, file, 5);
        p.on_started = nullptr;
        p.on_stopped = nullptr;
        p.on_video_sample = Waiting::OnVideo;
        p.on_audio_sample = Waiting::OnAudio;
        p.context = &w;
        Handle h;
        ASSERT_EQ(DS_SetFerruleParameters(h.id, &p), 1);
        ASSERT_EQ(DS_StartDecode(h.id), 1);
        // There is no stop notice to count here, so the state is polled. The limit is well above
        // the 20 seconds of the wait, so a stream that was held up shows as otherWentOn being
        // false and not as a timeout.
        ASSERT_TRUE(PumpUntil([&] { return DS_GetState(h.id) == DSStateStopped; }, 60000));
        std::lock_guard lock(w.mutex);
        EXPECT_TRUE(w.waited);
        EXPECT_TRUE(w.otherWentOn);
    }
}
