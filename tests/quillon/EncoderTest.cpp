/*
 * Drives the encoder through its ops table, writes short synthetic clips into temporary folders,
 * and reads the results back with ffprobe and ffmpeg helpers to compare them with what was
 * requested. The usual path is to create an encoder, set format, streams and options, call Begin,
 * push pictures and 16-bit sound with their output times, and call End before the file is probed.
 * Configure covers the setup from a Case and Feed the pushing. Setters and ops calls report
 * success as 0, so tests of refusals look for any other value or for a particular code. Two
 * parameterised suites cover container and codec pairs and the cut into a second file; the
 * remaining tests take one behaviour at a time.
 */
#include <gtest/gtest.h>
#include <QFileInfo>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "QuillonTestUtil.h"
#include "support/HttpTestServer.h"
#include "support/Media.h"
#include "support/Synthetic.h"
#include "support/TempDir.h"

using namespace reelcast::test;

namespace {

// Lets unique_ptr release the encoder through the library's own free function, so it is also freed
// when a failed ASSERT leaves the test early. unique_ptr does not call it for a null pointer.
struct EncoderFree {
    void operator()(CodecEncoder* e) const { quillon_free_encoder(e); }
};
using EncoderPtr = std::unique_ptr<CodecEncoder, EncoderFree>;

// What to write, and what ffprobe must read back.
struct Case {
    // Used in failure messages and, with other characters replaced, as the name of the generated
    // test.
    const char* name;
    const char* format;
    const char* extension;
    // Null leaves the stream out: Configure then skips its setters, and the round trip neither
    // feeds nor checks it. The same goes for audioCodec.
    const char* videoCodec;
    const char* audioCodec;
    // The size of the output, not of the source; the source size is given to Configure separately.
    int width, height;
    // The output rate. The round trip also feeds its pictures at this rate, so it asks for no rate
    // conversion.
    double fps;
    // Output values. For 0 the round trip expects what it feeds, 44100 and 2.
    int rate, channels;
    const char* probedVideo;  // ffprobe's codec names
    const char* probedAudio;
};

// A moving picture: luma ramps that shift with the frame number.
PicturePtr MakePicture(int w, int h, int frame, int format = PixelFormatIYUV) {
    PicturePtr p(quillon_create_picture(w, h, PixelFormatIYUV));
    // The ramp stays within 16..215, inside limited range. At x 30, y 50, frame 10 it gives 16 +
    // (80 + 40) % 200 = 136. Each frame shifts it by 4, so the pattern repeats after 50 frames,
    // which is 2 s at 25 fps.
    FillIyuv(*p, [frame](int x, int y) { return 16 + (x + y + frame * 4) % 200; });
    // The pattern is drawn in IYUV only. Other formats are converted from it, so pictures with the
    // same frame number show the same thing in whatever format is asked for.
    if (format == PixelFormatIYUV)
        return p;
    PicturePtr other(quillon_create_picture(w, h, format));
    PixelConverter* c = quillon_create_pixel_converter();
    // Init fixes the size and both formats before the conversion. The converter is freed here and
    // the IYUV picture goes with p, so the caller owns just the returned picture.
    c->ops->Init(c, w, h, PixelFormatIYUV, format);
    c->ops->ConvertPicture(c, p.get(), other.get());
    quillon_free_pixel_converter(c);
    return other;
}

// Feeds seconds of pictures (sw x sh at fps) and tone (rate, channels) starting at output time t0.
void Feed(CodecEncoder* e, double t0, double seconds, int sw, int sh, double fps, int rate,
          int channels, bool video = true, bool audio = true) {
    // All pictures of the span go in before any of its sound, so the encoder has to cope with one
    // stream running ahead of the other by the whole length of the call.
    if (video) {
        // Rounded rather than cut off: 2 s at 29.97 fps is 59.94 and gives 60 pictures.
        const int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) {
            // The picture number starts from 0 in each call, whatever t0 is. The tests that cut
            // into a second file rely on this when they compare the first pictures of both files.
            PicturePtr p = MakePicture(sw, sh, i);
            // A failed ASSERT returns from Feed alone and the calling test runs on, so a later
            // check there may fail as a consequence of this one.
            ASSERT_EQ(e->ops->EncodeVideo(e, p.get(), t0 + i / fps), 0) << i;
        }
    }
    if (audio) {
        const int block = 1024;
        const long long total = std::llround(seconds * rate);
        // The last block may be short: 0.5 s at 44100 is 22050 samples, which makes 21 blocks of
        // 1024 and one of 546.
        for (long long at = 0; at < total; at += block) {
            const int n = static_cast<int>(std::min<long long>(block, total - at));
            const std::vector<int16_t> pcm = Tone(rate, channels, n, at);
            // The length is in bytes, two for each sample of each channel: a full stereo block is
            // 1024 * 2 * 2 = 4096. The time is that of the block's first sample, counted from t0.
            ASSERT_EQ(e->ops->EncodeAudio(e, reinterpret_cast<const uint8_t*>(pcm.data()),
                                          n * channels * 2, t0 + static_cast<double>(at) / rate),
                      0);
        }
    }
}

// Joins the output described by the case with a source of another size, rate or channel count.
// Begin is left to the caller, so options can still be set on the returned encoder. EXPECT is used
// because ASSERT cannot be used in a function that returns a value; after a failed setter the
// encoder is still returned and the test continues.
EncoderPtr Configure(const QString& path, const Case& c, int sw, int sh, int sourceRate,
                     int sourceChannels) {
    EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
    EXPECT_EQ(e->ops->SetFormat(e.get(), c.format), 0);
    if (c.videoCodec) {
        // After the pixel format come four crop values and then four pads, left, right, top and
        // bottom; all are 0 here.
        EXPECT_EQ(e->ops->SetVideo(e.get(), c.width, c.height, 800000, c.fps, sw, sh,
                                   PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0),
                  0);
        EXPECT_EQ(e->ops->SetVideoCodec(e.get(), c.videoCodec), 0) << c.videoCodec;
    }
    if (c.audioCodec) {
        EXPECT_EQ(e->ops->SetAudioCodec(e.get(), c.audioCodec), 0) << c.audioCodec;
        EXPECT_EQ(e->ops->SetAudio(e.get(), c.rate, c.channels, 128000, sourceRate, sourceChannels),
                  0);
    }
    return e;
}

}  // namespace

// Holds no state of its own: a case gets its folder and encoder inside the test body, so cases do
// not affect one another.
class EncoderRoundTripTest : public ::testing::TestWithParam<Case> {};

TEST_P(EncoderRoundTripTest, FfprobeReadsWhatWasAskedFor) {
    const Case& c = GetParam();
    // Declared before the encoder and therefore destroyed after it, so the folder object outlives
    // the encoder that has a file open in it.
    TempDir dir;
    const QString path = dir.File(QString("out.") + c.extension);
    // The source is the same for all cases, 320x240 with 44100 Hz stereo. Cases that ask for
    // 720x480 or 176x144, for 48000 Hz or for mono therefore also go through scaling, resampling
    // or mixing down.
    EncoderPtr e = Configure(path, c, 320, 240, 44100, 2);
    ASSERT_EQ(e->ops->Begin(e.get()), 0) << c.name;
    Feed(e.get(), 0, 2.0, 320, 240, c.fps, 44100, 2, c.videoCodec != nullptr,
         c.audioCodec != nullptr);
    ASSERT_EQ(e->ops->End(e.get()), 0) << c.name;
    // The size must still be available after End and include what End itself wrote, such as an
    // index or trailer.
    EXPECT_EQ(e->ops->OutputSize(e.get()), QFileInfo(path).size());

    const ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok) << c.name;
    // ffprobe may name one demuxer by a list such as mov,mp4,m4a,3gp,3g2,mj2, so the requested
    // name is looked for among its entries. A vob file reads back as plain mpeg and needs an
    // alternative of its own.
    EXPECT_TRUE(probe.format.split(',').contains(c.format) ||
                (std::string(c.format) == "matroska" && probe.format.startsWith("matroska")) ||
                (std::string(c.format) == "3gp" && probe.format.contains("3gp")) ||
                (std::string(c.format) == "vob" && probe.format == "mpeg"))
        << probe.format.toStdString();
    EXPECT_NEAR(probe.duration, 2.0, 0.1) << c.name;
    if (c.videoCodec) {
        const ProbeStream* v = probe.First("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->codec, c.probedVideo);
        EXPECT_EQ(v->width, c.width);
        EXPECT_EQ(v->height, c.height);
        EXPECT_NEAR(v->frameRate, c.fps, 0.02);
        // For 29.97 fps this expects lround(59.94) = 60 pictures, and one more or less is
        // accepted.
        EXPECT_NEAR(CountVideoFrames(path), std::lround(2.0 * c.fps), 1) << c.name;
    }
    if (c.audioCodec) {
        const ProbeStream* a = probe.First("audio");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->codec, c.probedAudio);
        EXPECT_EQ(a->sampleRate, c.rate ? c.rate : 44100);
        EXPECT_EQ(a->channels, c.channels ? c.channels : 2);
        // Codecs without gapless information keep their encoder delay and padding.
        EXPECT_NEAR(CountAudioSamples(path) / static_cast<double>(a->sampleRate), 2.0, 0.1)
            << c.name;
    }
}

// The strings after the channel count are the names ffprobe reports, which differ from the encoder
// names: libx264 reads back as h264 and libvpx as vp8. Where a codec is null its probed name is
// empty and is not compared.
INSTANTIATE_TEST_SUITE_P(
    Containers, EncoderRoundTripTest,
    ::testing::Values(
        Case{"avi", "avi", "avi", "mpeg4", "libmp3lame", 320, 240, 25, 44100, 2, "mpeg4", "mp3"},
        Case{"mp4", "mp4", "mp4", "libx264", "aac", 320, 240, 29.97, 48000, 2, "h264", "aac"},
        Case{"mkv", "matroska", "mkv", "libx265", "libopus", 320, 240, 25, 48000, 2, "hevc",
             "opus"},
        Case{"flv", "flv", "flv", "flv", "libmp3lame", 320, 240, 25, 22050, 1, "flv1", "mp3"},
        Case{"3gp", "3gp", "3gp", "h263", "aac", 176, 144, 15, 22050, 1, "h263", "aac"},
        Case{"mpeg1", "mpeg", "mpg", "mpeg1video", "mp2", 352, 240, 29.97, 44100, 2, "mpeg1video",
             "mp2"},
        Case{"dvd", "vob", "vob", "mpeg2video", "ac3", 720, 480, 29.97, 48000, 2, "mpeg2video",
             "ac3"},
        Case{"webm", "webm", "webm", "libvpx", "libvorbis", 320, 240, 25, 44100, 2, "vp8",
             "vorbis"},
        Case{"ogg", "ogg", "ogv", "libtheora", "libvorbis", 320, 240, 25, 44100, 2, "theora",
             "vorbis"},
        Case{"asf", "asf", "wmv", "wmv2", "wmav2", 320, 240, 25, 44100, 2, "wmv2", "wmav2"},
        Case{"mov", "mov", "mov", "mjpeg", "pcm_s16le", 320, 240, 25, 44100, 2, "mjpeg",
             "pcm_s16le"},
        Case{"audio only", "mp3", "mp3", nullptr, "libmp3lame", 0, 0, 0, 44100, 2, "", "mp3"},
        Case{"video only", "mp4", "mp4", "mpeg4", nullptr, 640, 480, 30, 0, 0, "mpeg4", ""}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "audio
        // only" becomes audio_only. The cast matters because isalnum is undefined for negative
        // char values.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

namespace {
// A common starting point for tests that are not about the container. The probed names are empty
// because its users count pictures or compare sizes and never look at codec names.
const Case kAvi{"avi", "avi", "avi", "mpeg4", "libmp3lame", 320, 240, 25, 44100, 2, "", ""};
}

TEST(EncoderTest, LetterboxAndPadsLeaveBlackBars) {
    TempDir dir;
    const QString path = dir.File("box.avi");
    EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
    ASSERT_EQ(e->ops->SetFormat(e.get(), "avi"), 0);
    ASSERT_EQ(e->ops->SetOption(e.get(), "fix_aspect_ratio", "1"), 0);
    // A 16:9 white source into 320x240, with 40-pixel side pads.
    ASSERT_EQ(e->ops->SetVideo(e.get(), 320, 240, 2000000, 25, 320, 180, PixelFormatIYUV, 0, 0, 0,
                               0, 40, 40, 0, 0),
              0);
    ASSERT_EQ(e->ops->SetVideoCodec(e.get(), "mpeg4"), 0);
    // A low quantiser keeps the decoded levels close to the source, so the brightness limits below
    // test the layout and not the loss from coding.
    ASSERT_EQ(e->ops->SetOption(e.get(), "qscale", "2"), 0);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    PicturePtr white(quillon_create_picture(320, 180, PixelFormatIYUV));
    // 235 is white in limited range and the bars should be near 16. The limits of 220 and 30 leave
    // some room on both sides for coding and scaling.
    FillIyuv(*white, [](int, int) { return 235; });
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(e->ops->EncodeVideo(e.get(), white.get(), i / 25.0), 0);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    int w = 0, h = 0;
    const QByteArray luma = LumaFrame(path, 0, &w, &h);
    ASSERT_EQ(w, 320);
    // Indexes luma as rows of exactly w bytes with no padding between them. The cast is needed
    // because QByteArray holds char, where 235 could read as negative.
    auto at = [&](int x, int y) { return static_cast<uint8_t>(luma[y * w + x]); };
    // The picture is 240x135 in the middle 240 columns: rows 52..186.
    EXPECT_LT(at(20, 120), 30);   // side pad
    EXPECT_LT(at(160, 20), 30);   // bar above
    EXPECT_LT(at(160, 220), 30);  // bar below
    EXPECT_GT(at(160, 120), 220);
    // The pads take 320 - 40 - 40 = 240 columns, and 180 * 240 / 320 = 135 rows are left of the
    // picture's height. Column 60 is 20 columns inside its left edge at 40.
    EXPECT_GT(at(60, 120), 220);
}

TEST(EncoderTest, PicturesWithBordersAreTheFrameProcessorsOwn) {
    // Made straight in the codec's frame or through the processor's picture (where the bars are
    // too narrow for the scaler's overrun), a lossless output holds exactly what the frame
    // processor makes of the same picture, bars and all, in every plane.
    struct Geometry {
        const char* what;
        int outW, outH, inW, inH;
        // Passed on twice, as the fix_aspect_ratio option to the encoder and as an argument to the
        // frame processor; the two must agree for the outputs to match.
        bool keepAspect;
        int padL, padR, padT, padB;
    };
    // The bars in order: 30 rows above and below; (640 - 320) / 2 = 160 columns a side; (330 -
    // 320) / 2 = 5 columns a side; pads only, with the picture stretched into 240x240; and finally
    // pads that leave 320x244, in which 320x180 gets another 32 rows above and below.
    const Geometry cases[] = {
        {"bars above and below", 320, 240, 320, 180, true, 0, 0, 0, 0},
        {"wide bars at the sides", 640, 240, 320, 240, true, 0, 0, 0, 0},
        {"narrow bars at the sides", 330, 240, 320, 240, true, 0, 0, 0, 0},
        {"pads at the sides", 320, 240, 320, 240, false, 40, 40, 0, 0},
        {"pads all round, kept aspect", 352, 288, 320, 180, true, 16, 16, 20, 24},
    };
    for (const Geometry& g : cases) {
        TempDir dir;
        const QString path = dir.File("out.mkv");
        EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
        ASSERT_EQ(e->ops->SetFormat(e.get(), "matroska"), 0) << g.what;
        ASSERT_EQ(e->ops->SetOption(e.get(), "fix_aspect_ratio", g.keepAspect ? "1" : "0"), 0);
        ASSERT_EQ(e->ops->SetVideo(e.get(), g.outW, g.outH, 2000000, 25, g.inW, g.inH,
                                   PixelFormatIYUV, 0, 0, 0, 0, g.padL, g.padR, g.padT, g.padB),
                  0)
            << g.what;
        // ffv1 is lossless, so a differing byte comes from how the frame was prepared and not from
        // the codec.
        ASSERT_EQ(e->ops->SetVideoCodec(e.get(), "ffv1"), 0) << g.what;
        ASSERT_EQ(e->ops->Begin(e.get()), 0) << g.what;
        const PicturePtr in = MakePicture(g.inW, g.inH, 3);
        // The same picture goes in three times and the first decoded frame is compared, so its
        // contents do not depend on which of the three it came from.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(e->ops->EncodeVideo(e.get(), in.get(), i / 25.0), 0) << g.what;
        ASSERT_EQ(e->ops->End(e.get()), 0) << g.what;

        // The reference result comes from a processor set up with the same geometry as the
        // encoder, so this test checks that the two agree, not that the layout itself is right.
        std::unique_ptr<FrameProcessor, void (*)(FrameProcessor*)> f(
            quillon_create_frame_processor(), quillon_free_frame_processor);
        ASSERT_EQ(
            f->ops->Configure(f.get(), g.outW, g.outH, g.inW, g.inH, PixelFormatIYUV,
                              g.keepAspect ? 1 : 0, 0, 0, 0, 0, g.padL, g.padR, g.padT, g.padB),
            0)
            << g.what;
        // Process reports success with a non-zero value, the opposite of Configure just above.
        ASSERT_NE(f->ops->Process(f.get(), in.get()), 0) << g.what;
        // A reference to the picture Output points at, so f has to stay alive until the comparison
        // is done.
        const Picture& want = *f->ops->Output(f.get());

        QByteArray got;
        ASSERT_TRUE(RunFfmpeg(
            {"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"}, &got))
            << g.what;
        // Chroma planes are half the size, rounded up. For 330x240 that is 165x120, and the
        // expected length is 79200 + 2 * 19800 = 118800 bytes.
        const int cw = (g.outW + 1) / 2, ch = (g.outH + 1) / 2;
        ASSERT_EQ(got.size(), g.outW * g.outH + 2 * cw * ch) << g.what;
        const int planeW[3] = {g.outW, cw, cw}, planeH[3] = {g.outH, ch, ch};
        const int stride[3] = {Stride4(g.outW), Stride4(cw), Stride4(cw)};
        // Two offsets, because the layouts differ: ffmpeg's raw output packs the rows at planeW
        // bytes, while the processor's picture steps by the Stride4 value. One shared offset would
        // drift apart from the second plane on if the two widths differ.
        qsizetype from = 0, at = 0;
        int wrong = 0;
        for (int i = 0; i < 3; ++i) {
            // Only the visible columns are compared; bytes between planeW and the stride are
            // padding and may hold anything.
            for (int y = 0; y < planeH[i]; ++y)
                for (int x = 0; x < planeW[i]; ++x)
                    wrong += static_cast<uint8_t>(got[from + y * planeW[i] + x]) !=
                             want.data[at + y * stride[i] + x];
            from += static_cast<qsizetype>(planeW[i]) * planeH[i];
            at += static_cast<qsizetype>(stride[i]) * planeH[i];
        }
        EXPECT_EQ(wrong, 0) << g.what;
    }
}

TEST(EncoderTest, MetadataReachesTheContainer) {
    TempDir dir;
    for (const char* ext : {"mp4", "mkv", "avi"}) {
        const QString path = dir.File(QString("tags.") + ext);
        EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
        // The extension serves as the format name except for mkv, whose muxer is called matroska.
        ASSERT_EQ(e->ops->SetFormat(e.get(), std::string(ext) == "mkv" ? "matroska" : ext), 0);
        ASSERT_EQ(e->ops->SetAudioCodec(e.get(), "aac"), 0);
        ASSERT_EQ(e->ops->SetAudio(e.get(), 0, 0, 96000, 44100, 2), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "str_title", "Harbour at Dawn"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "str_author", "J. Doe"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "str_copyright", "(c) 2026 Doe"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "str_comment", "first light"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "rec_timestamp", "2026"), 0);
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        // Half a second of sound is enough to get a valid file. The size and rate of the pictures
        // can be 0 because video is false and they are not used.
        Feed(e.get(), 0, 0.5, 0, 0, 0, 44100, 2, false, true);
        ASSERT_EQ(e->ops->End(e.get()), 0);
        const ProbeResult probe = Probe(path);
        EXPECT_EQ(probe.Tag("title"), "Harbour at Dawn") << ext;
        // The option names are the encoder's own: str_author comes back as the artist tag and
        // rec_timestamp as date.
        EXPECT_EQ(probe.Tag("artist"), "J. Doe") << ext;
        EXPECT_EQ(probe.Tag("copyright"), "(c) 2026 Doe") << ext;
        EXPECT_EQ(probe.Tag("comment"), "first light") << ext;
        // Compares just the start, so a container may give back a fuller date than the year that
        // was set.
        EXPECT_TRUE(probe.Tag("date").startsWith("2026")) << ext;
    }
}

TEST(EncoderTest, GenericOptionsReachTheCodec) {
    TempDir dir;
    int keyFrames[2] = {};
    const char* intervals[2] = {"5", "50"};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.File(QString("g%1.avi").arg(i));
        EncoderPtr e = Configure(path, kAvi, 320, 240, 44100, 2);
        ASSERT_EQ(e->ops->SetOption(e.get(), "g", intervals[i]), 0);
        // The part before the two dashes names a flags option and the part after it one flag in
        // it, which the value switches on.
        ASSERT_EQ(e->ops->SetOption(e.get(), "flags--mv4", "1"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "no_such_option", "7"), 0);  // ignored
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        // Sound is configured but not fed, so the file has to finish with an audio stream that
        // never received a sample.
        Feed(e.get(), 0, 2.0, 320, 240, 25, 44100, 2, true, false);
        ASSERT_EQ(e->ops->End(e.get()), 0);
        keyFrames[i] = CountKeyFrames(path);
    }
    // With an interval of 5 the key frames are pictures 0, 5, up to 45. With 50 the second one
    // would be picture 50, one past the last that is fed.
    EXPECT_EQ(keyFrames[0], 10);  // 50 pictures, one key frame in 5
    EXPECT_EQ(keyFrames[1], 1);

    EncoderPtr e = Configure(dir.File("bad.avi"), kAvi, 320, 240, 44100, 2);
    // An unknown option name passes with 0, as above, but a known one with a value that cannot be
    // read fails at once, before Begin.
    EXPECT_NE(e->ops->SetOption(e.get(), "g", "many"), 0);  // the codec rejects it
    EXPECT_NE(e->ops->SetOption(e.get(), "flags--nosuchflag", "1"), 0);
}

TEST(EncoderTest, FrameRateConversionDropsAndRepeatsPictures) {
    TempDir dir;
    const QString path = dir.File("rate.avi");
    // A copy, because kAvi is constant and shared by other tests.
    Case c = kAvi;
    c.fps = 10;
    EncoderPtr e = Configure(path, c, 320, 240, 44100, 2);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    // 2 s at 25 fps into 10 fps, then a 1 s freeze, then 1 s at 5 fps.
    Feed(e.get(), 0, 2.0, 320, 240, 25, 44100, 2, true, false);
    // Nothing is fed between 2.0 and 3.0. At 10 fps the output needs 20 pictures for the first 2
    // s, 10 repeats across the gap, and 10 for the last second, in which each of the 5 source
    // pictures is shown twice: 40 in all.
    Feed(e.get(), 3.0, 1.0, 320, 240, 5, 44100, 2, true, false);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    EXPECT_NEAR(CountVideoFrames(path), 40, 1);
}

TEST(EncoderTest, OutputSizeGrowsAsItWrites) {
    TempDir dir;
    const QString path = dir.File("grow.avi");
    EncoderPtr e = Configure(path, kAvi, 320, 240, 44100, 2);
    EXPECT_EQ(e->ops->OutputSize(e.get()), 0);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    // Taken after Begin and before any picture, so what is measured next is growth through encoded
    // data and not the header.
    const int64_t header = e->ops->OutputSize(e.get());
    Feed(e.get(), 0, 1.0, 320, 240, 25, 44100, 2);
    const int64_t middle = e->ops->OutputSize(e.get());
    Feed(e.get(), 1.0, 1.0, 320, 240, 25, 44100, 2);
    const int64_t later = e->ops->OutputSize(e.get());
    EXPECT_GT(middle, header);
    // At 800000 bit/s the pictures of one second come to about 100000 bytes, and the sound at
    // 128000 bit/s to about 16000. A growth of more than 20000 therefore cannot come from the
    // sound alone.
    EXPECT_GT(later, middle + 20000);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    EXPECT_EQ(e->ops->OutputSize(e.get()), QFileInfo(path).size());
}

TEST(EncoderTest, ReconfiguringContinuesOneFileFromAnotherSource) {
    TempDir dir;
    const QString path = dir.File("merged.mp4");
    const Case c{"mp4", "mp4", "mp4", "libx264", "aac", 320, 240, 25, 44100, 2, "", ""};
    EncoderPtr e = Configure(path, c, 320, 240, 44100, 2);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    Feed(e.get(), 0, 1.0, 320, 240, 25, 44100, 2);
    // Changes the source only: the pictures are now 160x90, while the size and codec of the output
    // stay as they were at Begin.
    ASSERT_EQ(
        e->ops->ReconfigureVideo(e.get(), 160, 90, PixelFormatIYUV, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(e->ops->ReconfigureAudio(e.get(), 22050, 1), 0);
    // The times go on from 1.0, since this is still the same file; compare ContinueInto, after
    // which they start again from 0.
    Feed(e.get(), 1.0, 1.0, 160, 90, 25, 22050, 1);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    const ProbeResult probe = Probe(path);
    ASSERT_NE(probe.First("video"), nullptr);
    // The stream keeps the first setup's size and sample rate, so the second source was scaled up
    // and resampled to fit.
    EXPECT_EQ(probe.First("video")->width, 320);
    EXPECT_EQ(probe.First("video")->height, 240);
    EXPECT_EQ(probe.First("audio")->sampleRate, 44100);
    EXPECT_NEAR(probe.duration, 2.0, 0.1);
    // 25 pictures from each source, with none lost or repeated at the change.
    EXPECT_EQ(CountVideoFrames(path), 50);
    EXPECT_NEAR(CountAudioSamples(path) / 44100.0, 2.0, 0.05);
}

TEST(EncoderTest, AcceptsEveryPixelFormatWithCrop) {
    TempDir dir;
    // IYUV is not in the list because the other tests use it throughout.
    for (int format : {PixelFormatYUY2, PixelFormatRGB24, PixelFormatRGB32, PixelFormatYV12}) {
        const QString path = dir.File(QString("fmt%1.avi").arg(format));
        EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
        ASSERT_EQ(e->ops->SetFormat(e.get(), "avi"), 0);
        // Cropping 8 + 8 columns and 6 + 6 rows leaves 304x228, which is 4:3 like the 160x120
        // output.
        ASSERT_EQ(e->ops->SetVideo(e.get(), 160, 120, 500000, 25, 320, 240, format, 8, 8, 6, 6, 0,
                                   0, 0, 0),
                  0);
        ASSERT_EQ(e->ops->SetVideoCodec(e.get(), "mpeg4"), 0);
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        for (int i = 0; i < 5; ++i) {
            PicturePtr p = MakePicture(320, 240, i, format);
            ASSERT_EQ(e->ops->EncodeVideo(e.get(), p.get(), i / 25.0), 0) << format;
        }
        ASSERT_EQ(e->ops->End(e.get()), 0);
        EXPECT_EQ(CountVideoFrames(path), 5) << format;
    }
}

TEST(EncoderTest, BadRequestsFailTheCallThatMeetsThem) {
    TempDir dir;
    EXPECT_EQ(quillon_create_encoder(""), nullptr);
    // One encoder takes the whole run of failing calls, so a refused call must also leave it able
    // to answer the next one.
    EncoderPtr e(quillon_create_encoder(dir.File("x.avi").toUtf8().constData()));
    EXPECT_NE(e->ops->SetFormat(e.get(), "no-such-muxer"), 0);
    EXPECT_NE(e->ops->SetVideoCodec(e.get(), "no-such-codec"), 0);
    EXPECT_NE(e->ops->SetVideoCodec(e.get(), "aac"), 0);  // an audio codec
    EXPECT_NE(e->ops->SetAudioCodec(e.get(), "mpeg4"), 0);
    // These three requests each have one bad value in an otherwise equal call: a width of 0, a
    // rate of -1, and 9 in place of 5 as the pixel format.
    EXPECT_NE(e->ops->SetVideo(e.get(), 0, 240, 1, 25, 320, 240, 5, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(e->ops->SetVideo(e.get(), 320, 240, 1, -1, 320, 240, 5, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(e->ops->SetVideo(e.get(), 320, 240, 1, 25, 320, 240, 9, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(e->ops->SetAudio(e.get(), -1, 2, 1, 44100, 2), 0);
    EXPECT_NE(e->ops->Begin(e.get()), 0);  // no format, no codec
    PicturePtr p = MakePicture(320, 240, 0);
    EXPECT_NE(e->ops->EncodeVideo(e.get(), p.get(), 0), 0);  // not begun
    EXPECT_NE(e->ops->End(e.get()), 0);

    // An unwritable folder.
    EncoderPtr f = Configure(dir.File("no/such/folder/out.avi"), kAvi, 320, 240, 44100, 2);
    // Configure passes for this path, since setters do not touch the disk. The failure shows up in
    // Begin, where the file is opened, and missing folders are not created.
    EXPECT_NE(f->ops->Begin(f.get()), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.File("no/such/folder/out.avi")));

    // A container that cannot hold the codec leaves no file.
    const Case flvVorbis{"", "flv", "flv", "flv", "libvorbis", 320, 240, 25, 44100, 2, "", ""};
    EncoderPtr g = Configure(dir.File("bad.flv"), flvVorbis, 320, 240, 44100, 2);
    // The format and both codecs are accepted one by one; that they do not fit together is found
    // out in Begin, which must not leave an empty or partial file behind.
    EXPECT_NE(g->ops->Begin(g.get()), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.File("bad.flv")));
}

TEST(EncoderTest, OutputsAreLocalFilesOnly) {
    TempDir dir;
    // Muxers that write lists, numbered pieces or several files of their own choosing.
    for (const char* muxer :
         {"segment", "stream_segment", "hls", "dash", "image2", "tee", "fifo"}) {
        EncoderPtr e(quillon_create_encoder(dir.File("x.mp4").toUtf8().constData()));
        // The muxer is turned down by name as soon as it is asked for, although the path itself is
        // an ordinary local one.
        EXPECT_NE(e->ops->SetFormat(e.get(), muxer), 0) << muxer;
    }
    // A name that reads as an address is a file name, in a folder that does not exist here.
    HttpTestServer server;
    EncoderPtr web = Configure(server.Url("/upload.avi").toString(), kAvi, 320, 240, 44100, 2);
    EXPECT_NE(web->ops->Begin(web.get()), 0);
    // The server is running for the whole test and would count a connection, so 0 shows that the
    // address was treated as a path and not merely that an upload failed.
    EXPECT_EQ(server.Connections(), 0);
}

TEST(EncoderTest, AFullDiskFailsAndStillCloses) {
    // /dev/full is a Linux device on which writes fail with "no space left"; elsewhere the test is
    // skipped.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EncoderPtr e = Configure("/dev/full", kAvi, 320, 240, 44100, 2);
    // Output is buffered, so the error may come up in Begin, at any picture or only in End. The
    // test accepts any of these places but not silence.
    bool failed = e->ops->Begin(e.get()) != 0;
    for (int i = 0; i < 50 && !failed; ++i) {
        PicturePtr p = MakePicture(320, 240, i);
        failed = e->ops->EncodeVideo(e.get(), p.get(), i / 25.0) != 0;
    }
    // After an earlier failure End is not called, and the encoder is closed just by being freed
    // when e goes out of scope.
    if (!failed)
        failed = e->ops->End(e.get()) != 0;
    EXPECT_TRUE(failed);
}

TEST(EncoderTest, OutputsAreLimitedRangeUnlessTheCodecKnowsNoOther) {
    struct RangeCase {
        const char* format;
        const char* extension;
        const char* codec;
        const char* asked;  // pix_fmt option, or null
        const char* pixelFormat;
        // Empty means that the file does not state a range.
        const char* range;  // as ffprobe reads it
    };
    const RangeCase cases[] = {
        {"mp4", "mp4", "libx264", nullptr, "yuv420p", "tv"},
        {"mp4", "mp4", "libx264", "yuvj420p", "yuv420p", "tv"},  // a full-range ask is not kept
        {"avi", "avi", "mpeg4", nullptr, "yuv420p", ""},         // not stated: limited is assumed
        {"mov", "mov", "mjpeg", nullptr, "yuvj420p", "pc"},      // JPEG is full range
    };
    TempDir dir;
    for (const RangeCase& c : cases) {
        // The 1 or 0 tells apart the two libx264 cases, which would otherwise write the same file
        // name: libx264_1.mp4 and libx264_0.mp4.
        const QString path =
            dir.File(QString("%1_%2.%3").arg(c.codec).arg(c.asked ? 1 : 0).arg(c.extension));
        EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
        ASSERT_EQ(e->ops->SetFormat(e.get(), c.format), 0);
        ASSERT_EQ(e->ops->SetVideo(e.get(), 320, 240, 800000, 25, 320, 240, PixelFormatIYUV, 0, 0,
                                   0, 0, 0, 0, 0, 0),
                  0);
        ASSERT_EQ(e->ops->SetVideoCodec(e.get(), c.codec), 0);
        // The first two values are the pixel aspect, here square, and the last three are colour
        // codes; the DVD case in the next test reads 6 back as smpte170m.
        const PictureLook bt601{1, 1, 1, 6, 6, 6};
        ASSERT_EQ(e->ops->SetOutputLook(e.get(), &bt601), 0);
        if (c.asked) {
            ASSERT_EQ(e->ops->SetOption(e.get(), "pix_fmt", c.asked), 0);
        }
        ASSERT_EQ(e->ops->Begin(e.get()), 0) << c.codec;
        Feed(e.get(), 0, 0.4, 320, 240, 25, 0, 0, true, false);
        ASSERT_EQ(e->ops->End(e.get()), 0);
        const ProbeResult probe = Probe(path);
        const ProbeStream* v = probe.First("video");
        ASSERT_NE(v, nullptr) << c.codec;
        EXPECT_EQ(v->pixelFormat, c.pixelFormat) << c.codec;
        EXPECT_EQ(v->colorRange, c.range) << c.codec;
        // Mid grey stays mid grey: limited levels go into a full-range output converted.
        int w = 0, h = 0;
        const QByteArray luma = LumaFrame(path, 0, &w, &h);
        ASSERT_FALSE(luma.isEmpty());
        const int x = 100, y = 100, expected = 16 + (x + y) % 200;
        EXPECT_NEAR(static_cast<uint8_t>(luma[y * w + x]), expected, 6) << c.codec;
    }
}

TEST(EncoderTest, TheLooksOfSourceAndOutputShapeAndTagThePicture) {
    TempDir dir;
    // A 16:9 DVD picture (720 x 576 at 64:45) kept in shape in a 1024 x 576 frame of square
    // pixels, and the same samples taken as square: a 5:4 picture with bars at the sides.
    struct LookCase {
        const char* name;
        PictureLook source;
        // Where the picture starts in the output, 0 if there are no bars. The right-hand edge is
        // worked out from it by symmetry.
        int firstWhiteColumn;
    };
    // At 64:45 the 720 columns show as 720 * 64 / 45 = 1024 and fill the frame. Taken as square
    // they stay 720 wide and leave 152 columns on either side.
    const LookCase cases[] = {
        {"anamorphic", PictureLook{64, 45, 1, 1, 1, 1}, 0},
        {"square", PictureLook{0, 0, 0, 2, 2, 2}, 152},  // (1024 - 720) / 2
    };
    for (const LookCase& c : cases) {
        const QString path = dir.File(QString("%1.mp4").arg(c.name));
        EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
        ASSERT_EQ(e->ops->SetFormat(e.get(), "mp4"), 0);
        ASSERT_EQ(e->ops->SetOption(e.get(), "fix_aspect_ratio", "1"), 0);
        ASSERT_EQ(e->ops->SetVideo(e.get(), 1024, 576, 2000000, 25, 720, 576, PixelFormatIYUV, 0, 0,
                                   0, 0, 0, 0, 0, 0),
                  0);
        ASSERT_EQ(e->ops->SetVideoCodec(e.get(), "libx264"), 0);
        // The source look decides the shape of the picture and the output look the tags in the
        // file. Both have to be set before Begin.
        ASSERT_EQ(e->ops->SetSourceLook(e.get(), &c.source), 0);
        const PictureLook output{1, 1, 1, 1, 1, 1};  // square, BT.709
        ASSERT_EQ(e->ops->SetOutputLook(e.get(), &output), 0);
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        EXPECT_NE(e->ops->SetOutputLook(e.get(), &output), 0);  // fixed once begun
        PicturePtr white(quillon_create_picture(720, 576, PixelFormatIYUV));
        FillIyuv(*white, [](int, int) { return 235; });
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(e->ops->EncodeVideo(e.get(), white.get(), i / 25.0), 0);
        ASSERT_EQ(e->ops->End(e.get()), 0);
        const ProbeResult probe = Probe(path);
        const ProbeStream* v = probe.First("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->sampleAspect, "1:1") << c.name;
        EXPECT_EQ(v->colorSpace, "bt709") << c.name;
        EXPECT_EQ(v->colorPrimaries, "bt709") << c.name;
        EXPECT_EQ(v->colorTransfer, "bt709") << c.name;
        int w = 0, h = 0;
        const QByteArray luma = LumaFrame(path, 0, &w, &h);
        ASSERT_EQ(w, 1024);
        // Row 288 is the middle of the 576 rows, away from the top and bottom edges.
        auto at = [&](int x) { return static_cast<uint8_t>(luma[288 * w + x]); };
        // Samples are taken 4 columns from the edge, to keep clear of blur from scaling and
        // coding. For the square case that is column 156 inside the picture, and 148 and 876 in
        // the bars, the picture ending at column 871.
        EXPECT_GT(at(c.firstWhiteColumn + 4), 200) << c.name;
        if (c.firstWhiteColumn > 0) {
            EXPECT_LT(at(c.firstWhiteColumn - 4), 30) << c.name;
            EXPECT_LT(at(1024 - c.firstWhiteColumn + 4), 30) << c.name;
        }
    }
    // The output's own pixel aspect reaches the stream.
    const QString path = dir.File("dvd.mp4");
    EncoderPtr e(quillon_create_encoder(path.toUtf8().constData()));
    ASSERT_EQ(e->ops->SetFormat(e.get(), "mp4"), 0);
    ASSERT_EQ(e->ops->SetVideo(e.get(), 720, 480, 2000000, 25, 720, 576, PixelFormatIYUV, 0, 0, 0,
                               0, 0, 0, 0, 0),
              0);
    ASSERT_EQ(e->ops->SetVideoCodec(e.get(), "libx264"), 0);
    // 720 * 32 / 27 is about 853, so these 720x480 samples are displayed at 16:9.
    const PictureLook ntscWide{32, 27, 1, 6, 6, 6};
    ASSERT_EQ(e->ops->SetOutputLook(e.get(), &ntscWide), 0);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    Feed(e.get(), 0, 0.2, 720, 576, 25, 0, 0, true, false);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    const ProbeResult probe = Probe(path);
    const ProbeStream* v = probe.First("video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sampleAspect, "32:27");
    EXPECT_EQ(v->colorSpace, "smpte170m");
    EXPECT_EQ(v->colorRange, "tv");
}

// Codecs that make a key frame where asked, with nothing before it depending on what follows,
// go on into a new file, which plays on its own: its times from 0, a key frame first, its own
// second of pictures and sound and the tags; the pictures a codec that looks ahead still held at
// the cut are the first file's. Codecs whose pictures may reach across the cut say so and leave
// the file they write as it was.
struct ContinueCase {
    Case c;
    // 0 means the encoder went on into the new file and 1 that it declined and carries on with the
    // old one. Another test below meets 3, for a new file that could not be begun.
    uint8_t expected;  // of ContinueInto
    // An extra codec option set before Begin, used by the cases that are expected to decline; null
    // sets none.
    const char* option = nullptr;
    const char* value = nullptr;
};

class EncoderContinueTest : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(EncoderContinueTest, GoesOnIntoANewFileThatPlaysOnItsOwn) {
    const ContinueCase& k = GetParam();
    const Case& c = k.c;
    TempDir dir;
    const QString first = dir.File(QString("first.") + c.extension);
    const QString second = dir.File(QString("second.") + c.extension);
    EncoderPtr e = Configure(first, c, 320, 240, 44100, 2);
    ASSERT_EQ(e->ops->SetOption(e.get(), "str_title", "Harbour at Dawn"), 0);
    if (k.option) {
        ASSERT_EQ(e->ops->SetOption(e.get(), k.option, k.value), 0);
    }
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    Feed(e.get(), 0, 1.0, 320, 240, c.fps, 44100, 2);
    ASSERT_EQ(e->ops->ContinueInto(e.get(), second.toUtf8().constData()), k.expected);
    const bool continued = k.expected == 0;
    // After a cut the new file has its own time line from 0. If the encoder declined, the same
    // file goes on and the times must too, or the second half would fall on top of the first.
    Feed(e.get(), continued ? 0 : 1.0, 1.0, 320, 240, c.fps, 44100, 2);
    ASSERT_EQ(e->ops->End(e.get()), 0);

    QStringList files{first};
    // After a refusal no second file may exist, and the first must hold both seconds, so the loop
    // below checks one file of 2 s in place of two of 1 s.
    if (continued)
        files << second;
    else
        EXPECT_FALSE(QFileInfo::exists(second));
    const double seconds = continued ? 1.0 : 2.0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const ProbeResult probe = Probe(path);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(probe.Tag("title"), "Harbour at Dawn");
        EXPECT_NEAR(probe.startTime, 0, 0.05);
        EXPECT_NEAR(probe.duration, seconds, 0.1);
        EXPECT_TRUE(StartsWithKeyFrame(path));
        // An exact count, 25 pictures a file after a cut or 50 without one, so a picture lost,
        // repeated or put on the wrong side of the cut shows up.
        EXPECT_EQ(CountVideoFrames(path), std::lround(seconds * c.fps));
        EXPECT_NEAR(CountAudioSamples(path) / static_cast<double>(c.rate), seconds, 0.1);
    }
    // Feed numbers its pictures from 0 in each call, so both files should open with the same
    // image. The last picture before the cut was number 24, whose ramp is shifted by 96 levels.
    if (continued) {
        // The second file starts with the first picture fed into it, not the last one before.
        EXPECT_GT(Ssim(second, 0, first, 0), 0.9);
    }
}

// These names go into the test names unchanged, so they must consist of letters, digits or
// underscores. The probed names stay empty because this test does not compare codecs.
INSTANTIATE_TEST_SUITE_P(
    Codecs, EncoderContinueTest,
    ::testing::Values(
        ContinueCase{{"avi", "avi", "avi", "mpeg4", "libmp3lame", 320, 240, 25, 44100, 2, "", ""},
                     0},
        ContinueCase{{"mp4", "mp4", "mp4", "mpeg4", "aac", 320, 240, 25, 44100, 2, "", ""}, 0},
        ContinueCase{{"flv", "flv", "flv", "flv", "libmp3lame", 320, 240, 25, 44100, 2, "", ""}, 0},
        ContinueCase{{"rm", "rm", "rm", "rv20", "ac3", 320, 240, 25, 44100, 2, "", ""}, 0},
        ContinueCase{{"x264", "mp4", "mp4", "libx264", "aac", 320, 240, 25, 44100, 2, "", ""}, 0},
        ContinueCase{{"x265", "matroska", "mkv", "libx265", "aac", 320, 240, 25, 44100, 2, "", ""},
                     0},
        // Key frames asked for that need not start a closed group of pictures.
        ContinueCase{{"x264NotIdr", "mp4", "mp4", "libx264", "aac", 320, 240, 25, 44100, 2, "", ""},
                     1,
                     "forced-idr",
                     "0"},
        // Reordered pictures: the codec may hold none back at the cut and still may not go on.
        ContinueCase{
            {"bframes", "avi", "avi", "mpeg4", "libmp3lame", 320, 240, 25, 44100, 2, "", ""},
            1,
            "bf",
            "2"}),
    [](const auto& info) { return std::string(info.param.c.name); });

TEST(EncoderTest, ANewFileThatCannotBeBegunLeavesTheFirstWhole) {
    // The second goes on with its AAC encoder, and so still holds the first file when it fails.
    const Case m4a{"m4a", "ipod", "m4a", nullptr, "aac", 0, 0, 25, 44100, 2, "", ""};
    for (const Case& c : {kAvi, m4a}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString first = dir.File(QString("first.") + c.extension);
        EncoderPtr e = Configure(first, c, 320, 240, 44100, 2);
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        // Pictures are fed only if the case has a video codec; sound goes in for both cases.
        Feed(e.get(), 0, 1.0, 320, 240, 25, 44100, 2, c.videoCodec != nullptr);
        const QString second = dir.File(QString("missing/second.") + c.extension);
        EXPECT_EQ(e->ops->ContinueInto(e.get(), second.toUtf8().constData()), 3);
        EXPECT_NE(e->ops->LastError(e.get()), 0);
        // Nothing may be left waiting: the failed call has to hand the first file everything that
        // belongs to it.
        EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 0);
        // 200 values are 100 stereo samples of 2 bytes each, hence the 400 bytes below. The block
        // is valid in itself, so its refusal comes from the state after the failed cut.
        const std::vector<int16_t> pcm(200);
        EXPECT_NE(
            e->ops->EncodeAudio(e.get(), reinterpret_cast<const uint8_t*>(pcm.data()), 400, 0), 0);
        // Encoding is refused by now, but End still succeeds and the first file keeps its full
        // second.
        EXPECT_EQ(e->ops->End(e.get()), 0);
        EXPECT_NEAR(Probe(first).duration, 1.0, 0.1);
        if (c.videoCodec) {
            EXPECT_EQ(CountVideoFrames(first), 25);
        } else {
            // One second at 44100 Hz, exact to the sample: neither the codec's priming nor its
            // padding counts as sound.
            EXPECT_EQ(StatedSoundEnd(first), 44100);
        }
    }
}

// A picture codec that looks ahead goes on across a cut: the file before waits for the pictures
// the codec still holds and is complete once they are out, while the new file is written. Only
// one file waits at a time: a cut that comes before leaves the encoder as it was.
TEST(EncoderTest, AFileHeldAtACutIsCompletedByThePicturesTheCodecHeldBack) {
    TempDir dir;
    const Case x264{"x264", "matroska", "mkv", "libx264", "flac", 320, 240, 25, 44100, 2, "", ""};
    const QString first = dir.File("1.mkv"), second = dir.File("2.mkv"), third = dir.File("3.mkv");
    EncoderPtr e = Configure(first, x264, 320, 240, 44100, 2);
    // A lookahead of 20 makes the codec keep pictures back, so some of the first file's 25 are
    // still inside it at the cut.
    ASSERT_EQ(e->ops->SetOption(e.get(), "rc-lookahead", "20"), 0);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    Feed(e.get(), 0, 1.0, 320, 240, 25, 44100, 2);
    ASSERT_EQ(e->ops->ContinueInto(e.get(), second.toUtf8().constData()), 0);
    EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 1);
    // The first file is still waiting, so another cut is declined with 1 and the third file is not
    // created. The second goes on as if nothing had been asked.
    EXPECT_EQ(e->ops->ContinueInto(e.get(), third.toUtf8().constData()), 1);
    EXPECT_FALSE(QFileInfo::exists(third));
    // The times start from 0 because they belong to the second file. Its 50 pictures are more than
    // enough to push the held ones out of the codec.
    Feed(e.get(), 0, 2.0, 320, 240, 25, 44100, 2);
    ASSERT_EQ(e->ops->HoldsPreviousFile(e.get()), 0);
    EXPECT_EQ(CountVideoFrames(first), 25);  // complete while the encoder goes on
    ASSERT_EQ(e->ops->End(e.get()), 0);
    // Had a held picture gone to the wrong file, this count and the 25 of the first file could not
    // both be right.
    EXPECT_EQ(CountVideoFrames(second), 50);
    for (const QString& f : {first, second}) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(StartsWithKeyFrame(f));
        EXPECT_NEAR(Probe(f).startTime, 0, 0.05);
        EXPECT_TRUE(DecodesCleanly(f));
    }
    EXPECT_GT(Ssim(second, 0, first, 0), 0.9);
}

// An AAC encoder goes on across a cut: the file before waits for the packets that reach the cut,
// which come with the sound after it, and is complete, to the cut, as soon as they have. A file
// still waiting when the next cut comes is completed there.
TEST(EncoderTest, AFileHeldAtACutIsCompletedByTheSoundAfterIt) {
    TempDir dir;
    const Case m4a{"m4a", "ipod", "m4a", nullptr, "aac", 0, 0, 25, 44100, 2, "", ""};
    // Three cuts over four files: one that is completed by later sound, one that is still waiting
    // when the next cut comes, and that next cut itself.
    const QString files[] = {dir.File("1.m4a"), dir.File("2.m4a"), dir.File("3.m4a"),
                             dir.File("4.m4a")};
    EncoderPtr e = Configure(files[0], m4a, 0, 0, 44100, 2);
    ASSERT_EQ(e->ops->Begin(e.get()), 0);
    EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 0);
    Feed(e.get(), 0, 1.0, 0, 0, 25, 44100, 2, false);
    ASSERT_EQ(e->ops->ContinueInto(e.get(), files[1].toUtf8().constData()), 0);
    EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 1);
    // A gap in the new file's time line is silence in it, not in the one before.
    Feed(e.get(), 0.2, 0.1, 0, 0, 25, 44100, 2, false);
    // 0.1 s is 4410 samples, several AAC frames of 1024, enough to bring out the packets that
    // reach the cut.
    ASSERT_EQ(e->ops->HoldsPreviousFile(e.get()), 0);
    // Complete while the encoder goes on.
    EXPECT_EQ(StatedSoundEnd(files[0]), 44100);
    // Too little sound to reach the cut before the next one.
    ASSERT_EQ(e->ops->ContinueInto(e.get(), files[2].toUtf8().constData()), 0);
    // 0.01 s is 441 samples, less than one AAC frame, so the second file has to go on waiting.
    Feed(e.get(), 0, 0.01, 0, 0, 25, 44100, 2, false);
    EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 1);
    // Unlike the picture codec above, which declines a cut while a file waits, this one accepts it
    // and completes the waiting file. The flag is 0 straight afterwards, so the third file is not
    // held either.
    ASSERT_EQ(e->ops->ContinueInto(e.get(), files[3].toUtf8().constData()), 0);
    EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), 0);
    // The silent gap counts as sound: 0.2 s and 0.1 s make 8820 + 4410 = 13230 samples.
    EXPECT_EQ(StatedSoundEnd(files[1]), 13230);
    EXPECT_EQ(StatedSoundEnd(files[2]), 441);
    Feed(e.get(), 0, 0.5, 0, 0, 25, 44100, 2, false);
    ASSERT_EQ(e->ops->End(e.get()), 0);
    EXPECT_EQ(StatedSoundEnd(files[3]), 22050);
    // The first 0.1 s of the second file lies inside its 0.2 s gap and must be silent; sound here
    // would have leaked over from the file before.
    EXPECT_LT(SoundLevels(files[1], 0.1).front(), 0.001);
    for (const QString& f : files) {
        EXPECT_NEAR(Probe(f).startTime, 0, 1e-3) << f.toStdString();
        const std::vector<double> levels = SoundLevels(f, 0.005);
        ASSERT_FALSE(levels.empty()) << f.toStdString();
        // A file should have its tone within 5 ms of the start, which would fail if priming were
        // played as silence. The second file opens with its gap, so its last window is checked
        // instead.
        EXPECT_GT(f == files[1] ? levels.back() : levels.front(), 0.01) << f.toStdString();
    }
}

// The sound codec goes on only where the file states where its sound starts and ends inside a
// packet: MP4-family files with edit lists, not fragmented ones or other containers.
TEST(EncoderTest, TheSoundCodecGoesOnOnlyWhereEditListsCutItsSound) {
    struct KeepCase {
        const char* format;
        const char* extension;
        const char* option;
        const char* value;
        // 1 means that the codec went on and the first file waits for its last packets; 0 means
        // that the first file was already complete at the cut.
        uint8_t held;  // HoldsPreviousFile right after the cut
    };
    // The first two keep a plain MP4 with edit lists; disable_chpl does not affect them. The next
    // three fragment the file, use_editlist 0 turns the lists off, and Matroska has none.
    const KeepCase cases[] = {
        {"ipod", "m4a", nullptr, nullptr, 1},
        {"mp4", "mp4", "movflags", "+faststart+disable_chpl", 1},
        {"mp4", "mp4", "movflags", "+faststart+empty_moov", 0},
        {"mp4", "mp4", "movflags", "cmaf", 0},
        {"mp4", "mp4", "frag_duration", "1000000", 0},
        {"mp4", "mp4", "use_editlist", "0", 0},
        {"matroska", "mka", nullptr, nullptr, 0},
    };
    for (const KeepCase& k : cases) {
        SCOPED_TRACE(std::string(k.format) + " " + (k.value ? k.value : ""));
        TempDir dir;
        const Case c{"sound", k.format, k.extension, nullptr, "aac", 0, 0, 25, 44100, 2, "", ""};
        const QString first = dir.File(QString("1.") + k.extension);
        const QString second = dir.File(QString("2.") + k.extension);
        EncoderPtr e = Configure(first, c, 0, 0, 44100, 2);
        // Set before Begin, since these options shape the container that Begin starts to write.
        if (k.option) {
            ASSERT_EQ(e->ops->SetOption(e.get(), k.option, k.value), 0);
        }
        ASSERT_EQ(e->ops->Begin(e.get()), 0);
        Feed(e.get(), 0, 0.5, 0, 0, 25, 44100, 2, false);
        // The cut succeeds in all of these cases; they differ just in whether the first file has
        // to wait, which the next check reads.
        ASSERT_EQ(e->ops->ContinueInto(e.get(), second.toUtf8().constData()), 0);
        EXPECT_EQ(e->ops->HoldsPreviousFile(e.get()), k.held);
        Feed(e.get(), 0, 0.5, 0, 0, 25, 44100, 2, false);
        ASSERT_EQ(e->ops->End(e.get()), 0);
        // Half a second is 22050 samples. The margin of 2048, two AAC frames, covers the files
        // whose priming and padding are played too.
        for (const QString& f : {first, second}) {
            // Without edit lists a decoder also plays the codec's priming and padding.
            EXPECT_NEAR(CountAudioSamples(f), 22050, 2048) << f.toStdString();
            EXPECT_NEAR(Probe(f).startTime, 0, 1e-3) << f.toStdString();
        }
    }
}
