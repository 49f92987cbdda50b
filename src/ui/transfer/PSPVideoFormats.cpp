/*
 * Decides which PSP format a video already has and holds the folder, name prefix and file pattern
 * belonging to each format. ProbePSPVideoFormat opens the file with a decoder and passes the
 * stream details to FormatOf, which compares codec, size and rates with fixed lists. Anything that
 * does not match exactly yields nullopt.
 */
#include "ui/transfer/PSPVideoFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/SourceFile.h"
#include "ui/transfer/QuillonDecoder.h"

namespace reelcast {

namespace {

struct TFrameSize {
    int width;
    int height;
};

// The MPEG-4 and AVC lists overlap, so a size alone does not tell the format; the codec is
// compared first.
constexpr std::array kMpeg4Sizes{TFrameSize{240, 176}, TFrameSize{320, 176}, TFrameSize{320, 240},
                                 TFrameSize{368, 208}, TFrameSize{400, 192}, TFrameSize{416, 176},
                                 TFrameSize{480, 160}};
constexpr std::array kAvcSizes{TFrameSize{240, 176}, TFrameSize{320, 176}, TFrameSize{320, 240},
                               TFrameSize{368, 208}};
constexpr std::array kHAvcSizes{TFrameSize{480, 272}, TFrameSize{720, 480}};

template <size_t N>
bool IsOneOf(const std::array<TFrameSize, N>& sizes, const CodecVideoEntry& video) {
    // Width and height must both match exactly: 320 x 240 is accepted where listed, 240 x 320 is
    // not.
    return std::any_of(sizes.begin(), sizes.end(), [&](const TFrameSize& s) {
        return s.width == video.width && s.height == video.height;
    });
}

// The rate as the PSP's menus compare it: to three decimals.
QString RateText(double rate) {
    // Rounding lets slightly different values agree: 30000/1001 is 29.97003 and gives "29.970",
    // just as 29.97 does, while 30 gives "30.000" and matches nothing.
    return QString::asprintf("%.3f", rate);
}

bool CodecIs(const char (&codec)[32], const char* name) {
    // The length bounds the read to the array even if it has no terminator. Shorter names are
    // compared with their terminator, so "mpeg4" does not match "mpeg4aac".
    return std::strncmp(codec, name, sizeof codec) == 0;
}

std::optional<TPSPVideoFormat> FormatOf(const CodecMediaInfo& info) {
    // Exactly one stream of each sort is demanded, so entry 0 below is the whole story.
    if (!info.valid || !info.has_video || !info.has_audio || info.video_count != 1 ||
        info.audio_count != 1 || !CodecIs(info.audio[0].codec, "mpeg4aac"))
        return std::nullopt;
    const CodecVideoEntry& video = info.video[0];
    const QString rate = RateText(video.frame_rate);
    if (CodecIs(video.codec, "mpeg4")) {
        if (rate != QLatin1String("29.970") && rate != QLatin1String("14.985"))
            return std::nullopt;
        return IsOneOf(kMpeg4Sizes, video) ? std::optional(TPSPVideoFormat::Mpeg4) : std::nullopt;
    }
    if (CodecIs(video.codec, "h264")) {
        // The two H.264 size lists share no entry. A 320 x 240 video at 25 frames therefore fails
        // here and fails the next test too, whereas the H-AVC sizes are taken at whatever frame or
        // sample rate.
        if (IsOneOf(kAvcSizes, video) && info.audio[0].sample_rate == 48000 &&
            rate == QLatin1String("29.970"))
            return TPSPVideoFormat::Avc;
        if (IsOneOf(kHAvcSizes, video))
            return TPSPVideoFormat::HAvc;
    }
    return std::nullopt;
}

}  // namespace

const TPSPVideoFormatInfo& PSPVideoFormatInfo(TPSPVideoFormat format) {
    // The enumerator's value is the index, so the rows must keep the enumerators' order. Being
    // static, the table outlives each call and the returned reference stays valid. The empty
    // prefix in the last row makes the copy worker keep the source's own file name.
    static const std::array<TPSPVideoFormatInfo, kPSPVideoFormatCount> formats{{
        {QStringLiteral("MPEG4 Video"), QStringLiteral("MP_ROOT/100MNV01/"), QStringLiteral("M4V"),
         QStringLiteral("M4V*.mp4")},
        {QStringLiteral("AVC(H.264) Video"), QStringLiteral("MP_ROOT/100ANV01/"),
         QStringLiteral("MAQ"), QStringLiteral("MAQ*.mp4")},
        {QStringLiteral("H-AVC(H.264) Video"), QStringLiteral("Video/"), QString(),
         QStringLiteral("*.mp4")},
    }};
    return formats[static_cast<size_t>(format)];
}

QStringList PSPVideoFormatCaptions() {
    QStringList captions;
    for (int i = 0; i < kPSPVideoFormatCount; ++i)
        captions.append(PSPVideoFormatInfo(static_cast<TPSPVideoFormat>(i)).caption);
    return captions;
}

std::optional<TPSPVideoFormat> PSPVideoFormatAt(int index) {
    // Checked before the cast, because PSPVideoFormatInfo indexes its table without a check.
    if (index < 0 || index >= kPSPVideoFormatCount)
        return std::nullopt;
    return static_cast<TPSPVideoFormat>(index);
}

std::optional<TPSPVideoFormat> ProbePSPVideoFormat(const QString& path) {
    if (!IsRegularFile(path))
        return std::nullopt;
    const TCodecDecoderPtr decoder = CreateCodecDecoder(path);
    if (!decoder)
        return std::nullopt;
    CodecOpenParams params{};
    params.version = 1;
    params.audio_wanted = 1;
    params.pixel_format = PixelFormatIYUV;
    CodecMediaInfo info{};
    // The three calls depend on one another and run in this order; the first that returns non-zero
    // ends the probe, and info is read only after all succeed.
    if (decoder->ops->Open(decoder.get(), &params) != 0 ||
        decoder->ops->Prepare(decoder.get()) != 0 ||
        decoder->ops->GetInfo(decoder.get(), &info) != 0)
        return std::nullopt;
    return FormatOf(info);
}

}  // namespace reelcast
