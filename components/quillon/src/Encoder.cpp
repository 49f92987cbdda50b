// CodecEncoder: one output file through libavformat and libavcodec. Pictures arrive in any
// PixelFormat and are cropped, scaled and bordered by a FrameProcessor; audio arrives as 16-bit PCM
// and is resampled and re-framed to what the encoder takes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "Av.h"
#include "FrameProcessor.h"
#include "Layout.h"
#include "Light.h"
#include "Look.h"
#include "TimeLimits.h"

namespace quillon {
namespace {

struct FifoFreer {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct DictFreer {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct ProcessorFreer {
    void operator()(FrameProcessor* f) const { quillon_free_frame_processor(f); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

struct PoolFreer {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFreer>;
using PoolPtr = std::unique_ptr<AVBufferPool, PoolFreer>;
using ProcessorPtr = std::unique_ptr<FrameProcessor, ProcessorFreer>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

struct Geometry {
    int32_t width = 0, height = 0, format = 0;
    bool keepAspect = false;
    int32_t margins[4] = {};  // left, right, top, bottom
    int32_t pads[4] = {};
};

enum class Phase { Setup, Encoding, Ended };

// Samples in an encoder's format on their way to its fifo: a buffer kept from one sound block to
// the next, grown when a block needs more.
class SampleScratch {
  public:
    SampleScratch() = default;
    SampleScratch(const SampleScratch&) = delete;
    SampleScratch& operator=(const SampleScratch&) = delete;
    ~SampleScratch() { Free(); }
    // Room for samples of channels in format; null when it cannot be had.
    uint8_t** Get(int samples, int channels, AVSampleFormat format) {
        if (samples > samples_) {
            Free();
            if (av_samples_alloc_array_and_samples(&planes_, nullptr, channels, samples, format,
                                                   0) < 0)
                return nullptr;
            samples_ = samples;
        }
        return planes_;
    }

  private:
    void Free() {
        if (planes_)
            av_freep(&planes_[0]);
        av_freep(&planes_);
        samples_ = 0;
    }
    uint8_t** planes_ = nullptr;
    int samples_ = 0;
};

// A further sound track: coded as the first one, with channels of its own. Its files are never
// gone on from, so it needs none of the first track's hand-over across a cut.
struct ExtraTrack {
    int32_t channels = 0, sourceRate = 0, sourceChannels = 0;
    CodecPtr codec;
    AVStream* stream = nullptr;
    SwrPtr resampler;
    FifoPtr fifo;
    FramePtr frame;
    int64_t samplesQueued = 0, samplesWritten = 0;
    SampleScratch scratch;

    uint8_t** Scratch(int samples) { return scratch.Get(samples, channels, codec->sample_fmt); }
};

struct TrackTags {
    std::string language, title;
};

// A subtitle track of the output: text goes through a subtitle codec of the format's kind,
// pictures are copied as the source holds them.
struct SubtitleTrack {
    CodecPtr codec;  // text only
    AVCodecID copied = AV_CODEC_ID_NONE;
    std::vector<uint8_t> extraData;
    int32_t width = 0, height = 0;
    std::string language, title;
    AVStream* stream = nullptr;  // in the current file
};

struct Encoder : CodecEncoder {
    std::string path;
    Phase phase = Phase::Setup;
    const AVOutputFormat* oformat = nullptr;
    OutputPtr output;
    AVDictionary* muxerOptions = nullptr;
    AVDictionary* metadata = nullptr;
    std::string language;  // ISO 639-2 code of every stream

    // Video.
    const AVCodec* videoCodec = nullptr;
    CodecPtr video;
    AVStream* videoStream = nullptr;
    int32_t width = 0, height = 0, videoBitrate = 0;
    double frameRate = 0;
    AVRational rate{0, 1};
    Geometry source;
    bool keepAspect = false;
    PictureLook sourceLook{}, outputLook{};  // square and unspecified until set
    PictureLight light{};                    // none until set
    uint8_t fieldOrder = FieldOrderUnknown;  // of the source's pictures: interlaced ones are woven
    ProcessorPtr processor;
    int32_t processorFormat = PixelFormatIYUV;  // of the processor's pictures: IYUV or I010
    SwsPtr toCodecFormat;
    FramePtr videoFrame;
    // Picture buffers that come back when the codec lets go of a frame, so a frame does not
    // cost an allocation and fresh pages.
    PoolPtr videoPool;
    int videoPoolSize = 0;
    int64_t nextFrame = 0;  // pts, in frames, of the next picture written into this file
    bool haveFrame = false;
    // A codec's time stamps only go forward: where this file's frame 0 is on the codec's count.
    int64_t videoBase = 0;
    int64_t endFrame = 0;  // the first frame past this file's length; 0 when it has none
    int64_t framesSent = 0, packetsOut = 0;  // equal when the codec holds no picture back
    bool keyFrameNext = false;               // a file that goes on from another starts with one
    bool forcedIdrGiven = false;  // the profile says whether key frames asked for are IDR
    // Two passes: 1 or 2, 0 for one. The codecs that hand their statistics to the caller fill
    // the file as they go in the first and read it whole in the second.
    int pass = 0;
    std::string statsPath;
    std::string statsIn;
    std::unique_ptr<FILE, int (*)(FILE*)> statsOut{nullptr, fclose};

    // Audio.
    const AVCodec* audioCodec = nullptr;
    CodecPtr audio;
    // The sound codec's settings before it was opened: each new file gets a fresh one, which
    // ends the last file's sound exactly where it should.
    CodecPtr audioSettings;
    AVStream* audioStream = nullptr;
    int32_t sampleRate = 0, channels = 0, audioBitrate = 0;
    int32_t sourceRate = 0, sourceChannels = 0;
    SwrPtr resampler;
    FifoPtr fifo;
    FramePtr audioFrame;
    // On the sound codec's count of output samples: what the fifo was given, and where this
    // file's sample 0 is.
    int64_t samplesQueued = 0;
    int64_t audioBase = 0;
    SampleScratch scratch;
    int64_t samplesWritten = 0;
    std::vector<std::unique_ptr<ExtraTrack>> tracks;  // sound tracks 1 and on
    std::vector<TrackTags> trackTags;                 // of sound tracks 0 and on, as set
    std::vector<std::unique_ptr<SubtitleTrack>> subtitles;

    // The file before this one, while the codecs that went on across the cut still owe it
    // packets: the sound codec those that reach up to the cut, which it gives only with the
    // sound after it; a picture codec that looks ahead the pictures it holds back.
    OutputPtr held;
    AVStream* heldAudioStream = nullptr;
    AVStream* heldVideoStream = nullptr;
    int64_t heldBase = 0;       // its sample 0 on the codec's count
    int64_t heldVideoBase = 0;  // its frame 0 on the codec's count
    int64_t heldFrames = 0;     // pictures sent to the codec up to its end
    bool heldWantsSound = false, heldWantsPictures = false;
    bool heldFailed = false;  // writing or completing the last held file failed

    PacketPtr packet;
    PacketPtr both;  // a packet that goes into the held file as well as this one
    int64_t bytesWritten = 0;
    bool failed = false;
    int lastError = 0;  // the FFmpeg error of the last failing write

    ~Encoder() {
        av_dict_free(&muxerOptions);
        av_dict_free(&metadata);
    }

    uint8_t** Scratch(int samples) { return scratch.Get(samples, channels, audio->sample_fmt); }
};

Encoder* Self(CodecEncoder* e) {
    return static_cast<Encoder*>(e);
}

// Keeps why writing failed; true when rc is not an error.
bool Noted(Encoder* e, int rc) {
    if (rc < 0)
        e->lastError = rc;
    return rc >= 0;
}

// ---- set-up ----

uint8_t SetFormat(CodecEncoder* p, const char* name) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !name)
        return 1;
    const AVOutputFormat* format = av_guess_format(name, nullptr, nullptr);
    // A muxer that opens files by name itself (numbered pieces, lists, several outputs) would
    // write where the name leads instead of into the one output.
    if (!format || (format->flags & AVFMT_NOFILE))
        return 2;
    e->oformat = format;
    return 0;
}

CodecPtr MakeContext(const AVCodec* codec) {
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (ctx) {
        ctx->thread_count = 0;  // as many as the machine has
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    return ctx;
}

uint8_t SetVideoCodec(CodecEncoder* p, const char* name) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !name)
        return 1;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return 2;
    e->videoCodec = codec;
    e->video = MakeContext(codec);
    return e->video ? 0 : 3;
}

uint8_t SetAudioCodec(CodecEncoder* p, const char* name) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !name)
        return 1;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return 2;
    e->audioCodec = codec;
    e->audio = MakeContext(codec);
    return e->audio ? 0 : 3;
}

bool ValidSource(int32_t width, int32_t height, int32_t format) {
    return LayoutOf(format, width, height).size > 0;
}

uint8_t SetVideo(CodecEncoder* p, int32_t width, int32_t height, int32_t bitrate, double frameRate,
                 int32_t sw, int32_t sh, int32_t sf, int32_t ml, int32_t mr, int32_t mt, int32_t mb,
                 int32_t pl, int32_t pr, int32_t pt, int32_t pb) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup)
        return 1;
    if (width < 2 || height < 2 || width > 16384 || height > 16384 || bitrate < 0 ||
        !(frameRate >= 0.001 && frameRate <= 1000) || !ValidSource(sw, sh, sf))
        return 2;
    e->width = width;
    e->height = height;
    e->videoBitrate = bitrate;
    e->frameRate = frameRate;
    e->source = Geometry{sw, sh, sf, false, {ml, mr, mt, mb}, {pl, pr, pt, pb}};
    return 0;
}

uint8_t SetAudio(CodecEncoder* p, int32_t rate, int32_t channels, int32_t bitrate,
                 int32_t sourceRate, int32_t sourceChannels) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup)
        return 1;
    if (rate < 0 || channels < 0 || channels > 8 || bitrate < 0 || sourceRate < 1 ||
        sourceChannels < 1 || sourceChannels > 64)
        return 2;
    e->sampleRate = rate ? rate : sourceRate;
    e->channels = channels ? channels : std::min(sourceChannels, 8);
    e->audioBitrate = bitrate;
    e->sourceRate = sourceRate;
    e->sourceChannels = sourceChannels;
    return 0;
}

bool Truthy(const char* value) {
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "no") != 0 &&
           std::strcmp(value, "false") != 0;
}

// Whether key is one of the encoder's own options (x264's "profile" is not the generic one).
bool PrivateOption(AVCodecContext* ctx, const char* key) {
    return ctx && ctx->priv_data && av_opt_find(ctx->priv_data, key, nullptr, 0, 0);
}

// Sets a generic option on a codec context of the kind of stream it is for.
// 0: set; 1: rejected; -1: not an option here.
int SetGenericOption(AVCodecContext* ctx, const char* key, const char* value) {
    if (!ctx)
        return -1;
    const AVOption* o = av_opt_find(ctx, key, nullptr, 0, 0);
    if (!o)
        return -1;
    const int wanted =
        ctx->codec_type == AVMEDIA_TYPE_VIDEO ? AV_OPT_FLAG_VIDEO_PARAM : AV_OPT_FLAG_AUDIO_PARAM;
    if (!(o->flags & wanted) && (o->flags & (AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM)))
        return -1;  // an option of the other kind of stream
    return av_opt_set(ctx, key, value, 0) < 0 ? 1 : 0;
}

uint8_t SetOption(CodecEncoder* p, const char* key, const char* value) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !key || !value)
        return 1;
    const std::string k = key;
    static const std::pair<const char*, const char*> kMetadata[] = {
        {"str_title", "title"},     {"str_author", "artist"},  {"str_copyright", "copyright"},
        {"str_comment", "comment"}, {"rec_timestamp", "date"},
    };
    for (const auto& [option, tag] : kMetadata) {
        if (k != option)
            continue;
        if (!*value)
            return 0;
        const char* also = k == "str_author" ? "author" : k == "rec_timestamp" ? "year" : nullptr;
        if (av_dict_set(&e->metadata, tag, value, 0) < 0 ||
            (also && av_dict_set(&e->metadata, also, value, 0) < 0))
            return 3;
        return 0;
    }
    if (k == "forced-idr")
        e->forcedIdrGiven = true;
    if (k == "str_language") {
        e->language = value;
        return 0;
    }
    if (k == "fix_aspect_ratio") {
        e->keepAspect = Truthy(value);
        return 0;
    }
    if (k == "vtag") {
        if (!e->video || std::strlen(value) != 4)
            return e->video ? 1 : 0;
        e->video->codec_tag = MKTAG(value[0], value[1], value[2], value[3]);
        return 0;
    }
    if (k == "qscale") {
        if (!e->video)
            return 0;
        char* end = nullptr;
        const double q = std::strtod(value, &end);
        if (end == value || *end || q < 0 || q > 255)
            return 1;
        e->video->flags |= AV_CODEC_FLAG_QSCALE;
        e->video->global_quality = static_cast<int>(FF_QP2LAMBDA * q);
        return 0;
    }
    if (k == "pix_fmt") {
        if (!e->video)
            return 0;
        const AVPixelFormat f = av_get_pix_fmt(value);
        if (f == AV_PIX_FMT_NONE)
            return 1;
        e->video->pix_fmt = f;
        return 0;
    }
    // "flags--mv4" = "1" switches the value "mv4" of "flags" on, "0" switches it off.
    const size_t dashes = k.find("--");
    if (dashes != std::string::npos && dashes > 0) {
        const std::string flag = (Truthy(value) ? "+" : "-") + k.substr(dashes + 2);
        return SetOption(p, k.substr(0, dashes).c_str(), flag.c_str());
    }
    // An encoder's own option goes to that encoder only; a generic one to every stream it fits.
    bool own = false;
    for (AVCodecContext* ctx : {e->video.get(), e->audio.get()}) {
        if (!PrivateOption(ctx, key))
            continue;
        if (av_opt_set(ctx->priv_data, key, value, 0) < 0)
            return 1;
        own = true;
    }
    if (own)
        return 0;
    int rc = -1;
    for (AVCodecContext* ctx : {e->video.get(), e->audio.get()}) {
        const int r = SetGenericOption(ctx, key, value);
        if (r == 1)
            return 1;
        if (r == 0)
            rc = 0;
    }
    if (rc == 0)
        return 0;
    if (e->oformat && e->oformat->priv_class) {
        const AVClass* cls = e->oformat->priv_class;
        if (av_opt_find(&cls, key, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
            return av_dict_set(&e->muxerOptions, key, value, 0) < 0 ? 3 : 0;
    }
    return 0;  // nothing here knows the key
}

// ---- begin ----

AVRational FrameRateFor(const AVCodec* codec, double fps) {
    AVRational rate = av_d2q(fps, 100000);
    // The NTSC rates, however they were written.
    for (const AVRational ntsc :
         {AVRational{24000, 1001}, AVRational{30000, 1001}, AVRational{60000, 1001}})
        if (std::abs(av_q2d(ntsc) - fps) < 0.005)
            rate = ntsc;
    if (codec->supported_framerates)
        rate =
            codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    return rate;
}

bool Offers(const AVCodec* codec, AVPixelFormat format) {
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// The limited-range form of a full-range "J" layout.
AVPixelFormat LimitedFormOf(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        default:
            return format;
    }
}

// Players and televisions expect limited range: a full-range layout only for codecs that know
// nothing else (JPEG-style codecs list one first).
AVPixelFormat PixelFormatFor(const AVCodec* codec, AVPixelFormat asked) {
    if (!codec->pix_fmts)
        return asked != AV_PIX_FMT_NONE ? LimitedFormOf(asked) : AV_PIX_FMT_YUV420P;
    const bool jpegStyle = IsFullRange(codec->pix_fmts[0], AVCOL_RANGE_UNSPECIFIED);
    if (asked != AV_PIX_FMT_NONE) {
        if (!jpegStyle && Offers(codec, LimitedFormOf(asked)))
            return LimitedFormOf(asked);
        if (Offers(codec, asked))
            return asked;
    }
    if (jpegStyle)
        return codec->pix_fmts[0];
    if (Offers(codec, AV_PIX_FMT_YUV420P))
        return AV_PIX_FMT_YUV420P;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_YUV420P, 0, nullptr);
}

// Codecs whose usual profiles take 10-bit pictures (HEVC Main 10, VP9 profile 2, AV1 Main):
// a deeper source keeps its depth with them. Others are given 8 bits, as players expect.
bool KeepsDepth(const AVCodec* codec) {
    return codec->id == AV_CODEC_ID_HEVC || codec->id == AV_CODEC_ID_VP9 ||
           codec->id == AV_CODEC_ID_AV1;
}

int DepthOf(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc ? desc->comp[0].depth : 8;
}

// Tags the output with its sample aspect and colour; the pictures written are limited range
// unless the layout is a full-range one.
void DescribeOutput(Encoder* e, AVCodecContext* c) {
    const PictureLook& look = e->outputLook;
    AVRational sar{1, 1};
    if (look.aspect_num > 0 && look.aspect_den > 0)
        av_reduce(&sar.num, &sar.den, look.aspect_num, look.aspect_den, 255);
    c->sample_aspect_ratio = sar;
    c->color_range =
        IsFullRange(c->pix_fmt, AVCOL_RANGE_UNSPECIFIED) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    auto known = [](int code, int count) {
        return code > 0 && code < count && code != 2 && code != 3;
    };
    if (known(look.matrix, AVCOL_SPC_NB))
        c->colorspace = static_cast<AVColorSpace>(look.matrix);
    if (known(look.primaries, AVCOL_PRI_NB))
        c->color_primaries = static_cast<AVColorPrimaries>(look.primaries);
    if (known(look.transfer, AVCOL_TRC_NB))
        c->color_trc = static_cast<AVColorTransferCharacteristic>(look.transfer);
}

int SampleRateFor(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (std::abs(*r - wanted) < std::abs(best - wanted))
            best = *r;
    return best;
}

AVSampleFormat SampleFormatFor(const AVCodec* codec) {
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_S16)
            return *f;
    return codec->sample_fmts[0];
}

// The codec's layout for this many channels: the usual one where it takes that, so that the
// sound goes to its speakers unmixed; else the nearest count it takes.
bool ChannelLayoutFor(const AVCodec* codec, int wanted, AVChannelLayout* layout) {
    if (codec->ch_layouts) {
        AVChannelLayout usual;
        av_channel_layout_default(&usual, wanted);
        const AVChannelLayout* best = nullptr;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (av_channel_layout_compare(l, &usual) == 0) {
                best = l;
                break;
            }
            if (!best || std::abs(l->nb_channels - wanted) < std::abs(best->nb_channels - wanted))
                best = l;
        }
        av_channel_layout_uninit(&usual);
        if (best)
            return av_channel_layout_copy(layout, best) == 0;
    }
    av_channel_layout_default(layout, wanted);
    return true;
}

bool ConfigureProcessor(Encoder* e, const Geometry& g) {
    ProcessorPtr processor(quillon_create_frame_processor());
    if (!processor)
        return false;
    if (processor->ops->SetLook(processor.get(), &e->sourceLook, &e->outputLook) != 0 ||
        processor->ops->SetDeinterlace(processor.get(), e->fieldOrder) != 0 ||
        !SetOutputFormat(processor.get(), e->processorFormat))
        return false;
    const uint8_t rc =
        processor->ops->Configure(processor.get(), e->width, e->height, g.width, g.height, g.format,
                                  g.keepAspect, g.margins[0], g.margins[1], g.margins[2],
                                  g.margins[3], g.pads[0], g.pads[1], g.pads[2], g.pads[3]);
    if (rc != 0)
        return false;
    e->processor = std::move(processor);
    e->source = g;
    return true;
}

bool ConfigureResampler(Encoder* e, int rate, int channels) {
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    SwrContext* raw = nullptr;
    const int rc =
        swr_alloc_set_opts2(&raw, &e->audio->ch_layout, e->audio->sample_fmt, e->audio->sample_rate,
                            &in, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    SwrPtr swr(raw);
    if (rc < 0 || !swr || !SetStandardDownmix(swr.get()) || swr_init(swr.get()) < 0)
        return false;
    e->resampler = std::move(swr);
    e->sourceRate = rate;
    e->sourceChannels = channels;
    return true;
}

// x265 prints its settings and figures on standard error by itself, past FFmpeg's log: it says
// only what went wrong unless the profile sets its log level. False when the option cannot be
// set.
bool QuietX265(AVCodecContext* c, const AVCodec* codec) {
    if (std::strcmp(codec->name, "libx265") != 0 || !c->priv_data)
        return true;
    uint8_t* raw = nullptr;
    if (av_opt_get(c->priv_data, "x265-params", 0, &raw) < 0)
        return true;  // a build without the option: nothing to set
    std::string params = raw ? reinterpret_cast<const char*>(raw) : "";
    av_free(raw);
    if (params.find("log-level") != std::string::npos)
        return true;
    params += params.empty() ? "log-level=error" : ":log-level=error";
    return av_opt_set(c->priv_data, "x265-params", params.c_str(), 0) >= 0;
}

// x265 writes the HDR10 metadata into its messages from its own parameters only; the profile's
// own master-display and max-cll stand. False when the option cannot be set.
bool X265Light(AVCodecContext* c, const AVCodec* codec, const PictureLight& light) {
    const std::string wanted = X265LightParams(light);
    if (wanted.empty() || std::strcmp(codec->name, "libx265") != 0 || !c->priv_data)
        return true;
    uint8_t* raw = nullptr;
    if (av_opt_get(c->priv_data, "x265-params", 0, &raw) < 0)
        return true;
    std::string params = raw ? reinterpret_cast<const char*>(raw) : "";
    av_free(raw);
    if (params.find("master-display") != std::string::npos ||
        params.find("max-cll") != std::string::npos)
        return true;
    params += (params.empty() ? "" : ":") + wanted;
    return av_opt_set(c->priv_data, "x265-params", params.c_str(), 0) >= 0;
}

// How a picture codec takes two passes: its own statistics file, or statistics handed over in
// the codec context.
enum class PassKind { None, OwnFile, X265Params, Context };

PassKind PassKindOf(const AVCodec* codec) {
    const char* const name = codec ? codec->name : "";
    if (std::strcmp(name, "libx264") == 0)
        return PassKind::OwnFile;
    if (std::strcmp(name, "libx265") == 0)
        return PassKind::X265Params;
    for (const char* context : {"libvpx", "libvpx-vp9", "mpeg4"})
        if (std::strcmp(name, context) == 0)
            return PassKind::Context;
    return PassKind::None;
}

// The second pass's statistics, read whole; a file larger than any pass of a film writes is
// refused.
bool ReadStats(Encoder* e) {
    constexpr long kMost = 512L << 20;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(e->statsPath.c_str(), "rbe"), fclose);
    if (!in || std::fseek(in.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(in.get());
    if (size <= 0 || size > kMost || std::fseek(in.get(), 0, SEEK_SET) != 0)
        return false;
    e->statsIn.resize(static_cast<size_t>(size));
    return std::fread(e->statsIn.data(), 1, e->statsIn.size(), in.get()) == e->statsIn.size();
}

bool SetUpPass(Encoder* e, AVCodecContext* c) {
    if (!e->pass)
        return true;
    c->flags |= e->pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
    switch (PassKindOf(e->videoCodec)) {
        case PassKind::OwnFile:
            return av_opt_set(c->priv_data, "stats", e->statsPath.c_str(), 0) >= 0;
        case PassKind::X265Params: {
            uint8_t* raw = nullptr;
            if (av_opt_get(c->priv_data, "x265-params", 0, &raw) < 0)
                return false;
            std::string params = raw ? reinterpret_cast<const char*>(raw) : "";
            av_free(raw);
            params += params.empty() ? "" : ":";
            params += "pass=" + std::to_string(e->pass) + ":stats=" + e->statsPath;
            return av_opt_set(c->priv_data, "x265-params", params.c_str(), 0) >= 0;
        }
        case PassKind::Context:
            // Frame threads keep their statistics in contexts of their own: slices share one.
            c->thread_type &= ~FF_THREAD_FRAME;
            if (e->pass == 2) {
                if (!ReadStats(e))
                    return false;
                c->stats_in = e->statsIn.data();  // the codec reads it while it opens
                return true;
            }
            e->statsOut.reset(std::fopen(e->statsPath.c_str(), "wbe"));
            return e->statsOut != nullptr;
        case PassKind::None:
            break;
    }
    return false;
}

// What a first pass's codec has just handed over, onto the statistics file; each piece once.
bool CollectStats(Encoder* e, AVCodecContext* c) {
    if (!e->statsOut || c != e->video.get() || !c->stats_out || !*c->stats_out)
        return true;
    const size_t length = std::strlen(c->stats_out);
    const bool written = std::fwrite(c->stats_out, 1, length, e->statsOut.get()) == length;
    c->stats_out[0] = '\0';
    return written && std::fflush(e->statsOut.get()) == 0;
}

int OpenVideo(Encoder* e) {
    AVCodecContext* c = e->video.get();
    if (!e->width)
        return 10;  // a video codec without SetVideo
    c->width = e->width;
    c->height = e->height;
    e->rate = FrameRateFor(e->videoCodec, e->frameRate);
    c->time_base = av_inv_q(e->rate);
    c->framerate = e->rate;
    // A layout the profile sets stands; else 10-bit pictures stay so where the codec keeps them.
    const bool deep = e->source.format == PixelFormatI010 && c->pix_fmt == AV_PIX_FMT_NONE &&
                      KeepsDepth(e->videoCodec) && e->videoCodec->pix_fmts &&
                      Offers(e->videoCodec, AV_PIX_FMT_YUV420P10LE);
    c->pix_fmt = PixelFormatFor(e->videoCodec, deep ? AV_PIX_FMT_YUV420P10LE : c->pix_fmt);
    DescribeOutput(e, c);
    if (e->videoBitrate > 0)
        c->bit_rate = e->videoBitrate;
    if (e->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The only pictures asked to be key frames start the pieces of a split: there they start a
    // closed group of pictures, so the encoder can go on into the next piece.
    if (!e->forcedIdrGiven && PrivateOption(c, "forced-idr") &&
        av_opt_set_int(c->priv_data, "forced-idr", 1, 0) < 0)
        return 11;
    if (!QuietX265(c, e->videoCodec) || !X265Light(c, e->videoCodec, e->light) ||
        !SetUpPass(e, c) || avcodec_open2(c, e->videoCodec, nullptr) < 0)
        return 11;
    // The codec has read the first pass's statistics into its own rate control.
    c->stats_in = nullptr;
    std::string().swap(e->statsIn);
    Geometry g = e->source;
    g.keepAspect = e->keepAspect;
    e->processorFormat = DepthOf(c->pix_fmt) > 8 ? PixelFormatI010 : PixelFormatIYUV;
    if (!ConfigureProcessor(e, g))
        return 13;
    const AVPixelFormat made = AvFormatOf(e->processorFormat);
    if (c->pix_fmt != made) {
        e->toCodecFormat.reset(sws_getContext(e->width, e->height, made, e->width, e->height,
                                              c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!e->toCodecFormat)
            return 14;
    }
    e->videoFrame.reset(av_frame_alloc());
    return e->videoFrame ? 0 : 15;
}

// An unopened codec context with the settings of `from`; null when they cannot be copied. A
// codec without options of its own (the WMA encoders) has nothing private to copy.
CodecPtr CopySettings(const AVCodec* codec, AVCodecContext* from) {
    CodecPtr copy = MakeContext(codec);
    if (!copy || av_opt_copy(copy.get(), from) < 0 ||
        (copy->priv_data && codec->priv_class && av_opt_copy(copy->priv_data, from->priv_data) < 0))
        return nullptr;
    return copy;
}

int OpenAudioCodec(Encoder* e) {
    AVCodecContext* c = e->audio.get();
    c->sample_rate = SampleRateFor(e->audioCodec, e->sampleRate);
    c->sample_fmt = SampleFormatFor(e->audioCodec);
    av_channel_layout_uninit(&c->ch_layout);
    if (!ChannelLayoutFor(e->audioCodec, e->channels, &c->ch_layout))
        return 25;
    c->time_base = AVRational{1, c->sample_rate};
    if (e->audioBitrate > 0)
        c->bit_rate = e->audioBitrate;
    if (e->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (avcodec_open2(c, e->audioCodec, nullptr) < 0)
        return 21;
    e->sampleRate = c->sample_rate;
    e->channels = c->ch_layout.nb_channels;
    return 0;
}

int OpenAudio(Encoder* e) {
    if (!e->sampleRate)
        return 20;  // an audio codec without SetAudio
    // Kept for the files that may follow; without them each is made by an encoder of its own.
    e->audioSettings = CopySettings(e->audioCodec, e->audio.get());
    if (const int rc = OpenAudioCodec(e))
        return rc;
    AVCodecContext* c = e->audio.get();
    if (!ConfigureResampler(e, e->sourceRate, e->sourceChannels))
        return 23;
    e->fifo.reset(av_audio_fifo_alloc(c->sample_fmt, e->channels, 4096));
    e->audioFrame.reset(av_frame_alloc());
    return e->fifo && e->audioFrame ? 0 : 24;
}

// Opens a further track's codec like the first one's, at the rate the first one took.
int OpenTrack(Encoder* e, ExtraTrack& t) {
    t.codec = CopySettings(e->audioCodec, e->audioSettings.get());
    if (!t.codec)
        return 26;
    AVCodecContext* c = t.codec.get();
    c->sample_rate = e->sampleRate;
    c->sample_fmt = e->audio->sample_fmt;
    av_channel_layout_uninit(&c->ch_layout);
    if (!ChannelLayoutFor(e->audioCodec, t.channels, &c->ch_layout))
        return 25;
    c->time_base = AVRational{1, c->sample_rate};
    if (e->audioBitrate > 0)
        c->bit_rate = e->audioBitrate;
    if (e->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (avcodec_open2(c, e->audioCodec, nullptr) < 0)
        return 21;
    t.channels = c->ch_layout.nb_channels;
    AVChannelLayout in;
    av_channel_layout_default(&in, t.sourceChannels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &c->ch_layout, c->sample_fmt, c->sample_rate, &in,
                                       AV_SAMPLE_FMT_S16, t.sourceRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    t.resampler.reset(raw);
    if (rc < 0 || !t.resampler || !SetStandardDownmix(t.resampler.get()) ||
        swr_init(t.resampler.get()) < 0)
        return 23;
    t.fifo.reset(av_audio_fifo_alloc(c->sample_fmt, t.channels, 4096));
    t.frame.reset(av_frame_alloc());
    return t.fifo && t.frame ? 0 : 24;
}

// Outputs are local files: no part of a name is taken for an address, and a muxer that opens
// its file again (to move an index to the front) opens it as a file too.
int OpenOutputFile(AVFormatContext* output, const std::string& path) {
    if (av_opt_set(output, "protocol_whitelist", "file", 0) < 0)
        return AVERROR(EINVAL);
    AVDictionary* options = nullptr;
    if (av_dict_set(&options, "protocol_whitelist", "file", 0) < 0)
        return AVERROR(ENOMEM);
    const int rc = avio_open2(&output->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE,
                              &output->interrupt_callback, &options);
    av_dict_free(&options);
    return rc;
}

// The streams of the opened codecs in the current output.
int AddStreams(Encoder* e) {
    if (e->video) {
        AVCodecContext* c = e->video.get();
        e->videoStream = avformat_new_stream(e->output.get(), nullptr);
        if (!e->videoStream || avcodec_parameters_from_context(e->videoStream->codecpar, c) < 0)
            return 12;
        e->videoStream->time_base = c->time_base;
        e->videoStream->avg_frame_rate = e->rate;
        e->videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
        if (!AddStreamLight(e->videoStream, e->light))
            return 12;
    }
    if (e->audio) {
        e->audioStream = avformat_new_stream(e->output.get(), nullptr);
        if (!e->audioStream ||
            avcodec_parameters_from_context(e->audioStream->codecpar, e->audio.get()) < 0)
            return 22;
        e->audioStream->time_base = e->audio->time_base;
    }
    for (const std::unique_ptr<ExtraTrack>& t : e->tracks) {
        t->stream = avformat_new_stream(e->output.get(), nullptr);
        if (!t->stream || avcodec_parameters_from_context(t->stream->codecpar, t->codec.get()) < 0)
            return 22;
        t->stream->time_base = t->codec->time_base;
    }
    for (const std::unique_ptr<SubtitleTrack>& t : e->subtitles) {
        t->stream = avformat_new_stream(e->output.get(), nullptr);
        if (!t->stream)
            return 27;
        AVCodecParameters* par = t->stream->codecpar;
        if (t->codec) {
            if (avcodec_parameters_from_context(par, t->codec.get()) < 0)
                return 27;
        } else {
            par->codec_type = AVMEDIA_TYPE_SUBTITLE;
            par->codec_id = t->copied;
            par->width = t->width;
            par->height = t->height;
            if (!t->extraData.empty()) {
                par->extradata = static_cast<uint8_t*>(
                    av_mallocz(t->extraData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
                if (!par->extradata)
                    return 27;
                std::memcpy(par->extradata, t->extraData.data(), t->extraData.size());
                par->extradata_size = static_cast<int>(t->extraData.size());
            }
        }
        t->stream->time_base = AVRational{1, 1000};
        if ((!t->language.empty() &&
             av_dict_set(&t->stream->metadata, "language", t->language.c_str(), 0) < 0) ||
            (!t->title.empty() &&
             av_dict_set(&t->stream->metadata, "title", t->title.c_str(), 0) < 0))
            return 27;
    }
    return 0;
}

// The sound tracks' own language and title, over the one language of every stream.
int TagTracks(Encoder* e) {
    std::vector<AVStream*> sound;
    if (e->audioStream)
        sound.push_back(e->audioStream);
    for (const std::unique_ptr<ExtraTrack>& t : e->tracks)
        sound.push_back(t->stream);
    for (size_t i = 0; i < sound.size() && i < e->trackTags.size(); ++i) {
        const TrackTags& tags = e->trackTags[i];
        if (!tags.language.empty() &&
            av_dict_set(&sound[i]->metadata, "language", tags.language.c_str(), 0) < 0)
            return 6;
        if (!tags.title.empty() &&
            av_dict_set(&sound[i]->metadata, "title", tags.title.c_str(), 0) < 0)
            return 6;
    }
    return 0;
}

// Starts the file at e->path around the opened codecs.
int OpenMuxer(Encoder* e) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, e->oformat, nullptr, e->path.c_str()) < 0)
        return 2;
    e->output.reset(raw);
    e->bytesWritten = 0;
    if (const int rc = AddStreams(e))
        return rc;
    if (av_dict_copy(&raw->metadata, e->metadata, 0) < 0)
        return 6;
    if (!e->language.empty())
        for (unsigned i = 0; i < raw->nb_streams; ++i)
            if (av_dict_set(&raw->streams[i]->metadata, "language", e->language.c_str(), 0) < 0)
                return 6;
    if (TagTracks(e) != 0)
        return 6;
    AVDictionary* options = nullptr;
    if (av_dict_copy(&options, e->muxerOptions, 0) < 0) {
        av_dict_free(&options);
        return 6;
    }
    if (!(e->oformat->flags & AVFMT_NOFILE) && !Noted(e, OpenOutputFile(raw, e->path))) {
        av_dict_free(&options);
        return 4;
    }
    const int rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    Noted(e, rc);
    if (raw->pb && raw->pb->error < 0)
        Noted(e, raw->pb->error);  // the system's reason is the more telling
    if (rc < 0) {
        // Nothing playable was started: leave no file behind.
        avio_closep(&raw->pb);
        std::remove(e->path.c_str());
        return 5;
    }
    return 0;
}

uint8_t Begin(CodecEncoder* p) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !e->oformat || (!e->video && !e->audio))
        return 1;
    e->packet.reset(av_packet_alloc());
    e->both.reset(av_packet_alloc());
    if (!e->packet || !e->both)
        return 3;
    if (e->video) {
        if (const int rc = OpenVideo(e))
            return static_cast<uint8_t>(rc);
    }
    if (e->audio) {
        if (const int rc = OpenAudio(e))
            return static_cast<uint8_t>(rc);
        for (const std::unique_ptr<ExtraTrack>& t : e->tracks)
            if (const int rc = OpenTrack(e, *t))
                return static_cast<uint8_t>(rc);
    }
    if (const int rc = OpenMuxer(e))
        return static_cast<uint8_t>(rc);
    e->phase = Phase::Encoding;
    return 0;
}

// ---- encoding ----

// Writes pkt, its times on the codec's count, into a file whose time 0 is base there.
bool WritePacket(Encoder* e, AVFormatContext* file, AVStream* st, AVCodecContext* ctx,
                 AVPacket* pkt, int64_t base) {
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts -= base;
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts -= base;
    av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
    pkt->stream_index = st->index;
    if (!Noted(e, av_interleaved_write_frame(file, pkt))) {
        e->failed = true;
        return false;
    }
    return true;
}

// Writes a file's index and closes it, its final size into *size when asked; false, with the
// reason noted, when either fails.
bool CloseFile(Encoder* e, AVFormatContext* file, int64_t* size = nullptr) {
    bool ok = Noted(e, av_write_trailer(file));
    if (AVIOContext* pb = file->pb) {
        avio_flush(pb);
        ok = Noted(e, pb->error) && ok;
        if (size)
            *size = std::max<int64_t>(*size, avio_size(pb));
        ok = Noted(e, avio_closep(&file->pb)) && ok;
    }
    return ok;
}

// Completes the held file; its sound ends at the cut. One that failed is only closed.
bool CompleteHeld(Encoder* e) {
    OutputPtr file = std::move(e->held);
    e->heldAudioStream = e->heldVideoStream = nullptr;
    e->heldWantsSound = e->heldWantsPictures = false;
    const bool ok = !e->heldFailed && CloseFile(e, file.get());
    e->heldFailed = !ok;
    e->failed = e->failed || !ok;
    return ok;
}

// Completes the held file once the codecs owe it nothing more.
bool CompleteHeldWhenDone(Encoder* e) {
    if (!e->held || e->heldWantsSound || e->heldWantsPictures)
        return true;
    return CompleteHeld(e);
}

// A sound packet to the file(s) it belongs to. Where the codec goes on across a cut, the packet
// that reaches over it ends the file before (cut short to the cut), and that packet and the one
// before it start the next file: the decoder needs the one before to make the first right.
bool WriteSoundPacket(Encoder* e, AVPacket* pkt) {
    AVCodecContext* c = e->audio.get();
    const int64_t cut = e->audioBase;
    if (e->held && e->heldWantsSound && pkt->pts != AV_NOPTS_VALUE) {
        if (pkt->pts < cut) {
            if (av_packet_ref(e->both.get(), pkt) < 0)
                return false;
            e->both->duration = std::min<int64_t>(e->both->duration, cut - pkt->pts);
            if (!WritePacket(e, e->held.get(), e->heldAudioStream, c, e->both.get(), e->heldBase)) {
                e->heldFailed = true;
                return false;
            }
        }
        if (pkt->pts + pkt->duration >= cut) {
            e->heldWantsSound = false;
            if (!CompleteHeldWhenDone(e))
                return false;
        }
    }
    const int frame = c->frame_size > 0 ? c->frame_size : 1024;
    if (!e->output || (pkt->pts != AV_NOPTS_VALUE && pkt->pts <= cut - 2 * frame)) {
        av_packet_unref(pkt);  // only the file before needs it
        return true;
    }
    return WritePacket(e, e->output.get(), e->audioStream, c, pkt, cut);
}

bool Write(Encoder* e, AVCodecContext* ctx, AVStream* st) {
    for (;;) {
        const int rc = avcodec_receive_packet(ctx, e->packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        if (ctx == e->audio.get()) {
            if (!WriteSoundPacket(e, e->packet.get()))
                return false;
            continue;
        }
        ++e->packetsOut;
        if (!CollectStats(e, ctx))
            return false;
        AVPacket* pkt = e->packet.get();
        if (e->held && e->heldWantsPictures) {
            // The codec gives its pictures in coding order, those of the file before the cut
            // first: the new file's key frame starts a closed group of pictures.
            const bool before = pkt->pts != AV_NOPTS_VALUE && pkt->pts < e->videoBase;
            if (before) {
                if (!WritePacket(e, e->held.get(), e->heldVideoStream, ctx, pkt,
                                 e->heldVideoBase)) {
                    e->heldFailed = true;
                    return false;
                }
                if (e->packetsOut < e->heldFrames)
                    continue;
            }
            e->heldWantsPictures = false;
            if (!CompleteHeldWhenDone(e))
                return false;
            if (before)
                continue;
        }
        if (!e->output) {
            av_packet_unref(pkt);  // the next file could not be begun
            continue;
        }
        if (!WritePacket(e, e->output.get(), st, ctx, pkt, e->videoBase))
            return false;
    }
}

bool Send(Encoder* e, AVCodecContext* ctx, AVStream* st, const AVFrame* frame) {
    if (avcodec_send_frame(ctx, frame) < 0)
        return false;
    // Most codecs tell their statistics with each packet, libvpx all at once when flushed.
    return Write(e, ctx, st) && CollectStats(e, ctx);
}

bool WriteVideoFrame(Encoder* e) {
    AVFrame* f = e->videoFrame.get();
    f->pts = e->videoBase + e->nextFrame++;
    f->pict_type = e->keyFrameNext ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    e->keyFrameNext = false;
    ++e->framesSent;
    return Send(e, e->video.get(), e->videoStream, f);
}

// Gives f a picture buffer of the codec's format and size from the encoder's pool.
bool GetVideoBuffer(Encoder* e, AVFrame* f) {
    constexpr int kAlign = 64;  // rows a scaler may write a little past
    const auto format = static_cast<AVPixelFormat>(f->format);
    const int size = av_image_get_buffer_size(format, f->width, f->height, kAlign);
    if (size <= 0)
        return false;
    if (!e->videoPool || e->videoPoolSize != size) {
        // Room past the end for codecs that read whole blocks, as a frame's own buffer has.
        e->videoPool.reset(
            av_buffer_pool_init(size + kAlign + AV_INPUT_BUFFER_PADDING_SIZE, nullptr));
        e->videoPoolSize = size;
    }
    if (!e->videoPool)
        return false;
    f->buf[0] = av_buffer_pool_get(e->videoPool.get());
    return f->buf[0] && av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data, format,
                                             f->width, f->height, kAlign) >= 0;
}

// The processor's own picture into the frame, in the same format.
void CopyOut(Encoder* e, AVFrame* f) {
    const Picture* out = e->processor->ops->Output(e->processor.get());
    uint8_t* planes[4];
    int strides[4];
    PlanesOf(out->data, e->processorFormat, out->width, out->height, planes, strides);
    av_image_copy(f->data, f->linesize, const_cast<const uint8_t**>(planes), strides,
                  AvFormatOf(e->processorFormat), e->width, e->height);
}

uint8_t EncodeVideo(CodecEncoder* p, const Picture* picture, double start) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || !e->video || !picture || !std::isfinite(start))
        return 1;
    if (e->failed)
        return 2;
    // The output frame this picture lands on: earlier pictures are dropped, gaps are filled by
    // repeating the last picture.
    const int64_t index = limits::Ticks(std::round(start * av_q2d(e->rate)), 1);
    if (index < e->nextFrame || (e->endFrame > 0 && index >= e->endFrame))
        return 0;
    // A picture in the codec's format is made right in the frame, borders and all.
    const bool direct = !e->toCodecFormat;
    if (!direct && !e->processor->ops->Process(e->processor.get(), picture))
        return 3;
    const int64_t limit = e->nextFrame + 600 * static_cast<int64_t>(av_q2d(e->rate) + 1);
    if (e->haveFrame) {
        while (e->nextFrame < std::min(index, limit))
            if (!WriteVideoFrame(e))
                return 4;
    }
    e->nextFrame = std::max(e->nextFrame, index);
    // A fresh frame each time: the encoder may still hold the last one.
    AVFrame* f = e->videoFrame.get();
    av_frame_unref(f);
    f->format = e->video->pix_fmt;
    f->width = e->width;
    f->height = e->height;
    if (!GetVideoBuffer(e, f))
        return 5;
    if (direct) {
        if (!quillon::ProcessInto(e->processor.get(), picture, f->data, f->linesize)) {
            // Borders too tight for the scaler's overrun: through the processor's own picture.
            if (quillon::FillsFrame(e->processor.get()) ||
                !e->processor->ops->Process(e->processor.get(), picture)) {
                e->haveFrame = false;  // the frame was let go: no gap is filled with it
                return 3;
            }
            CopyOut(e, f);
        }
        e->haveFrame = true;
        return WriteVideoFrame(e) ? 0 : 6;
    }
    const Picture* out = e->processor->ops->Output(e->processor.get());
    uint8_t* planes[4];
    int strides[4];
    PlanesOf(out->data, e->processorFormat, out->width, out->height, planes, strides);
    if (sws_scale(e->toCodecFormat.get(), planes, strides, 0, e->height, f->data, f->linesize) <= 0)
        return 7;
    e->haveFrame = true;
    return WriteVideoFrame(e) ? 0 : 6;
}

// Encodes whole frames from the fifo; with flush, the rest too.
bool DrainFifo(Encoder* e, bool flush) {
    AVCodecContext* c = e->audio.get();
    const bool variable = c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const bool shortLast = flush && (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    while (av_audio_fifo_size(e->fifo.get()) >= frameSize ||
           (flush && av_audio_fifo_size(e->fifo.get()) > 0)) {
        const int available = av_audio_fifo_size(e->fifo.get());
        const int take = std::min(available, frameSize);
        AVFrame* f = e->audioFrame.get();
        av_frame_unref(f);
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0)
            return false;
        // A last short frame is padded with silence where the encoder wants whole frames.
        const bool pad = take < frameSize && !variable && !shortLast && c->frame_size > 0;
        f->nb_samples = pad ? frameSize : take;
        if (av_frame_get_buffer(f, 0) < 0)
            return false;
        if (f->nb_samples > take &&
            av_samples_set_silence(f->extended_data, take, f->nb_samples - take, e->channels,
                                   c->sample_fmt) < 0)
            return false;
        if (av_audio_fifo_read(e->fifo.get(), reinterpret_cast<void**>(f->extended_data), take) !=
            take)
            return false;
        f->pts = e->samplesWritten;
        e->samplesWritten += f->nb_samples;
        if (!Send(e, c, e->audioStream, f))
            return false;
    }
    return true;
}

bool QueueSilence(Encoder* e, int64_t samples) {
    AVCodecContext* c = e->audio.get();
    while (samples > 0) {
        const int n = static_cast<int>(std::min<int64_t>(samples, 4096));
        uint8_t** buffers = e->Scratch(n);
        if (!buffers)
            return false;
        if (av_samples_set_silence(buffers, 0, n, e->channels, c->sample_fmt) < 0 ||
            av_audio_fifo_write(e->fifo.get(), reinterpret_cast<void**>(buffers), n) != n)
            return false;
        e->samplesQueued += n;
        samples -= n;
    }
    return true;
}

uint8_t EncodeAudio(CodecEncoder* p, const uint8_t* data, int32_t length, double start) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || !e->audio || length < 0 || (length && !data))
        return 1;
    if (e->failed)
        return 2;
    AVCodecContext* c = e->audio.get();
    // Keep sound and picture together: a gap in the time line becomes silence.
    if (std::isfinite(start) && start >= 0 && start < limits::kFarSeconds) {
        const int64_t expected = std::llround(start * c->sample_rate);
        const int64_t gap = expected - (e->samplesQueued - e->audioBase);
        if (gap > c->sample_rate / 10 && gap < 600LL * c->sample_rate && !QueueSilence(e, gap))
            return 3;
    }
    const int inSamples = length / (2 * e->sourceChannels);
    if (inSamples == 0)
        return 0;
    const int capacity = swr_get_out_samples(e->resampler.get(), inSamples);
    if (capacity <= 0)
        return 4;
    uint8_t** buffers = e->Scratch(capacity);
    if (!buffers)
        return 5;
    const uint8_t* in = data;
    const int produced = swr_convert(e->resampler.get(), buffers, capacity, &in, inSamples);
    int written = 0;
    if (produced > 0)
        written = av_audio_fifo_write(e->fifo.get(), reinterpret_cast<void**>(buffers), produced);
    if (produced < 0 || written != std::max(produced, 0))
        return 6;
    e->samplesQueued += produced;
    return DrainFifo(e, false) ? 0 : 7;
}

// A further track's packets, straight into the current file.
bool WriteTrack(Encoder* e, ExtraTrack& t) {
    for (;;) {
        const int rc = avcodec_receive_packet(t.codec.get(), e->packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        if (!WritePacket(e, e->output.get(), t.stream, t.codec.get(), e->packet.get(), 0))
            return false;
    }
}

// Encodes a further track's whole frames from its fifo; with flush, the rest too.
bool DrainTrack(Encoder* e, ExtraTrack& t, bool flush) {
    AVCodecContext* c = t.codec.get();
    const bool variable = c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const bool shortLast = flush && (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    while (av_audio_fifo_size(t.fifo.get()) >= frameSize ||
           (flush && av_audio_fifo_size(t.fifo.get()) > 0)) {
        const int take = std::min(av_audio_fifo_size(t.fifo.get()), frameSize);
        AVFrame* f = t.frame.get();
        av_frame_unref(f);
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0)
            return false;
        const bool pad = take < frameSize && !variable && !shortLast && c->frame_size > 0;
        f->nb_samples = pad ? frameSize : take;
        if (av_frame_get_buffer(f, 0) < 0)
            return false;
        if (f->nb_samples > take &&
            av_samples_set_silence(f->extended_data, take, f->nb_samples - take, t.channels,
                                   c->sample_fmt) < 0)
            return false;
        if (av_audio_fifo_read(t.fifo.get(), reinterpret_cast<void**>(f->extended_data), take) !=
            take)
            return false;
        f->pts = t.samplesWritten;
        t.samplesWritten += f->nb_samples;
        if (avcodec_send_frame(c, f) < 0 || !WriteTrack(e, t))
            return false;
    }
    return true;
}

uint8_t EncodeAudioTrack(CodecEncoder* p, int32_t track, const uint8_t* data, int32_t length,
                         double start) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || track < 1 ||
        track > static_cast<int32_t>(e->tracks.size()) || length < 0 || (length && !data))
        return 1;
    if (e->failed)
        return 2;
    ExtraTrack& t = *e->tracks[static_cast<size_t>(track - 1)];
    AVCodecContext* c = t.codec.get();
    // A gap in the track's time line becomes silence, as in the first track.
    if (std::isfinite(start) && start >= 0 && start < limits::kFarSeconds) {
        const int64_t gap = std::llround(start * c->sample_rate) - t.samplesQueued;
        if (gap > c->sample_rate / 10 && gap < 600LL * c->sample_rate) {
            for (int64_t left = gap; left > 0;) {
                const int n = static_cast<int>(std::min<int64_t>(left, 4096));
                uint8_t** buffers = t.Scratch(n);
                if (!buffers ||
                    av_samples_set_silence(buffers, 0, n, t.channels, c->sample_fmt) < 0 ||
                    av_audio_fifo_write(t.fifo.get(), reinterpret_cast<void**>(buffers), n) != n)
                    return 3;
                t.samplesQueued += n;
                left -= n;
            }
        }
    }
    const int inSamples = length / (2 * t.sourceChannels);
    if (inSamples == 0)
        return 0;
    const int capacity = swr_get_out_samples(t.resampler.get(), inSamples);
    if (capacity <= 0)
        return 4;
    uint8_t** buffers = t.Scratch(capacity);
    if (!buffers)
        return 5;
    const uint8_t* in = data;
    const int produced = swr_convert(t.resampler.get(), buffers, capacity, &in, inSamples);
    int written = 0;
    if (produced > 0)
        written = av_audio_fifo_write(t.fifo.get(), reinterpret_cast<void**>(buffers), produced);
    if (produced < 0 || written != std::max(produced, 0))
        return 6;
    t.samplesQueued += produced;
    return DrainTrack(e, t, false) ? 0 : 7;
}

// A file of known length ends with its last picture held to that length, as the frames up to the
// next picture are in one file; pictures at a lower rate than the frames leave some out there.
bool FillToFileEnd(Encoder* e) {
    if (!e->video || !e->haveFrame || e->endFrame <= 0)
        return true;
    const int64_t missing = e->endFrame - e->nextFrame;
    // More missing than a second: the pictures ended before the file, as the source's did.
    if (missing <= 0 || missing > std::max<int64_t>(1, std::llround(av_q2d(e->rate))))
        return true;
    for (int64_t i = 0; i < missing; ++i)
        if (!WriteVideoFrame(e))
            return false;
    return true;
}

// Ends the sound codec: its last packets go into the current file and the held one.
bool EndSound(Encoder* e) {
    if (!e->audio)
        return true;
    const bool ok = DrainFifo(e, true) && Send(e, e->audio.get(), e->audioStream, nullptr);
    e->heldWantsSound = false;  // all it had is out
    return ok;
}

// Writes out what the codecs still hold and completes the current file.
bool FinishFile(Encoder* e) {
    bool ok = !e->failed;
    if (e->video)
        ok = Send(e, e->video.get(), e->videoStream, nullptr) && ok;
    ok = EndSound(e) && ok;
    for (const std::unique_ptr<ExtraTrack>& t : e->tracks)
        ok = DrainTrack(e, *t, true) && avcodec_send_frame(t->codec.get(), nullptr) >= 0 &&
             WriteTrack(e, *t) && ok;
    if (e->held)
        ok = CompleteHeld(e) && ok;  // had it had all it was owed, it would be complete
    return CloseFile(e, e->output.get(), &e->bytesWritten) && ok;
}

uint8_t End(CodecEncoder* p) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding)
        return e->phase == Phase::Ended ? 0 : 1;
    e->phase = Phase::Ended;
    const bool filled = FillToFileEnd(e);
    return FinishFile(e) && filled ? 0 : 2;
}

// Picture codecs that make a key frame when asked and give every picture back at once unless set
// up to reorder; others may hold pictures back or ignore the request.
bool TakesKeyFramesAtOnce(const AVCodec* codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    if (d && (d->props & AV_CODEC_PROP_INTRA_ONLY))
        return true;  // every picture is one
    static const char* const kNames[] = {"mpeg4",      "h263",       "h263p",   "flv",
                                         "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v2",
                                         "wmv1",       "wmv2",       "rv10",    "rv20"};
    for (const char* name : kNames)
        if (std::strcmp(codec->name, name) == 0)
            return true;
    return false;
}

// Encoders that look ahead and reorder, and start a closed group of pictures at a picture asked to
// be a key frame when forced-idr is on: every picture before it is coded, and given back, first.
bool StartsClosedGroupsWhenAsked(const Encoder* e) {
    const char* const name = e->videoCodec->name;
    if (std::strcmp(name, "libx264") != 0 && std::strcmp(name, "libx265") != 0)
        return false;
    int64_t forced = 0;
    return av_opt_get_int(e->video->priv_data, "forced-idr", 0, &forced) >= 0 && forced > 0;
}

bool CanGoOn(const Encoder* e) {
    if ((e->audio && !e->audioSettings) || !e->tracks.empty())
        return false;
    if (!e->video)
        return true;
    const int passes = AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2;
    const AVCodecContext* c = e->video.get();
    // The pictures the codec still holds go to the file before the cut, and only one file at a
    // time waits for them.
    if ((c->flags & passes) || (e->held && e->heldWantsPictures))
        return false;
    if (TakesKeyFramesAtOnce(e->videoCodec) && c->max_b_frames <= 0 && c->has_b_frames == 0)
        return true;
    return StartsClosedGroupsWhenAsked(e);
}

// A sound codec whose packets each need only the one before to decode goes on across a cut, in
// a file type whose edit lists say where in a packet the sound starts and ends. A fresh codec per
// file would spend its first, dearest, second again at every cut.
bool KeepsSoundAcrossFiles(const Encoder* e) {
    const AVCodecContext* c = e->audio.get();
    if (!c || std::strcmp(e->audioCodec->name, "aac") != 0 || c->frame_size <= 0)
        return false;
    // Main and LTP profiles predict from further back.
    if (c->profile != FF_PROFILE_UNKNOWN && c->profile != FF_PROFILE_AAC_LOW &&
        c->profile != FF_PROFILE_MPEG2_AAC_LOW)
        return false;
    static const char* const kEditLists[] = {"mp4", "mov", "ipod", "3gp", "3g2", "psp"};
    if (std::none_of(std::begin(kEditLists), std::end(kEditLists),
                     [e](const char* name) { return std::strcmp(e->oformat->name, name) == 0; }))
        return false;
    // Fragmented files, or files told not to have edit lists, start their sound where its
    // packets do; only flags known to leave the file whole keep it.
    for (const char* key : {"frag_duration", "frag_size", "min_frag_duration", "use_editlist"})
        if (av_dict_get(e->muxerOptions, key, nullptr, 0))
            return false;
    const AVDictionaryEntry* flags = av_dict_get(e->muxerOptions, "movflags", nullptr, 0);
    if (!flags)
        return true;
    static const char* const kWholeFile[] = {
        "faststart",  "disable_chpl",      "write_colr",          "write_gama",
        "prefer_icc", "use_metadata_tags", "negative_cts_offsets"};
    const std::string value = flags->value;
    size_t at = 0;
    while (at < value.size()) {
        const size_t end = value.find_first_of("+-| ", at);
        const std::string flag = value.substr(at, end == std::string::npos ? end : end - at);
        if (!flag.empty() && std::none_of(std::begin(kWholeFile), std::end(kWholeFile),
                                          [&flag](const char* name) { return flag == name; }))
            return false;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return true;
}

// Ends the codecs into the held file, when the next file could not be begun.
bool FlushIntoHeld(Encoder* e) {
    e->output.reset();  // the next file's packets go nowhere
    bool ok = true;
    if (e->heldWantsPictures)
        ok = Send(e, e->video.get(), nullptr, nullptr);
    if (e->heldWantsSound)
        ok = EndSound(e) && ok;
    if (e->held)
        ok = CompleteHeld(e) && ok;
    return ok;
}

uint8_t ContinueInto(CodecEncoder* p, const char* path) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || e->failed || !path || !*path || !CanGoOn(e))
        return 1;
    // From here on the encoder is either in the new file or ended.
    e->phase = Phase::Ended;
    const bool filled = FillToFileEnd(e);
    // A file still held for its sound (a piece with almost no sound) is completed by ending the
    // codec, which starts afresh for the new file.
    const bool keepSound = filled && !e->held && KeepsSoundAcrossFiles(e);
    if (!keepSound) {
        bool ended = EndSound(e);
        if (e->held)
            ended = CompleteHeld(e) && ended;
        if (!ended || !filled) {
            e->failed = true;
            return 2;
        }
    }
    const bool owesPictures = e->video && e->framesSent != e->packetsOut;
    if (keepSound || owesPictures) {
        e->held = std::move(e->output);
        e->heldAudioStream = e->audioStream;
        e->heldVideoStream = e->videoStream;
        e->heldBase = e->audioBase;
        e->heldVideoBase = e->videoBase;
        e->heldFrames = e->framesSent;
        e->heldWantsSound = keepSound;
        e->heldWantsPictures = owesPictures;
        e->heldFailed = false;
        if (keepSound)
            e->audioBase = e->samplesQueued;
    } else if (!CloseFile(e, e->output.get(), &e->bytesWritten)) {
        e->failed = true;
        return 2;
    }
    // The new file cannot be begun: the one before is completed with what the codecs hold.
    auto beginFailed = [e] { return e->held && !FlushIntoHeld(e) ? 2 : 3; };
    if (!keepSound && e->audio) {
        CodecPtr fresh = CopySettings(e->audioCodec, e->audioSettings.get());
        if (!fresh)
            return beginFailed();
        e->audio = std::move(fresh);
        if (OpenAudioCodec(e) != 0)
            return beginFailed();
        av_audio_fifo_reset(e->fifo.get());
        e->samplesQueued = e->samplesWritten = e->audioBase = 0;
    }
    e->path = path;
    e->videoBase += e->nextFrame;
    e->nextFrame = 0;
    e->endFrame = 0;
    e->haveFrame = false;
    e->keyFrameNext = true;
    if (OpenMuxer(e) != 0)
        return beginFailed();
    e->phase = Phase::Encoding;
    return 0;
}

uint8_t SetFileEnd(CodecEncoder* p, double seconds) {
    Encoder* e = Self(p);
    if (!e->video)
        return 0;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > limits::kFarSeconds || !e->rate.num)
        return 1;
    // A frame belongs to the file its time rounds into, as a picture belongs to its frame.
    e->endFrame = seconds > 0 ? std::max<int64_t>(1, std::llround(seconds * av_q2d(e->rate))) : 0;
    return 0;
}

uint8_t HoldsPreviousFile(CodecEncoder* p) {
    Encoder* e = Self(p);
    if (e->heldFailed)
        return 2;
    return e->held ? 1 : 0;
}

int64_t OutputSize(CodecEncoder* p) {
    Encoder* e = Self(p);
    if (e->phase == Phase::Encoding && e->output && e->output->pb) {
        AVIOContext* pb = e->output->pb;
        // What the muxer has handed on, plus what still waits in its buffer.
        e->bytesWritten = std::max<int64_t>(e->bytesWritten, avio_tell(pb));
    }
    return e->bytesWritten;
}

int32_t HeldPictures(CodecEncoder* p) {
    const Encoder* e = Self(p);
    return e->video ? static_cast<int32_t>(std::max<int64_t>(0, e->framesSent - e->packetsOut)) : 0;
}

uint8_t ReconfigureAudio(CodecEncoder* p, int32_t rate, int32_t channels) {
    Encoder* e = Self(p);
    if (!e->audio || rate < 1 || channels < 1 || channels > 64)
        return 1;
    if (e->phase != Phase::Encoding) {
        e->sourceRate = rate;
        e->sourceChannels = channels;
        return 0;
    }
    return ConfigureResampler(e, rate, channels) ? 0 : 2;
}

uint8_t ReconfigureVideo(CodecEncoder* p, int32_t sw, int32_t sh, int32_t sf, uint8_t keepAspect,
                         int32_t ml, int32_t mr, int32_t mt, int32_t mb, int32_t pl, int32_t pr,
                         int32_t pt, int32_t pb) {
    Encoder* e = Self(p);
    if (!e->video || !ValidSource(sw, sh, sf))
        return 1;
    const Geometry g{sw, sh, sf, keepAspect != 0, {ml, mr, mt, mb}, {pl, pr, pt, pb}};
    if (e->phase != Phase::Encoding) {
        e->source = g;
        e->keepAspect = keepAspect != 0;
        return 0;
    }
    return ConfigureProcessor(e, g) ? 0 : 2;
}

bool ValidLook(const PictureLook* look) {
    return look && look->aspect_num >= 0 && look->aspect_den >= 0;
}

uint8_t SetSourceLook(CodecEncoder* p, const PictureLook* look) {
    if (!ValidLook(look))
        return 1;
    Self(p)->sourceLook = *look;
    return 0;
}

uint8_t SetLight(CodecEncoder* p, const PictureLight* light) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup)
        return 1;
    e->light = light ? *light : PictureLight{};
    return 0;
}

uint8_t SetDeinterlace(CodecEncoder* p, uint8_t fieldOrder) {
    if (fieldOrder > FieldOrderBottomFirst)
        return 1;
    Self(p)->fieldOrder = fieldOrder;
    return 0;
}

uint8_t SetOutputLook(CodecEncoder* p, const PictureLook* look) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !ValidLook(look))
        return 1;
    e->outputLook = *look;
    return 0;
}

uint8_t SetPass(CodecEncoder* p, uint8_t pass, const char* statsPath) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || pass < 1 || pass > 2 || !statsPath || !*statsPath)
        return 2;
    if (PassKindOf(e->videoCodec) == PassKind::None)
        return 1;
    // x265 reads its parameters as name=value pairs between colons.
    if (PassKindOf(e->videoCodec) == PassKind::X265Params &&
        std::strpbrk(statsPath, ":=") != nullptr)
        return 2;
    e->pass = pass;
    e->statsPath = statsPath;
    return 0;
}

uint8_t HasVideo(CodecEncoder* p) {
    return Self(p)->video != nullptr;
}
uint8_t HasAudio(CodecEncoder* p) {
    return Self(p)->audio != nullptr;
}
int32_t OutputWidth(CodecEncoder* p) {
    return Self(p)->width;
}
int32_t OutputHeight(CodecEncoder* p) {
    return Self(p)->height;
}
double OutputFrameRate(CodecEncoder* p) {
    Encoder* e = Self(p);
    return e->rate.num ? av_q2d(e->rate) : e->frameRate;
}
int32_t OutputSampleRate(CodecEncoder* p) {
    return Self(p)->sampleRate;
}
int32_t OutputChannels(CodecEncoder* p) {
    return Self(p)->channels;
}
int32_t LastError(CodecEncoder* p) {
    return Self(p)->lastError;
}

uint8_t AddAudioTrack(CodecEncoder* p, int32_t channels, int32_t sourceRate,
                      int32_t sourceChannels) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !e->audio || !e->sampleRate)
        return 1;
    if (channels < 0 || channels > 8 || sourceRate < 1 || sourceChannels < 1 ||
        sourceChannels > 64 || e->tracks.size() >= 15)
        return 2;
    auto t = std::make_unique<ExtraTrack>();
    t->channels = channels ? channels : std::min(sourceChannels, 8);
    t->sourceRate = sourceRate;
    t->sourceChannels = sourceChannels;
    e->tracks.push_back(std::move(t));
    return 0;
}

uint8_t SetTag(CodecEncoder* p, const char* key, const char* value) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !key || !value)
        return 1;
    static const char* const kKeys[] = {"title",    "date",   "creation_time",
                                        "location", "artist", "comment"};
    if (std::none_of(std::begin(kKeys), std::end(kKeys),
                     [key](const char* k) { return std::strcmp(k, key) == 0; }))
        return 2;
    if (!*value)
        return 0;
    return av_dict_set(&e->metadata, key, value, 0) < 0 ? 3 : 0;
}

uint8_t AddChapter(CodecEncoder* p, double start, double end, const char* title) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || !e->output || !(start >= 0) || !(end > start) ||
        end > limits::kFarSeconds)
        return 1;
    AVFormatContext* out = e->output.get();
    if (out->nb_chapters >= 1000)
        return 2;
    auto* c = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!c)
        return 3;
    c->id = out->nb_chapters + 1;
    c->time_base = AVRational{1, 1000};
    c->start = std::llround(start * 1000);
    c->end = std::llround(end * 1000);
    if ((title && *title && av_dict_set(&c->metadata, "title", title, 0) < 0) ||
        av_dynarray_add_nofree(&out->chapters, reinterpret_cast<int*>(&out->nb_chapters), c) < 0) {
        av_dict_free(&c->metadata);
        av_free(c);
        return 3;
    }
    return 0;
}

uint8_t SetTrackTags(CodecEncoder* p, int32_t track, const char* language, const char* title) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || track < 0 || track > 15)
        return 1;
    if (e->trackTags.size() <= static_cast<size_t>(track))
        e->trackTags.resize(static_cast<size_t>(track) + 1);
    e->trackTags[static_cast<size_t>(track)] = {language ? language : "", title ? title : ""};
    return 0;
}

// The codec a format stores a source's subtitles with: NONE where it takes none like them.
AVCodecID SubtitleCodecFor(const AVOutputFormat* format, const SourceSubtitleTrack& source) {
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(source.codec);
    const AVCodecID id = d ? d->id : AV_CODEC_ID_NONE;
    const std::string name = format ? format->name : "";
    if (name == "matroska") {
        if (source.picture)
            return id == AV_CODEC_ID_DVD_SUBTITLE || id == AV_CODEC_ID_HDMV_PGS_SUBTITLE ||
                           id == AV_CODEC_ID_DVB_SUBTITLE
                       ? id
                       : AV_CODEC_ID_NONE;
        return id == AV_CODEC_ID_ASS || id == AV_CODEC_ID_WEBVTT ? id : AV_CODEC_ID_SUBRIP;
    }
    if (source.picture)
        return AV_CODEC_ID_NONE;
    if (name == "webm")
        return AV_CODEC_ID_WEBVTT;
    if (name == "mp4" || name == "mov")
        return AV_CODEC_ID_MOV_TEXT;
    return AV_CODEC_ID_NONE;
}

uint8_t AddSubtitleTrack(CodecEncoder* p, const SourceSubtitleTrack* source) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Setup || !e->oformat || !source || e->subtitles.size() >= 32 ||
        source->header_size < 0 || source->header_size > static_cast<int>(sizeof source->header))
        return 1;
    const AVCodecID id = SubtitleCodecFor(e->oformat, *source);
    if (id == AV_CODEC_ID_NONE)
        return 2;
    auto t = std::make_unique<SubtitleTrack>();
    t->language.assign(source->language, strnlen(source->language, sizeof source->language));
    t->title.assign(source->title, strnlen(source->title, sizeof source->title));
    if (source->picture) {
        t->copied = id;
        t->extraData.assign(source->header, source->header + source->header_size);
        t->width = std::max(0, source->width);
        t->height = std::max(0, source->height);
        e->subtitles.push_back(std::move(t));
        return 0;
    }
    // Text codecs are told the styles the source's decoder described its text with.
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec || source->header_size == 0)
        return 1;
    t->codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = t->codec.get();
    if (!c)
        return 1;
    c->time_base = AVRational{1, 1000};
    c->subtitle_header =
        static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(source->header_size) + 1));
    if (!c->subtitle_header)
        return 1;
    std::memcpy(c->subtitle_header, source->header, static_cast<size_t>(source->header_size));
    c->subtitle_header_size = source->header_size;
    if (e->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return 1;
    e->subtitles.push_back(std::move(t));
    return 0;
}

uint8_t WriteSubtitle(CodecEncoder* p, int32_t track, double start, double end, const uint8_t* data,
                      int32_t length) {
    Encoder* e = Self(p);
    if (e->phase != Phase::Encoding || !e->output || track < 0 ||
        track >= static_cast<int32_t>(e->subtitles.size()) || !data || length <= 0 ||
        length > (1 << 24) || !(start >= 0) || !(end > start) || end > limits::kFarSeconds)
        return 1;
    SubtitleTrack& t = *e->subtitles[static_cast<size_t>(track)];
    if (!t.stream)
        return 1;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return 3;
    const int64_t from = std::llround(start * 1000), to = std::llround(end * 1000);
    if (t.codec) {
        // The event goes in as one ASS line, with the order it is read in counted per file.
        std::string line(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        AVSubtitleRect rect{};
        AVSubtitleRect* rects[] = {&rect};
        rect.type = SUBTITLE_ASS;
        rect.ass = line.data();
        AVSubtitle sub{};
        sub.num_rects = 1;
        sub.rects = rects;
        sub.start_display_time = 0;
        sub.end_display_time = static_cast<uint32_t>(to - from);
        sub.pts = av_rescale_q(from, AVRational{1, 1000}, AV_TIME_BASE_Q);
        std::vector<uint8_t> out(static_cast<size_t>(length) * 4 + 1024);
        const int size =
            avcodec_encode_subtitle(t.codec.get(), out.data(), static_cast<int>(out.size()), &sub);
        if (size < 0)
            return 2;
        if (size == 0)
            return 0;
        if (av_new_packet(pkt.get(), size) < 0)
            return 3;
        std::memcpy(pkt->data, out.data(), static_cast<size_t>(size));
    } else {
        if (av_new_packet(pkt.get(), length) < 0)
            return 3;
        std::memcpy(pkt->data, data, static_cast<size_t>(length));
    }
    pkt->pts = pkt->dts = av_rescale_q(from, AVRational{1, 1000}, t.stream->time_base);
    pkt->duration = av_rescale_q(to - from, AVRational{1, 1000}, t.stream->time_base);
    pkt->flags |= AV_PKT_FLAG_KEY;
    pkt->stream_index = t.stream->index;
    if (!Noted(e, av_interleaved_write_frame(e->output.get(), pkt.get())))
        return 2;
    return 0;
}

constexpr CodecEncoderOps kOps = {SetVideoCodec,
                                  SetAudioCodec,
                                  SetFormat,
                                  SetAudio,
                                  SetVideo,
                                  HasVideo,
                                  HasAudio,
                                  OutputWidth,
                                  OutputHeight,
                                  OutputFrameRate,
                                  OutputSampleRate,
                                  Begin,
                                  End,
                                  OutputChannels,
                                  EncodeAudio,
                                  SetOption,
                                  OutputSize,
                                  EncodeVideo,
                                  ReconfigureAudio,
                                  ReconfigureVideo,
                                  LastError,
                                  SetSourceLook,
                                  SetOutputLook,
                                  ContinueInto,
                                  HoldsPreviousFile,
                                  SetFileEnd,
                                  HeldPictures,
                                  SetDeinterlace,
                                  AddAudioTrack,
                                  EncodeAudioTrack,
                                  SetTrackTags,
                                  SetTag,
                                  AddChapter,
                                  SetPass,
                                  SetLight,

                                  AddSubtitleTrack,
                                  WriteSubtitle};

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

CodecEncoder* quillon_create_encoder(const char* output_path) {
    if (!output_path || !*output_path)
        return nullptr;
    auto* e = new (std::nothrow) Encoder{};
    if (!e)
        return nullptr;
    e->ops = &kOps;
    e->path = output_path;
    return e;
}

void quillon_free_encoder(CodecEncoder* encoder) {
    if (!encoder)
        return;
    End(encoder);  // a file that was begun is always finished
    delete static_cast<Encoder*>(encoder);
}

}  // extern "C"
