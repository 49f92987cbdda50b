/*
 * Drives the two encoder plug-ins through their binder classes, as a conversion would. The list
 * tests compare what two binders of one kind report. The output tests set a codec, an input
 * format, a destination and tags, begin, push synthetic pictures and sound through Feed, end, and
 * then probe the finished file. The remaining tests make calls that must be refused, first on
 * working plug-ins and then on libraries that are absent, incomplete or damaged. Each test makes
 * its own binders, and files are written to a temporary folder that belongs to the test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "quillon/quillon.h"
#include "support/Media.h"
#include "support/Synthetic.h"
#include "support/TempDir.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Sends a whole clip through one binder: first all the pictures, then all the sound. The callers
// pass small lambdas because the two binders' sample functions take different arguments. A failed
// ASSERT in here leaves Feed but not the test that called it.
template <typename Binder, typename VideoFn, typename AudioFn>
void Feed(Binder& b, double seconds, int width, int height, double fps, int rate, int channels,
          VideoFn video, AudioFn audio) {
    // Two seconds at 25 fps make 50 pictures; picture 10 runs from 0.40 to 0.44 seconds.
    const int frames = static_cast<int>(seconds * fps);
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> picture = IyuvFrame(width, height, i);
        ASSERT_TRUE(video(b, picture.data(), i / fps, (i + 1) / fps)) << i;
    }
    // Counted in samples per channel, not bytes. Two seconds at 22050 Hz are 44100 samples: 43
    // blocks of 1024 and a last one of 68, which is why n is the smaller of 1024 and what is left.
    const long long total = static_cast<long long>(seconds * rate);
    for (long long at = 0; at < total; at += 1024) {
        const int n = static_cast<int>(std::min<long long>(1024, total - at));
        const std::vector<int16_t> pcm = Tone(rate, channels, n, at);
        // Each sample is a 16-bit integer, so a full mono block is 1024 * 1 * 2 = 2048 bytes and a
        // stereo one 4096. The times come from the sample position rather than a running sum, so
        // rounding does not build up.
        ASSERT_TRUE(audio(b, reinterpret_cast<const uint8_t*>(pcm.data()), n * channels * 2,
                          static_cast<double>(at) / rate, static_cast<double>(at + n) / rate));
    }
}

// Flattens every list the plug-in offers into one, in a fixed order, so that a single comparison
// of two binders covers them all. The formats are asked for per audio codec, since each codec has
// its own count.
QStringList WmvLists(WM9EncoderDllWarper& w) {
    QStringList all;
    for (int i = 0; i < w.GetLanguageCount(); ++i)
        all << w.GetLanguageName(i);
    for (int c = 0; c < w.GetAudioCodecCount(); ++c) {
        all << w.GetAudioCodecName(c) << w.GetAudioCodecGUID(c);
        for (int f = 0; f < w.GetAudioFormatCount(c); ++f)
            all << w.GetAudioFormat(c, f);
    }
    for (int c = 0; c < w.GetVideoCodecCount(); ++c)
        all << w.GetVideoCodecName(c) << w.GetVideoCodecGUID(c)
            << QString::number(w.GetVideoIsVBR(c));
    for (int i = 0; i < w.GetUseSystemProfileCount(); ++i)
        all << w.GetUseSystemProfileName(i);
    return all;
}

}  // namespace

TEST(WindowsMediaPluginTest, ListsAreFilledAndStable) {
    // Both binders are alive at once, so the plug-in must give each a handle of its own while
    // offering both the same lists.
    WM9EncoderDllWarper a, b;
    ASSERT_TRUE(a.AllFound());
    EXPECT_NE(a.Handle(), b.Handle());
    EXPECT_GT(a.GetLanguageCount(), 0);
    EXPECT_GT(a.GetAudioCodecCount(), 0);
    EXPECT_GT(a.GetAudioFormatCount(0), 0);
    EXPECT_GT(a.GetVideoCodecCount(), 0);
    EXPECT_GT(a.GetUseSystemProfileCount(), 0);
    EXPECT_EQ(WmvLists(a), WmvLists(b));
    // Braces and capital hexadecimal digits are part of the expected form; the same GUID in small
    // letters would fail.
    const QRegularExpression guid(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_TRUE(guid.match(a.GetVideoCodecGUID(0)).hasMatch())
        << a.GetVideoCodecGUID(0).toStdString();
    // The first group is the four-character code read as a little-endian number: 57 4D 56 32 are
    // the letters W, M, V, 2.
    EXPECT_EQ(a.GetVideoCodecGUID(0), "{32564D57-0000-0010-8000-00AA00389B71}");  // WMV2
    EXPECT_EQ(a.GetAudioCodecGUID(0), "{00000161-0000-0010-8000-00AA00389B71}");  // WMA v2
    // An index past the end or below zero gives an empty string.
    EXPECT_TRUE(a.GetAudioFormat(0, 999).isEmpty());
    EXPECT_TRUE(a.GetLanguageName(-1).isEmpty());
}

TEST(WindowsMediaPluginTest, WritesAWmvFileThatFfprobeReads) {
    TempDir dir;
    const QString path = dir.File("out.wmv");
    WM9EncoderDllWarper w;
    ASSERT_TRUE(w.AllFound());
    EXPECT_TRUE(w.SetUseSMPTEStream(false));
    EXPECT_FALSE(w.SetUseSMPTEStream(true));  // no time-code stream here
    EXPECT_TRUE(w.SetLanguage(2));
    EXPECT_TRUE(w.SetAudioUseUncompressed(false));
    // The format chosen here differs on purpose from the 22050 Hz mono sound declared in
    // SetInputParms below, so the plug-in has to convert both rate and channels. The probe at the
    // end checks for 44100 Hz and two channels.
    ASSERT_TRUE(w.SetAudioCodecAndFormat(0, 2));  // 128 kbps, 44 kHz, stereo
    EXPECT_TRUE(w.SetAudioBufferWindow(3000));
    ASSERT_TRUE(w.SetVideoCodec(0));
    EXPECT_TRUE(w.SetVideoUseVBR(false));
    EXPECT_TRUE(w.SetVideoVBRMode(0));
    EXPECT_TRUE(w.SetVideoQuality(90));
    EXPECT_TRUE(w.SetVideoBitrate(600000));
    EXPECT_TRUE(w.SetVideoBufferWindow(3000));
    EXPECT_TRUE(w.SetVideoFPS(25));
    // At 25 fps, one second between key frames is 25 pictures, so the 50 pictures fed below should
    // hold two; CountKeyFrames checks this at the end.
    EXPECT_TRUE(w.SetVideoSecsKeyframe(1));
    EXPECT_TRUE(w.SetUseSystemProfile(false, 0));
    EXPECT_TRUE(w.SetVideoWidth(320));
    EXPECT_TRUE(w.SetVideoHeight(240));
    ASSERT_TRUE(w.SetInputParms(true, true, 320, 240, 25, PixelFormatIYUV, 22050, 1));
    ASSERT_TRUE(w.SetupDestinationFile(path));
    ASSERT_TRUE(w.SetVideoTag("Night Ferry", "A. Author", "(c) Rights", "a comment", ""));
    ASSERT_TRUE(w.BeginEncoding());
    // The lambdas drop the end time that Feed supplies, because this binder's sample functions
    // take a start time alone.
    Feed(
        w, 2.0, 320, 240, 25, 22050, 1,
        [](WM9EncoderDllWarper& b, const uint8_t* d, double s, double) {
            return b.EncodeVideoSample(d, s);
        },
        [](WM9EncoderDllWarper& b, const uint8_t* d, int n, double s, double) {
            return b.EncodeAudioSample(d, n, s);
        });
    // Asked before EndEncoding, so the size has to be reported while the encoding is still open.
    EXPECT_GT(w.GetOutputSize(), 10000u);
    ASSERT_TRUE(w.EndEncoding());

    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.format, "asf");
    EXPECT_NEAR(probe.duration, 2.0, 0.15);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, "wmv2");
    EXPECT_EQ(probe.First("video")->width, 320);
    EXPECT_EQ(probe.First("video")->height, 240);
    ASSERT_NE(probe.First("audio"), nullptr);
    EXPECT_EQ(probe.First("audio")->codec, "wmav2");
    EXPECT_EQ(probe.First("audio")->sampleRate, 44100);  // resampled to the chosen format
    EXPECT_EQ(probe.First("audio")->channels, 2);
    EXPECT_EQ(probe.Tag("title"), "Night Ferry");
    EXPECT_EQ(probe.Tag("artist"), "A. Author");
    EXPECT_EQ(probe.Tag("copyright"), "(c) Rights");
    EXPECT_EQ(probe.Tag("comment"), "a comment");
    EXPECT_EQ(CountKeyFrames(path), 2);  // one a second
}

TEST(WindowsMediaPluginTest, SystemProfilesAndVbrTakeEffect) {
    TempDir dir;
    const QString path = dir.File("profile.wmv");
    WM9EncoderDllWarper w;
    ASSERT_TRUE(w.SetVideoCodec(0));
    ASSERT_TRUE(w.SetVideoUseVBR(true));
    ASSERT_TRUE(w.SetVideoVBRMode(1));
    ASSERT_TRUE(w.SetVideoVBRQuality(90));
    // The profile must win over the input described on the next line: 320x240 at 25 fps with
    // stereo sound goes in, and 176x144 with mono sound is expected out. Of the 25 pictures fed
    // for one second, 15 should remain.
    ASSERT_TRUE(w.SetUseSystemProfile(true, 0));  // 176x144 at 15 fps
    ASSERT_TRUE(w.SetInputParms(true, true, 320, 240, 25, PixelFormatIYUV, 44100, 2));
    ASSERT_TRUE(w.SetupDestinationFile(path));
    ASSERT_TRUE(w.BeginEncoding());
    Feed(
        w, 1.0, 320, 240, 25, 44100, 2,
        [](WM9EncoderDllWarper& b, const uint8_t* d, double s, double) {
            return b.EncodeVideoSample(d, s);
        },
        [](WM9EncoderDllWarper& b, const uint8_t* d, int n, double s, double) {
            return b.EncodeAudioSample(d, n, s);
        });
    ASSERT_TRUE(w.EndEncoding());
    const ProbeResult probe = Probe(path);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->width, 176);
    EXPECT_EQ(probe.First("video")->height, 144);
    EXPECT_EQ(probe.First("audio")->channels, 1);
    EXPECT_EQ(CountVideoFrames(path), 15);
}

TEST(WindowsMediaPluginTest, RefusesWhatItCannotDo) {
    TempDir dir;
    WM9EncoderDllWarper w;
    EXPECT_FALSE(w.SetVideoWidth(0));
    EXPECT_FALSE(w.SetVideoFPS(-1));
    EXPECT_FALSE(w.SetVideoCodec(99));
    EXPECT_FALSE(w.SetAudioCodecAndFormat(0, -1));
    // Video alone, in RGB24; the input descriptions that are accepted in these tests use IYUV.
    EXPECT_FALSE(w.SetInputParms(true, false, 320, 240, 25, PixelFormatRGB24, 0, 0));
    EXPECT_FALSE(w.SetupDestinationFile(dir.File("missing/folder/x.wmv")));
    // The calls above were all refused, so there is no destination or input to begin with. Feeding
    // a sample or ending without a successful begin must then fail as well.
    EXPECT_FALSE(w.BeginEncoding());  // nothing set up
    EXPECT_FALSE(w.EncodeVideoSample(nullptr, 0));
    EXPECT_FALSE(w.EndEncoding());
    // Calls the exported functions directly, because a binder passes its own handle and could not
    // present an unknown one. Both must answer 0.
    EXPECT_EQ(WMV_GetLanguageCount(987654), 0);  // a forged handle
    EXPECT_EQ(WMV_FreeHandle(987654), 0);
}

TEST(RealMediaPluginTest, ListsAreFilledAndStable) {
    RealEncoderDllWarper a, b;
    ASSERT_TRUE(a.AllFound());
    ASSERT_GT(a.GetAvailableAudiencesCount(), 0);
    ASSERT_GT(a.GetAudioCodecCount(), 0);
    // Gathered over the whole list: the order of the codecs does not matter, but at least one name
    // of each kind must turn up.
    bool music = false, voice = false;
    for (int i = 0; i < a.GetAudioCodecCount(); ++i) {
        EXPECT_EQ(a.GetAudioCodecName(i), b.GetAudioCodecName(i));
        music |= a.GetAudioCodecName(i).contains("(music)");
        voice |= a.GetAudioCodecName(i).contains("(voice)");
    }
    EXPECT_TRUE(music && voice);
    for (int i = 0; i < a.GetAvailableAudiencesCount(); ++i)
        EXPECT_EQ(a.GetAvailableAudiencesName(i), b.GetAvailableAudiencesName(i));
    // CreateHandle replaces the binder's handle and must release the one before it. A live handle
    // reports more than zero audio codecs, as checked above, so a count of 0 shows that the old
    // one is no longer known.
    const int32_t before = a.Handle();
    EXPECT_TRUE(a.CreateHandle());
    EXPECT_NE(a.Handle(), before);
    EXPECT_EQ(Real_GetAudioCodecCount(before), 0);  // the old handle is gone
}

namespace {

// One row of settings and the video codec ffprobe should then report. The codec field is read just
// for manual rows; the audience row leaves it at 0.
struct RealCase {
    // Becomes the end of the test's name, so it must be unique among the rows and hold nothing but
    // letters, digits and underscores.
    const char* name;
    bool manual;
    int codec;  // manual record video codec
    int width, height;
    const char* probedVideo;
};

}  // namespace

class RealMediaOutputTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealMediaOutputTest, WritesAnRmFileThatFfprobeReads) {
    const RealCase& c = GetParam();
    TempDir dir;
    const QString path = dir.File("out.rm");
    RealEncoderDllWarper r;
    ASSERT_TRUE(r.SetInputParms(true, true, c.width, c.height, 25, PixelFormatIYUV, 44100, 2));
    ASSERT_TRUE(r.SetupDestinationFile(path));
    ASSERT_TRUE(r.SetupMediaProfile(0, 0));
    // Chooses which settings apply: the manual record when true, the audience list when false.
    // Each branch below fills in the one that goes with the mode.
    ASSERT_TRUE(r.SetParamsMode(c.manual));
    if (c.manual) {
        // The braces set every field to zero, so settings not named below reach the plug-in as 0
        // and not as stray memory.
        RathlinManualSettings m{};
        m.video_codec = c.codec;
        m.frame_rate = 25;
        m.bitrate = 800;
        m.max_bitrate = 800;
        m.avg_bitrate = 800;
        m.audio_codec = 2;  // 128 kbps stereo
        m.keyframe_interval = 25;
        m.complexity = 80;
        m.black_level_prefilter = 1;
        m.audio_limiter = 1;
        ASSERT_TRUE(r.SetManualSettingsParams(m));
    } else {
        ASSERT_TRUE(r.SetupAudiences({5}));
    }
    ASSERT_TRUE(r.SetUse2Pass(false));
    // Two-pass encoding is refused, and the refusal must not spoil the session: the same binder
    // goes on to encode the file.
    EXPECT_FALSE(r.SetUse2Pass(true));
    ASSERT_TRUE(r.SetupTag("Low Tide", "B. Author", "(c) B", "note", ""));
    ASSERT_TRUE(r.BeginEncoding());
    Feed(
        r, 2.0, c.width, c.height, 25, 44100, 2,
        [](RealEncoderDllWarper& b, const uint8_t* d, double s, double e) {
            return b.EncodeVideoSample(d, s, e);
        },
        [](RealEncoderDllWarper& b, const uint8_t* d, int n, double s, double e) {
            return b.EncodeAudioSample(d, n, s, e);
        });
    EXPECT_GT(r.GetOutputSize(), 10000u);
    ASSERT_TRUE(r.EndEncoding());

    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.format, "rm");
    EXPECT_NEAR(probe.duration, 2.0, 0.15);
    ASSERT_NE(probe.First("video"), nullptr);
    EXPECT_EQ(probe.First("video")->codec, c.probedVideo);
    EXPECT_EQ(probe.First("video")->width, c.width);
    EXPECT_EQ(probe.First("video")->height, c.height);
    ASSERT_NE(probe.First("audio"), nullptr);
    // Expected for every row, whether the sound was set by manual codec 2 or came with the
    // audience.
    EXPECT_EQ(probe.First("audio")->codec, "ac3");
    EXPECT_EQ(probe.First("audio")->channels, 2);
    EXPECT_EQ(probe.Tag("title"), "Low Tide");
    // Two seconds at 25 fps: no picture may be dropped or repeated.
    EXPECT_EQ(CountVideoFrames(path), 50);
}

// Video codec 0 should give rv10, while 1 and 2 should both give rv20. The sizes in all four rows
// are multiples of 16, which rv10 requires.
INSTANTIATE_TEST_SUITE_P(Settings, RealMediaOutputTest,
                         ::testing::Values(RealCase{"ManualRv20", true, 1, 320, 240, "rv20"},
                                           RealCase{"ManualRv10Large", true, 0, 640, 480, "rv10"},
                                           RealCase{"AdvancedRv20", true, 2, 352, 288, "rv20"},
                                           RealCase{"Audience", false, 0, 320, 240, "rv20"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealMediaPluginTest, RefusesWhatItCannotEncode) {
    TempDir dir;
    RealEncoderDllWarper r;
    EXPECT_FALSE(r.SetupMediaProfile(9, 0));
    EXPECT_FALSE(r.SetupAudiences({}));
    EXPECT_FALSE(r.SetupAudiences({99}));
    // Refused here too, in line with SetUse2Pass(true) being turned down.
    EXPECT_FALSE(r.StartDo2Pass());
    RathlinManualSettings bad{};
    bad.audio_codec = 99;
    EXPECT_FALSE(r.SetManualSettingsParams(bad));
    // RealVideo 1.0 takes only multiples of 16.
    ASSERT_TRUE(r.SetInputParms(true, false, 100, 100, 25, PixelFormatIYUV, 0, 0));
    // 100 is 6 * 16 + 4, so the size does not suit this codec. SetInputParms still accepts it, as
    // the codec is chosen later; BeginEncoding is where size and codec meet and where the refusal
    // is expected.
    ASSERT_TRUE(r.SetupDestinationFile(dir.File("bad.rm")));
    ASSERT_TRUE(r.SetParamsMode(true));
    RathlinManualSettings m{};
    m.video_codec = 0;
    m.bitrate = 300;
    ASSERT_TRUE(r.SetManualSettingsParams(m));
    EXPECT_FALSE(r.BeginEncoding());
    EXPECT_FALSE(r.EndEncoding());
}

TEST(PluginBindersTest, AMissingOrIncompleteLibraryRefusesEveryCall) {
    // Opening the library here keeps it loaded for the whole test. The loader shares one copy per
    // file, so the counter found below is the same one the binders' calls would raise.
    void* partial = dlopen(PARTIAL_PLUGIN, RTLD_NOW);
    ASSERT_NE(partial, nullptr);
    auto* calls = static_cast<int*>(dlsym(partial, "partial_plugin_calls"));
    ASSERT_NE(calls, nullptr);
    // The first name cannot be found at all; the second loads but lacks most functions. Both must
    // leave a binder that answers each call with false, 0 or an empty string.
    for (const char* library : {"libno-such-plugin.so", PARTIAL_PLUGIN}) {
        WM9EncoderDllWarper w(library);
        EXPECT_FALSE(w.AllFound()) << library;
        EXPECT_EQ(w.Handle(), 0);
        EXPECT_EQ(w.GetLanguageCount(), 0);
        EXPECT_TRUE(w.GetAudioCodecGUID(0).isEmpty());
        EXPECT_FALSE(w.SetupDestinationFile("/tmp/x.wmv"));
        EXPECT_FALSE(w.BeginEncoding());
        EXPECT_EQ(w.GetOutputSize(), 0u);

        RealEncoderDllWarper r(library);
        EXPECT_FALSE(r.AllFound()) << library;
        EXPECT_FALSE(r.CreateHandle());
        EXPECT_EQ(r.Handle(), 0);
        EXPECT_EQ(r.GetAudioCodecCount(), 0);
        EXPECT_FALSE(r.BeginEncoding());
        EXPECT_EQ(r.GetOutputSize(), 0u);
    }
    // The partial library does export WMV_Init and Real_CreateEncoderHandle, so a binder that
    // called functions before finding them all would have raised the counter.
    EXPECT_EQ(*calls, 0);
    dlclose(partial);
}

// A plug-in that cannot be used is refused before it is loaded, with its name and the reason;
// a cut-off library would otherwise bring the program down when its missing pages are touched.
TEST(PluginBindersTest, ADamagedOrForeignLibraryIsRefusedWithItsReason) {
    TempDir dir;
    const QByteArray real = TempDir::Read(QStringLiteral(REELCAST_PROGRAM_DIR "/libwexmoor.so"));
    // Makes sure that half the file still holds the complete 64-byte ELF header, so that cut.so
    // fails for its missing contents and header.so, at 40 bytes, for its header.
    ASSERT_GT(real.size(), 4096);
    QByteArray foreign = real;
    foreign[18] = static_cast<char>(183);  // e_machine: AArch64
    foreign[19] = 0;
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no file at all
        const char* reason;
    };
    // Each row pairs one kind of damage with words the message must contain. The foreign copy is
    // complete and differs from the real library just in its machine field.
    const Case cases[] = {
        {"missing.so", {}, "not installed"},
        {"text.so", "not a library at all\n", "not a shared library"},
        {"cut.so", real.left(real.size() / 2), "damaged"},
        {"header.so", real.left(40), "damaged"},
        {"foreign.so", foreign, "another kind of computer"},
    };
    for (const Case& c : cases) {
        const QString path = c.bytes.isEmpty() ? dir.File(c.name) : dir.Write(c.name, c.bytes);
        // Kept in a variable because constData points into it, and both binders below are given
        // that pointer.
        const QByteArray native = path.toUtf8();
        WM9EncoderDllWarper w(native.constData());
        EXPECT_FALSE(w.AllFound()) << c.name;
        EXPECT_EQ(w.LibraryName(), c.name);
        EXPECT_TRUE(w.Problem().contains(c.reason)) << c.name << ": " << w.Problem().toStdString();
        RealEncoderDllWarper r(native.constData());
        EXPECT_FALSE(r.AllFound()) << c.name;
        EXPECT_TRUE(r.Problem().contains(c.reason)) << c.name << ": " << r.Problem().toStdString();
    }
    // A library lacking functions is named by the first one missing.
    WM9EncoderDllWarper partial(PARTIAL_PLUGIN);
    // Checks the prefix and not a full name, so the test does not depend on the order in which the
    // binder looks its functions up.
    EXPECT_TRUE(partial.Problem().contains("lacks the function WMV_"))
        << partial.Problem().toStdString();
    // The real ones pass the same checks.
    WM9EncoderDllWarper wmv;
    // Made without a path, these two load the plug-ins the program itself would use, which shows
    // that the checks do not turn away good libraries.
    RealEncoderDllWarper rm;
    EXPECT_TRUE(wmv.AllFound() && wmv.Problem().isEmpty()) << wmv.Problem().toStdString();
    EXPECT_TRUE(rm.AllFound() && rm.Problem().isEmpty()) << rm.Problem().toStdString();
}
