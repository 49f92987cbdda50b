// CodecDecoder: reads a file with libavformat, decodes one video and one audio stream with
// libavcodec on a worker thread and hands pictures and 16-bit PCM to the caller's callbacks.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>

#include "AudioOutput.h"
#include "Av.h"
#include "Continuity.h"
#include "Deinterlacer.h"
#include "JumpedLength.h"
#include "Layout.h"
#include "Light.h"
#include "Look.h"
#include "SourceInput.h"
#include "TimeLimits.h"

// The media record's layout, as the program reads it.
static_assert(offsetof(CodecMediaInfo, duration) == 40);
static_assert(offsetof(CodecMediaInfo, duration_known) == 52);
static_assert(offsetof(CodecMediaInfo, has_video) == 53);
static_assert(offsetof(CodecMediaInfo, pixel_format) == 54);
static_assert(offsetof(CodecMediaInfo, video_count) == 56);
static_assert(offsetof(CodecMediaInfo, video) == 64);
static_assert(sizeof(CodecVideoEntry) == 56);
static_assert(offsetof(CodecVideoEntry, frame_rate) == 48);
static_assert(offsetof(CodecMediaInfo, has_audio) == 960);
static_assert(offsetof(CodecMediaInfo, audio_count) == 964);
static_assert(offsetof(CodecMediaInfo, audio) == 968);
static_assert(sizeof(CodecAudioEntry) == 40);
// The looks of the video entries follow the fields above, which keep their places.
static_assert(offsetof(CodecMediaInfo, video_look) == 1608);
static_assert(sizeof(CodecVideoLook) == 8);
static_assert(offsetof(CodecVideoLook, field_order) == 5);
static_assert(offsetof(CodecVideoLook, depth) == 6);
static_assert(offsetof(CodecMediaInfo, audio_tags) == 1736);
static_assert(sizeof(CodecAudioTags) == 64);
static_assert(sizeof(CodecMediaInfo) == 2760);

namespace quillon {
namespace {

constexpr int kMaxStreams = 16;
constexpr double kEpsilon = 1e-3;  // timestamps are rounded to the stream's time base
// The longest a single open or read of the source may take.
constexpr std::chrono::seconds kIoLimit{20};

using Clock = std::chrono::steady_clock;

enum class Flow { Continue, Done, Stop };

// A further sound track decoded beside the chosen one, into sound of its own rate and channels.
struct TrackSound {
    AVStream* stream = nullptr;
    CodecPtr codec;
    SwrPtr swr;
    AVChannelLayout swrLayout{};
    int swrFormat = -1, swrRate = 0;
    int channels = 0, sampleRate = 0;
    std::vector<uint8_t> pcm;
    double soundEnd = -1;  // as the chosen track's
    bool done = false;

    TrackSound() = default;
    TrackSound(TrackSound&& other) noexcept
        : stream(other.stream),
          codec(std::move(other.codec)),
          swr(std::move(other.swr)),
          swrFormat(other.swrFormat),
          swrRate(other.swrRate),
          channels(other.channels),
          sampleRate(other.sampleRate),
          pcm(std::move(other.pcm)),
          soundEnd(other.soundEnd),
          done(other.done) {
        swrLayout = other.swrLayout;
        other.swrLayout = AVChannelLayout{};
    }
    TrackSound& operator=(TrackSound&&) = delete;
    ~TrackSound() { av_channel_layout_uninit(&swrLayout); }
};

struct Decoder : CodecDecoder {
    std::string path;

    // Opened file.
    FormatPtr format;
    std::vector<int> videoStreams, audioStreams;
    std::vector<double> pictureRates;  // of each video stream, 0 when not known
    CodecOpenParams params{};
    double fileStart = 0;
    // The file's length where its timestamps jump and FFmpeg's, taken from them, is far off; -1
    // where FFmpeg's stands.
    double steadyLength = -1;
    bool untouched = false;  // nothing read since the open: reading starts at the beginning

    // Choices.
    int videoChoice = 0, audioChoice = 0;
    std::vector<int> trackChoices;  // further sound tracks, among audioStreams
    double rangeStart = -1, rangeEnd = -1;
    std::optional<double> startAt;  // a position set while stopped

    // Prepared decoding.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVStream* passedVideo = nullptr;  // the chosen pictures, read but not decoded
    CodecPtr videoCodec, audioCodec;
    std::vector<TrackSound> tracks;  // the further ones, in the order chosen
    double frameDuration = 0.04;
    Picture* picture = nullptr;
    int turns = 0;               // quarter turns clockwise that make pictures upright
    Picture* flat = nullptr;     // a picture before its turn, IYUV
    Picture* upright = nullptr;  // a turned picture on its way to a packed layout
    SwsPtr sws, uprightSws;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1, swsFull = -1;
    SwrPtr swr;
    AVChannelLayout swrLayout{};
    int swrFormat = -1, swrRate = 0;
    int channels = 0, sampleRate = 0;
    std::vector<uint8_t> pcm;
    // The pictures of the current run: where the last one delivered starts and until when it
    // shows (-1 before the first), and the start of one that came past the range's end.
    double shownStart = -1, shownEnd = -1, pastEnd = -1;
    bool picturesEnded = false;
    // The latest picture before where the run starts, kept as decoded, not yet converted: it is the
    // one showing at the start when the next one comes later.
    FramePtr before;
    double beforeEnd = -1;
    // Where the sound delivered so far ends: a block without a time of its own (the later blocks
    // of a packet that holds several) follows on from there. Negative until a block is placed.
    double soundEnd = -1;

    // Running.
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    bool paused = false;
    bool previewing = false;
    std::optional<double> seekTarget;
    std::atomic<int> state{CodecStateStopped};
    std::atomic<double> position{0};
    std::atomic<double> passedVideoEnd{-1};
    std::atomic<int> volume{100};
    Continuity continuity;
    std::atomic<Clock::rep> ioDeadline{0};  // FFmpeg gives up reading past it
    std::atomic<bool> ioStop{false};        // Stop: a read that waits gives up

    // Preview clock: media time `origin` plays at wall time `wallOrigin`.
    double origin = 0;
    Clock::time_point wallOrigin;
    Clock::time_point pausedAt;
    AudioOutput audioOut;

    ~Decoder() {
        StopWorker();
        CloseFile();
        quillon_free_picture(picture);
        quillon_free_picture(flat);
        quillon_free_picture(upright);
        av_channel_layout_uninit(&swrLayout);
    }

    void StopWorker();
    void CloseCodecs();
    void CloseFile();
};

Decoder* Self(CodecDecoder* d) {
    return static_cast<Decoder*>(d);
}

// Starts the time a single open or read of the source is given.
void ArmIoDeadline(Decoder* d) {
    d->ioDeadline = (Clock::now() + kIoLimit).time_since_epoch().count();
}

int IoExpired(void* self) {
    const auto* d = static_cast<const Decoder*>(self);
    if (ReadsInterrupted() || d->ioStop.load(std::memory_order_relaxed))
        return 1;
    if (d->params.version >= 4 && d->params.interrupt &&
        __atomic_load_n(d->params.interrupt, __ATOMIC_RELAXED) != 0)
        return 1;
    return Clock::now().time_since_epoch().count() > d->ioDeadline ? 1 : 0;
}

// Only regular files are sources: a FIFO or a device would block or never end.
bool RegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void Decoder::StopWorker() {
    if (!worker.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    wake.notify_all();
    if (worker.get_id() == std::this_thread::get_id())
        return;  // asked from a callback
    worker.join();
}

void Decoder::CloseCodecs() {
    videoCodec.reset();
    audioCodec.reset();
    sws.reset();
    uprightSws.reset();
    swr.reset();
    swsFormat = swrFormat = swsFull = -1;
    videoStream = audioStream = passedVideo = nullptr;
    tracks.clear();
}

void Decoder::CloseFile() {
    CloseCodecs();
    format.reset();
    steadyLength = -1;
    videoStreams.clear();
    pictureRates.clear();
    audioStreams.clear();
}

const char* CodecName(AVCodecID id) {
    // The program knows AAC under this name.
    return id == AV_CODEC_ID_AAC ? "mpeg4aac" : avcodec_get_name(id);
}

double SecondsOf(int64_t ts, AVRational tb) {
    return static_cast<double>(ts) * av_q2d(tb);
}

// Seconds of a clock text, "HH:MM:SS.fraction", as Matroska's stream tags give a length; -1 for
// other text.
double ClockSeconds(const char* text) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (!text || std::sscanf(text, "%d:%d:%lf", &hours, &minutes, &seconds) != 3 || hours < 0 ||
        minutes < 0 || minutes > 59 || !(seconds >= 0 && seconds < 60))
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// Where a stream ends as the file states it, in seconds from the file's start; -1 when it does
// not say.
double StatedEnd(const Decoder* d, const AVStream* st) {
    double length = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        length = SecondsOf(st->duration, st->time_base);
    else if (const AVDictionaryEntry* tag = av_dict_get(st->metadata, "DURATION", nullptr, 0))
        length = ClockSeconds(tag->value);
    if (!(length > 0) || length > limits::kFarSeconds)
        return -1;
    const double start = st->start_time != AV_NOPTS_VALUE
                             ? SecondsOf(st->start_time, st->time_base) - d->fileStart
                             : 0;
    return std::max(0.0, start) + length;
}

// Where the pictures and sound there are to decode end, when the file says so for each of them;
// -1 otherwise. A file's own length also covers its subtitles and other tracks, or is a figure
// of its header, and may reach past them.
double StreamsEnd(const Decoder* d) {
    double end = -1;
    for (const std::vector<int>* streams : {&d->videoStreams, &d->audioStreams}) {
        for (const int index : *streams) {
            const double e = StatedEnd(d, d->format->streams[index]);
            if (e < 0)
                return -1;
            end = std::max(end, e);
        }
    }
    return end;
}

// The order a stream's fields are shown in, as its codec or container flags it.
uint8_t FieldOrderOf(AVFieldOrder order) {
    switch (order) {
        case AV_FIELD_PROGRESSIVE:
            return FieldOrderProgressive;
        case AV_FIELD_TT:
        case AV_FIELD_BT:  // bottom coded first, top shown first
            return FieldOrderTopFirst;
        case AV_FIELD_BB:
        case AV_FIELD_TB:
            return FieldOrderBottomFirst;
        default:
            return FieldOrderUnknown;
    }
}

// Bits of one sample of a video stream as coded; 0 when not known.
int DepthOf(const AVStream* st) {
    const AVPixFmtDescriptor* desc =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(st->codecpar->format));
    return desc ? desc->comp[0].depth : 0;
}

// The layout pictures of the chosen video stream are handed over in.
int32_t DeliveredFormat(const Decoder* d) {
    const bool deep = d->params.version >= 6 && d->params.deep_pictures;
    if (!deep || d->videoStreams.empty() || !d->format)
        return d->params.pixel_format;
    const size_t chosen = std::min<size_t>(d->videoChoice, d->videoStreams.size() - 1);
    return DepthOf(d->format->streams[d->videoStreams[chosen]]) > 8 ? PixelFormatI010
                                                                    : d->params.pixel_format;
}

// ---- operations ----

uint8_t GetInfo(CodecDecoder* p, CodecMediaInfo* info) {
    Decoder* d = Self(p);
    if (!info)
        return 1;
    std::memset(info, 0, sizeof *info);
    if (!d->format)
        return 1;
    AVFormatContext* fmt = d->format.get();
    info->pixel_format = static_cast<uint8_t>(DeliveredFormat(d));
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) {
        info->duration = static_cast<double>(fmt->duration) / AV_TIME_BASE;
        // A length guessed from the bitrate is no measure of what decoding will give.
        info->duration_known = fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    } else {
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream* st = fmt->streams[i];
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
                info->duration = std::max(info->duration, SecondsOf(st->duration, st->time_base));
                info->duration_known = 1;
            }
        }
    }
    const double streamsEnd = StreamsEnd(d);
    if (streamsEnd > 0 && streamsEnd < info->duration)
        info->duration = streamsEnd;
    // A length guessed from the byte rate, as one from the bit rate, is no measure to check
    // decoding by: a file of varying rate may be longer.
    if (d->steadyLength > 0 && d->steadyLength < info->duration) {
        info->duration = d->steadyLength;
        info->duration_known = 0;
    }
    info->video_count = static_cast<int32_t>(d->videoStreams.size());
    info->has_video = info->video_count > 0;
    for (int i = 0; i < info->video_count; ++i) {
        AVStream* st = fmt->streams[d->videoStreams[i]];
        CodecVideoEntry& e = info->video[i];
        const AVCodecParameters* par = st->codecpar;
        std::strncpy(e.codec, CodecName(par->codec_id), sizeof e.codec - 1);
        const int turns = TurnsOf(st);
        // What the viewer sees: a quarter turn swaps the sides and the shape of a sample.
        e.width = turns & 1 ? par->height : par->width;
        e.height = turns & 1 ? par->width : par->height;
        AVRational sar = av_guess_sample_aspect_ratio(fmt, st, nullptr);
        if (sar.num > 0 && sar.den > 0 && (turns & 1))
            std::swap(sar.num, sar.den);
        e.aspect_num = sar.num;
        e.aspect_den = sar.num ? sar.den : 1;
        CodecVideoLook& look = info->video_look[i];
        look.range = static_cast<uint8_t>(
            IsFullRange(static_cast<AVPixelFormat>(par->format), par->color_range)
                ? AVCOL_RANGE_JPEG
                : par->color_range);
        look.matrix = static_cast<uint8_t>(par->color_space);
        look.primaries = static_cast<uint8_t>(par->color_primaries);
        look.transfer = static_cast<uint8_t>(par->color_trc);
        look.turns = static_cast<uint8_t>(turns);
        look.field_order = FieldOrderOf(par->field_order);
        look.depth = static_cast<uint8_t>(std::clamp(DepthOf(st), 0, 255));
        e.frame_rate = d->pictureRates[i];
    }
    info->audio_count = static_cast<int32_t>(d->audioStreams.size());
    info->has_audio = info->audio_count > 0;
    for (int i = 0; i < info->audio_count; ++i) {
        const AVStream* st = fmt->streams[d->audioStreams[i]];
        CodecAudioEntry& e = info->audio[i];
        std::strncpy(e.codec, CodecName(st->codecpar->codec_id), sizeof e.codec - 1);
        e.sample_rate = st->codecpar->sample_rate;
        e.channels = st->codecpar->ch_layout.nb_channels;
        CodecAudioTags& tags = info->audio_tags[i];
        if (const AVDictionaryEntry* t = av_dict_get(st->metadata, "language", nullptr, 0))
            std::strncpy(tags.language, t->value, sizeof tags.language - 1);
        if (const AVDictionaryEntry* t = av_dict_get(st->metadata, "title", nullptr, 0))
            std::strncpy(tags.title, t->value, sizeof tags.title - 1);
    }
    info->valid = (info->has_video || info->has_audio) ? 1 : 0;
    return info->valid ? 0 : 1;
}

void Finish(CodecDecoder* p) {
    Decoder* d = Self(p);
    d->StopWorker();
    if (d->worker.joinable())
        return;  // called from a callback: the worker still needs the file
    d->CloseFile();
}

// The rates pictures are commonly made at: one measured from jittery times is the one it is near.
double CommonRateNear(double rate) {
    constexpr double kRates[] = {
        10, 12, 12.5,           15, 20, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30,
        48, 50, 60000.0 / 1001, 60};
    double best = rate, nearest = 0.02 * rate;
    for (const double r : kRates) {
        if (std::abs(rate - r) < nearest) {
            best = r;
            nearest = std::abs(rate - r);
        }
    }
    return best;
}

// Pictures per second from the times of the first pictures of the stream, read through a second
// opening of the file so that the decoder's reading is left as it was: on average, or (typical)
// by the step between two that most of them take. 0 when they do not tell.
double MeasuredRate(Decoder* d, const AVStream* st, bool typical) {
    constexpr int kPictures = 120, kPackets = 2000;
    FormatPtr probe;
    ArmIoDeadline(d);
    if (OpenSource(probe, d->path, AVIOInterruptCB{IoExpired, d}) < 0)
        return 0;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return 0;
    std::vector<int64_t> times;
    for (int read = 0; read < kPackets && static_cast<int>(times.size()) < kPictures; ++read) {
        ArmIoDeadline(d);
        if (av_read_frame(probe.get(), packet.get()) < 0)
            break;
        const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == st->index && t != AV_NOPTS_VALUE && packet->size > 0)
            times.push_back(t);
        av_packet_unref(packet.get());
    }
    if (times.size() < 5 || probe->nb_streams <= static_cast<unsigned>(st->index))
        return 0;
    std::sort(times.begin(), times.end());
    const AVRational unit = probe->streams[st->index]->time_base;
    if (typical) {
        // The step most pictures take: gaps and bursts of a few do not move it.
        std::vector<int64_t> steps;
        for (size_t i = 1; i < times.size(); ++i)
            if (times[i] > times[i - 1])
                steps.push_back(times[i] - times[i - 1]);
        if (steps.empty())
            return 0;
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        const double step = SecondsOf(steps[steps.size() / 2], unit);
        return step > 0 ? CommonRateNear(1 / step) : 0;
    }
    const double span = SecondsOf(times.back() - times.front(), unit);
    return span > 0 ? CommonRateNear(static_cast<double>(times.size() - 1) / span) : 0;
}

// The rate pictures are shown at. A rate that is the stream's clock (a millisecond tick from ASF
// or FLV), or far above the average of a stream of varying frame lengths, may be only the finest
// step the times take: the average, or the pictures' own times, tell the pictures' rate.
double PictureRateOf(Decoder* d, AVStream* st) {
    const AVRational guess = av_guess_frame_rate(d->format.get(), st, nullptr);
    const double rate = guess.num > 0 && guess.den > 0 ? av_q2d(guess) : 0;
    const AVRational avg = st->avg_frame_rate;
    const double average = avg.num > 0 && avg.den > 0 ? av_q2d(avg) : 0;
    const double clock = st->time_base.num > 0 ? av_q2d(av_inv_q(st->time_base)) : 0;
    const bool tick = rate > 100 && std::abs(rate - clock) < 0.5;
    if (average > 0 && (tick || rate <= 0))
        return average;
    if (tick || rate <= 0) {
        const double measured = MeasuredRate(d, st, false);
        return measured > 0 ? measured : rate;
    }
    // Far above the average: the pictures' usual step tells whether they are at the rate with
    // gaps between (a still held), or mostly slower with a few quick ones.
    if (average > 0 && rate > 1.5 * average) {
        const double typical = MeasuredRate(d, st, true);
        return typical > 0 ? std::min(typical, rate) : average;
    }
    return rate;
}

// The length of a file of a format whose timestamps may jump, where the length FFmpeg took from
// its first and last timestamps is far beyond what its bytes hold; -1 otherwise.
double SteadyLength(Decoder* d) {
    const AVFormatContext* fmt = d->format.get();
    if (!(fmt->iformat->flags & AVFMT_TS_DISCONT) || fmt->duration == AV_NOPTS_VALUE ||
        fmt->duration <= 0 || fmt->duration_estimation_method != AVFMT_DURATION_FROM_PTS)
        return -1;
    struct stat st;
    if (::stat(d->path.c_str(), &st) != 0)
        return -1;
    FormatPtr probe;
    ArmIoDeadline(d);
    if (OpenSource(probe, d->path, AVIOInterruptCB{IoExpired, d}) < 0)
        return -1;
    const double byBytes = LengthByByteRate(probe.get(), static_cast<int64_t>(st.st_size));
    const double stated = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    return LengthIsJumped(stated, byBytes) ? byBytes : -1;
}

uint8_t Open(CodecDecoder* p, const CodecOpenParams* params) {
    Decoder* d = Self(p);
    Finish(p);
    if (d->worker.joinable())
        return 1;
    // 10-bit pictures are asked for with deep_pictures, where the source has them.
    if (!params || params->pixel_format < PixelFormatYUY2 || params->pixel_format > PixelFormatIYUV)
        return 1;
    d->params = *params;
    d->ioStop = false;
    if (!RegularFile(d->path))
        return 2;
    ArmIoDeadline(d);
    if (OpenSource(d->format, d->path, AVIOInterruptCB{IoExpired, d}) < 0)
        return 2;
    AVFormatContext* raw = d->format.get();
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        d->format.reset();
        return 3;
    }
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* st = raw->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && par->width > 0 && par->height > 0 &&
            d->videoStreams.size() < kMaxStreams)
            d->videoStreams.push_back(static_cast<int>(i));
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 &&
                 par->ch_layout.nb_channels > 0 && d->audioStreams.size() < kMaxStreams)
            d->audioStreams.push_back(static_cast<int>(i));
    }
    if (d->videoStreams.empty() && d->audioStreams.empty()) {
        d->CloseFile();
        return 4;
    }
    d->fileStart =
        raw->start_time != AV_NOPTS_VALUE ? static_cast<double>(raw->start_time) / AV_TIME_BASE : 0;
    for (const int index : d->videoStreams)
        d->pictureRates.push_back(PictureRateOf(d, raw->streams[index]));
    d->steadyLength = SteadyLength(d);
    d->untouched = true;
    return 0;
}

CodecPtr OpenCodec(AVStream* st, int threads) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
        return nullptr;
    ctx->thread_count = threads > 0 ? threads : DecoderThreads();
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    ctx->pkt_timebase = st->time_base;
    // libavcodec would keep a left edge that is not aligned in memory (Theora's picture offset):
    // the picture is cropped exactly on delivery instead.
    ctx->apply_cropping = 0;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

// What the first seconds of an unflagged stream show, decoded through a second opening of the
// file: the order its decoded pictures are flagged with, or else whether they are combed.
uint8_t FieldOrderShown(Decoder* d, AVStream* st) {
    constexpr int kPictures = 60, kPackets = 3000;
    constexpr double kSeconds = 3;
    FormatPtr probe;
    ArmIoDeadline(d);
    if (OpenSource(probe, d->path, AVIOInterruptCB{IoExpired, d}) < 0)
        return FieldOrderUnknown;
    // Streams that are found as their packets come (MPEG program streams) may be numbered in
    // another order: a stream with an id of its own is known by it.
    const auto ours = [&](const AVPacket* packet) {
        if (packet->stream_index < 0 ||
            static_cast<unsigned>(packet->stream_index) >= probe->nb_streams)
            return false;
        const AVStream* seen = probe->streams[packet->stream_index];
        if (seen->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            return false;
        return st->id != 0 ? seen->id == st->id : packet->stream_index == st->index;
    };
    CodecPtr codec = OpenCodec(st, 1);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!codec || !packet || !frame)
        return FieldOrderUnknown;
    int pictures = 0, topFirst = 0, bottomFirst = 0, measured = 0, combed = 0;
    int64_t first = AV_NOPTS_VALUE;
    const auto take = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            ++pictures;
            if (frame->interlaced_frame) {
                ++(frame->top_field_first ? topFirst : bottomFirst);
            } else if (const AVPixFmtDescriptor* desc =
                           av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
                       desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->comp[0].depth == 8 &&
                       desc->comp[0].step == 1 && desc->comp[0].plane == 0) {
                ++measured;
                if (IsCombed(frame->data[0], frame->linesize[0], frame->width, frame->height))
                    ++combed;
            }
            av_frame_unref(frame.get());
        }
    };
    bool more = true;
    for (int read = 0; more && read < kPackets && pictures < kPictures; ++read) {
        ArmIoDeadline(d);
        if (av_read_frame(probe.get(), packet.get()) < 0)
            break;
        if (ours(packet.get())) {
            const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (first == AV_NOPTS_VALUE)
                first = t;
            else if (t != AV_NOPTS_VALUE && SecondsOf(t - first, st->time_base) > kSeconds)
                more = false;
            if (avcodec_send_packet(codec.get(), packet.get()) >= 0)
                take();  // a damaged packet is only one picture fewer to judge by
        }
        av_packet_unref(packet.get());
    }
    if (avcodec_send_packet(codec.get(), nullptr) >= 0)
        take();
    if (topFirst + bottomFirst > pictures / 2)
        return topFirst >= bottomFirst ? FieldOrderTopFirst : FieldOrderBottomFirst;
    if (measured == 0)
        return FieldOrderUnknown;
    // Still scenes show no combs: a third of the pictures combed is an interlaced source. Its
    // fields say nothing of their order; the top one first is the usual.
    return combed >= 3 && combed * 3 >= measured ? FieldOrderTopFirst : FieldOrderProgressive;
}

double FrameDurationOf(const Decoder* d, const AVStream* st) {
    for (size_t i = 0; i < d->videoStreams.size(); ++i)
        if (d->videoStreams[i] == st->index && d->pictureRates[i] > 0)
            return 1.0 / d->pictureRates[i];
    return 0.04;
}

uint8_t Prepare(CodecDecoder* p) {
    Decoder* d = Self(p);
    if (!d->format)
        return 1;
    d->StopWorker();
    if (d->worker.joinable())
        return 1;
    d->ioStop = false;
    d->CloseCodecs();
    AVFormatContext* fmt = d->format.get();
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard = AVDISCARD_ALL;
    const bool audioWanted = d->params.audio_wanted && !d->audioStreams.empty();
    // Pictures nobody wants are passed by, unless there is no sound to decode instead.
    const bool videoWanted = d->params.version < 2 || d->params.video_wanted || !audioWanted;
    AVStream* video = d->videoStreams.empty() ? nullptr
                                              : fmt->streams[d->videoStreams[std::min<size_t>(
                                                    d->videoChoice, d->videoStreams.size() - 1)]];
    if (video) {
        video->discard = AVDISCARD_DEFAULT;  // passed-by pictures are read for how far they reach
        d->frameDuration = FrameDurationOf(d, video);
    }
    if (video && !videoWanted) {
        d->passedVideo = video;
    } else if (video) {
        d->videoStream = video;
        const int threads = d->params.version >= 3 ? d->params.video_threads : 0;
        d->videoCodec = OpenCodec(d->videoStream, threads);
        if (!d->videoCodec)
            return 2;
        d->turns = TurnsOf(d->videoStream);
        int w = d->videoStream->codecpar->width, h = d->videoStream->codecpar->height;
        quillon_free_picture(d->flat);
        quillon_free_picture(d->upright);
        d->flat = d->upright = nullptr;
        const int32_t delivered = DeliveredFormat(d);
        // Planar pictures are turned plane by plane; packed ones are made from turned planes.
        const bool planar = delivered == PixelFormatIYUV || delivered == PixelFormatYV12 ||
                            delivered == PixelFormatI010;
        if (d->turns) {
            const int32_t flat = delivered == PixelFormatI010 ? PixelFormatI010 : PixelFormatIYUV;
            d->flat = quillon_create_picture(w, h, flat);
            if (d->turns & 1)
                std::swap(w, h);
            if (!planar)
                d->upright = quillon_create_picture(w, h, PixelFormatIYUV);
            if (!d->flat || (!d->upright && !planar))
                return 3;
        }
        if (!d->picture || d->picture->width != w || d->picture->height != h ||
            d->picture->format != delivered) {
            quillon_free_picture(d->picture);
            d->picture = quillon_create_picture(w, h, delivered);
            if (!d->picture)
                return 3;
        }
    }
    if (audioWanted) {
        const int index =
            d->audioStreams[std::min<size_t>(d->audioChoice, d->audioStreams.size() - 1)];
        d->audioStream = fmt->streams[index];
        d->audioCodec = OpenCodec(d->audioStream, 0);
        if (!d->audioCodec)
            return 4;
        d->audioStream->discard = AVDISCARD_DEFAULT;
        d->channels = d->audioStream->codecpar->ch_layout.nb_channels;
        d->sampleRate = d->audioStream->codecpar->sample_rate;
        // Further tracks only where the caller hears them.
        const bool heard = d->params.version >= 5 && d->params.on_audio_track;
        for (const int choice : heard ? d->trackChoices : std::vector<int>{}) {
            if (choice >= static_cast<int>(d->audioStreams.size()))
                return 4;
            TrackSound track;
            track.stream = fmt->streams[d->audioStreams[static_cast<size_t>(choice)]];
            if (track.stream == d->audioStream)
                return 4;
            track.codec = OpenCodec(track.stream, 0);
            if (!track.codec)
                return 4;
            track.stream->discard = AVDISCARD_DEFAULT;
            track.channels = track.stream->codecpar->ch_layout.nb_channels;
            track.sampleRate = track.stream->codecpar->sample_rate;
            d->tracks.push_back(std::move(track));
        }
    }
    return d->videoCodec || d->audioCodec ? 0 : 5;
}

// ---- the worker ----

// Waits while paused; false when the run must end or a seek is pending.
bool WaitWhilePaused(Decoder* d, std::unique_lock<std::mutex>& lock) {
    d->wake.wait(lock, [d] { return !d->paused || d->stopRequested || d->seekTarget; });
    return !d->stopRequested && !d->seekTarget;
}

// Preview pacing: waits until media time t is due. False when interrupted.
bool WaitUntilDue(Decoder* d, double t) {
    std::unique_lock lock(d->mutex);
    for (;;) {
        if (!WaitWhilePaused(d, lock))
            return false;
        const auto due = d->wallOrigin + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(t - d->origin));
        if (Clock::now() >= due)
            return true;
        d->wake.wait_until(lock, due);
    }
}

bool Interrupted(Decoder* d) {
    std::unique_lock lock(d->mutex);
    return !WaitWhilePaused(d, lock);
}

// Scales frame into target (of its own layout) at limited range; the scaler is kept while the
// frames stay alike.
bool Convert(Decoder* d, const AVFrame* frame, Picture* target) {
    uint8_t* dst[4];
    int dstStride[4];
    PlanesOf(target->data, target->format, target->width, target->height, dst, dstStride);
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const bool full = IsFullRange(format, frame->color_range);
    const bool same = (format == AV_PIX_FMT_YUV420P && target->format == PixelFormatIYUV) ||
                      (format == AV_PIX_FMT_YUV420P10LE && target->format == PixelFormatI010);
    if (!full && same && frame->width == target->width && frame->height == target->height) {
        const int bytes = target->format == PixelFormatI010 ? 2 : 1;
        const int cw = (target->width + 1) / 2 * bytes, ch = (target->height + 1) / 2;
        av_image_copy_plane(dst[0], dstStride[0], frame->data[0], frame->linesize[0],
                            target->width * bytes, target->height);
        av_image_copy_plane(dst[1], dstStride[1], frame->data[1], frame->linesize[1], cw, ch);
        av_image_copy_plane(dst[2], dstStride[2], frame->data[2], frame->linesize[2], cw, ch);
        return true;
    }
    if (!d->sws || frame->width != d->swsWidth || frame->height != d->swsHeight ||
        frame->format != d->swsFormat || static_cast<int>(full) != d->swsFull) {
        d->sws.reset(sws_getContext(frame->width, frame->height, format, target->width,
                                    target->height, AvFormatOf(target->format), SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
        // Full-range pictures come down to the limited range every picture here has.
        if (full)
            SetColourConversion(d->sws.get(), frame->colorspace, true, frame->colorspace, false);
        d->swsWidth = frame->width;
        d->swsHeight = frame->height;
        d->swsFormat = frame->format;
        d->swsFull = full;
    }
    if (!d->sws)
        return false;
    return sws_scale(d->sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride) >
           0;
}

// Turns an IYUV picture into target (IYUV or YV12) of the turned size.
void Turn(const Picture* flat, Picture* target, int turns) {
    uint8_t* src[4];
    int srcStride[4];
    uint8_t* dst[4];
    int dstStride[4];
    PlanesOf(flat->data, flat->format, flat->width, flat->height, src, srcStride);
    PlanesOf(target->data, target->format, target->width, target->height, dst, dstStride);
    const int bytes = flat->format == PixelFormatI010 ? 2 : 1;
    TurnPlane(src[0], srcStride[0], flat->width, flat->height, dst[0], dstStride[0], turns, bytes);
    const int cw = (flat->width + 1) / 2, ch = (flat->height + 1) / 2;
    for (int i = 1; i < 3; ++i)
        TurnPlane(src[i], srcStride[i], cw, ch, dst[i], dstStride[i], turns, bytes);
}

// The decoded frame as the picture handed over: limited range, upright, in the asked layout.
bool ToPicture(Decoder* d, const AVFrame* frame) {
    if (!d->turns)
        return Convert(d, frame, d->picture);
    if (!Convert(d, frame, d->flat))
        return false;
    if (!d->upright) {
        Turn(d->flat, d->picture, d->turns);
        return true;
    }
    Turn(d->flat, d->upright, d->turns);
    Picture* pic = d->picture;
    if (!d->uprightSws)
        d->uprightSws.reset(sws_getContext(pic->width, pic->height, AV_PIX_FMT_YUV420P, pic->width,
                                           pic->height, AvFormatOf(pic->format), SWS_BICUBIC,
                                           nullptr, nullptr, nullptr));
    if (!d->uprightSws)
        return false;
    uint8_t* src[4];
    int srcStride[4];
    uint8_t* dst[4];
    int dstStride[4];
    PlanesOf(d->upright->data, PixelFormatIYUV, pic->width, pic->height, src, srcStride);
    PlanesOf(pic->data, pic->format, pic->width, pic->height, dst, dstStride);
    return sws_scale(d->uprightSws.get(), src, srcStride, 0, pic->height, dst, dstStride) > 0;
}

void ResetPictures(Decoder* d) {
    d->shownStart = d->shownEnd = d->pastEnd = d->beforeEnd = -1;
    d->picturesEnded = false;
    if (d->before)
        av_frame_unref(d->before.get());
}

// Hands over the picture made last, shown from start to stop.
Flow Hand(Decoder* d, double start, double stop) {
    if (d->previewing && !WaitUntilDue(d, start))
        return Flow::Stop;
    if (Interrupted(d))
        return Flow::Stop;
    d->position = start;
    d->shownStart = start;
    d->shownEnd = stop;
    if (d->params.on_video && !d->params.on_video(d->params.context, start, stop, d->picture))
        return Flow::Stop;
    return Flow::Continue;
}

Flow Show(Decoder* d, const AVFrame* frame, double start, double stop) {
    if (!ToPicture(d, frame))
        return Flow::Continue;  // a frame FFmpeg cannot convert is skipped
    return Hand(d, start, stop);
}

// The picture before the run's start is showing there until `until`, when it reaches so far.
Flow ShowBefore(Decoder* d, double from, double until) {
    if (!d->before || !d->before->buf[0])
        return Flow::Continue;
    const Flow flow =
        until > from + kEpsilon ? Show(d, d->before.get(), from, until) : Flow::Continue;
    av_frame_unref(d->before.get());
    return flow;
}

// The run's pictures have ended, at the end of the file or of the range: what still shows is not
// lost. A run that starts within the last picture gets it; a last picture shown for longer than
// a frame is shown again at its last frame, so that an output of a constant rate holds it as long
// as the source does, as it holds a picture up to the next one.
Flow EndPictures(Decoder* d, double from) {
    if (d->picturesEnded)
        return Flow::Continue;
    d->picturesEnded = true;
    const double rangeEnd = d->rangeEnd >= 0 ? d->rangeEnd : limits::kFarSeconds;
    if (d->shownStart < 0 && from > 0) {
        const double until = d->pastEnd >= 0 ? d->pastEnd : d->beforeEnd;
        if (ShowBefore(d, from, std::min(until, rangeEnd)) == Flow::Stop)
            return Flow::Stop;
    }
    if (d->shownStart < 0)
        return Flow::Continue;
    const double until = std::min(std::max(d->shownEnd, d->pastEnd), rangeEnd);
    const double last = until - d->frameDuration;
    if (last <= d->shownStart + d->frameDuration / 2)
        return Flow::Continue;
    return Hand(d, last, until);
}

Flow DeliverVideo(Decoder* d, AVFrame* frame, double from) {
    // Only the visible region is the picture; a frame whose cropping does not fit is kept whole.
    if ((frame->crop_left || frame->crop_right || frame->crop_top || frame->crop_bottom) &&
        av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED) < 0)
        frame->crop_left = frame->crop_right = frame->crop_top = frame->crop_bottom = 0;
    // A duration of one tick of a clock much finer than the pictures (ASF) tells nothing.
    const double stated = SecondsOf(frame->pkt_duration, d->videoStream->time_base);
    const bool tick = frame->pkt_duration == 1 && stated < d->frameDuration / 4;
    const double duration = frame->pkt_duration > 0 && !tick ? stated : d->frameDuration;
    const int64_t pts = frame->best_effort_timestamp;
    // A picture without a time follows the one before.
    const double t = pts != AV_NOPTS_VALUE
                         ? SecondsOf(pts, d->videoStream->time_base) - d->fileStart
                     : d->shownEnd >= 0 ? d->shownEnd
                                        : d->position.load() + d->frameDuration;
    if (t < from - kEpsilon) {
        if (from <= 0)
            return Flow::Continue;
        if (!d->before)
            d->before.reset(av_frame_alloc());
        if (d->before) {
            av_frame_unref(d->before.get());
            d->beforeEnd = av_frame_ref(d->before.get(), frame) >= 0 ? t + duration : -1;
        }
        return Flow::Continue;
    }
    if (d->rangeEnd >= 0 && t >= d->rangeEnd - kEpsilon) {
        d->pastEnd = t;
        return EndPictures(d, from) == Flow::Stop ? Flow::Stop : Flow::Done;
    }
    // A run that starts in a gap between two pictures starts with the one showing then; a
    // picture less than half a frame late is the run's first itself.
    if (d->shownStart < 0 && from > 0 && t >= from + d->frameDuration / 2 - kEpsilon &&
        ShowBefore(d, from, t) == Flow::Stop)
        return Flow::Stop;
    if (d->before)
        av_frame_unref(d->before.get());
    return Show(d, frame, t, t + duration);
}

Flow DeliverAudio(Decoder* d, AVFrame* frame, double from) {
    if (!d->swr || av_channel_layout_compare(&frame->ch_layout, &d->swrLayout) != 0 ||
        frame->format != d->swrFormat || frame->sample_rate != d->swrRate) {
        d->swr = MakeS16Resampler(frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                  frame->sample_rate, d->channels, d->sampleRate);
        av_channel_layout_uninit(&d->swrLayout);
        if (av_channel_layout_copy(&d->swrLayout, &frame->ch_layout) < 0)
            d->swr.reset();  // made again for the next block
        d->swrFormat = frame->format;
        d->swrRate = frame->sample_rate;
        if (!d->swr)
            return Flow::Continue;  // sound FFmpeg cannot convert is skipped
    }
    const int capacity = swr_get_out_samples(d->swr.get(), frame->nb_samples);
    if (capacity <= 0)
        return Flow::Continue;
    const int frameBytes = 2 * d->channels;
    d->pcm.resize(static_cast<size_t>(capacity) * frameBytes);
    uint8_t* out = d->pcm.data();
    int samples = swr_convert(d->swr.get(), &out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples <= 0)
        return Flow::Continue;

    const int64_t pts = frame->best_effort_timestamp;
    double t = pts != AV_NOPTS_VALUE ? SecondsOf(pts, d->audioStream->time_base) - d->fileStart
                                     : d->soundEnd;
    if (t < 0 && pts == AV_NOPTS_VALUE)
        t = std::max(0.0, from);  // the first block of a run: it starts the run
    const double rate = d->sampleRate;
    d->soundEnd = t + samples / rate;
    int first = 0;
    if (t < from) {
        first = limits::SampleCount(from - t, rate, samples);
        if (first >= samples)
            return Flow::Continue;
        t = from;
    }
    if (d->rangeEnd >= 0) {
        if (t >= d->rangeEnd - kEpsilon)
            return Flow::Done;
        samples = std::min(samples, first + limits::SampleCount(d->rangeEnd - t, rate, samples));
    }
    const int count = samples - first;
    if (count <= 0)
        return Flow::Continue;
    uint8_t* data = d->pcm.data() + static_cast<size_t>(first) * frameBytes;
    const int length = count * frameBytes;
    if (d->previewing) {
        // Keep about a third of a second queued ahead of the clock.
        if (!WaitUntilDue(d, t - 0.3))
            return Flow::Stop;
        d->audioOut.Queue(data, length, d->volume);
    }
    if (Interrupted(d))
        return Flow::Stop;
    if (!d->videoCodec)
        d->position = t;
    if (d->params.on_audio &&
        !d->params.on_audio(d->params.context, t, t + count / rate, data, length))
        return Flow::Stop;
    return Flow::Continue;
}

// A further track's sound, cut to the run's range as the chosen track's; track counts from 1.
Flow DeliverTrack(Decoder* d, TrackSound& s, int track, AVFrame* frame, double from) {
    if (!s.swr || av_channel_layout_compare(&frame->ch_layout, &s.swrLayout) != 0 ||
        frame->format != s.swrFormat || frame->sample_rate != s.swrRate) {
        s.swr = MakeS16Resampler(frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                 frame->sample_rate, s.channels, s.sampleRate);
        av_channel_layout_uninit(&s.swrLayout);
        if (av_channel_layout_copy(&s.swrLayout, &frame->ch_layout) < 0)
            s.swr.reset();
        s.swrFormat = frame->format;
        s.swrRate = frame->sample_rate;
        if (!s.swr)
            return Flow::Continue;
    }
    const int capacity = swr_get_out_samples(s.swr.get(), frame->nb_samples);
    if (capacity <= 0)
        return Flow::Continue;
    const int frameBytes = 2 * s.channels;
    s.pcm.resize(static_cast<size_t>(capacity) * frameBytes);
    uint8_t* out = s.pcm.data();
    int samples = swr_convert(s.swr.get(), &out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples <= 0)
        return Flow::Continue;
    const int64_t pts = frame->best_effort_timestamp;
    double t =
        pts != AV_NOPTS_VALUE ? SecondsOf(pts, s.stream->time_base) - d->fileStart : s.soundEnd;
    if (t < 0 && pts == AV_NOPTS_VALUE)
        t = std::max(0.0, from);
    const double rate = s.sampleRate;
    s.soundEnd = t + samples / rate;
    int first = 0;
    if (t < from) {
        first = limits::SampleCount(from - t, rate, samples);
        if (first >= samples)
            return Flow::Continue;
        t = from;
    }
    if (d->rangeEnd >= 0) {
        if (t >= d->rangeEnd - kEpsilon)
            return Flow::Done;
        samples = std::min(samples, first + limits::SampleCount(d->rangeEnd - t, rate, samples));
    }
    const int count = samples - first;
    if (count <= 0)
        return Flow::Continue;
    if (Interrupted(d))
        return Flow::Stop;
    uint8_t* data = s.pcm.data() + static_cast<size_t>(first) * frameBytes;
    if (!d->params.on_audio_track(d->params.context, track, t, t + count / rate, data,
                                  count * frameBytes))
        return Flow::Stop;
    return Flow::Continue;
}

// The further track whose packets and frames ctx decodes, or null.
TrackSound* TrackOf(Decoder* d, const AVCodecContext* ctx, int* number) {
    for (size_t i = 0; i < d->tracks.size(); ++i) {
        if (d->tracks[i].codec.get() == ctx) {
            *number = static_cast<int>(i) + 1;
            return &d->tracks[i];
        }
    }
    return nullptr;
}

// Sends a packet (null drains) and delivers every frame it yields.
Flow Decode(Decoder* d, AVCodecContext* ctx, const AVPacket* packet, AVFrame* frame, double from) {
    const int sent = avcodec_send_packet(ctx, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        return Flow::Continue;  // a damaged packet is skipped
    for (;;) {
        const int rc = avcodec_receive_frame(ctx, frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return Flow::Continue;
        if (rc < 0)
            return Flow::Continue;
        int number = 0;
        TrackSound* track = TrackOf(d, ctx, &number);
        const Flow flow = ctx == d->videoCodec.get() ? DeliverVideo(d, frame, from)
                          : track                    ? DeliverTrack(d, *track, number, frame, from)
                                                     : DeliverAudio(d, frame, from);
        av_frame_unref(frame);
        if (flow != Flow::Continue)
            return flow;
    }
}

// Puts the reading position at the key picture at or before `at` seconds, as far as the container
// knows where its key pictures are. False when it cannot seek there.
bool SeekNear(Decoder* d, double at) {
    AVFormatContext* fmt = d->format.get();
    d->continuity.Reset(fmt);
    ArmIoDeadline(d);
    const int64_t ts = limits::Ticks(at + d->fileStart, AV_TIME_BASE);
    const bool sought = av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD) >= 0 ||
                        av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    if (d->videoCodec)
        avcodec_flush_buffers(d->videoCodec.get());
    if (d->audioCodec)
        avcodec_flush_buffers(d->audioCodec.get());
    for (TrackSound& track : d->tracks)
        avcodec_flush_buffers(track.codec.get());
    return sought;
}

// Whether decoding from the reading position gives everything from target on: a first picture
// no later than the first one due at the target, and sound from the target. Reads and decodes
// without delivering.
bool Reaches(Decoder* d, double target) {
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return true;
    d->untouched = false;
    bool videoSeen = !d->videoCodec, audioSeen = !d->audioCodec;
    for (int read = 0; !(videoSeen && audioSeen) && read < 20000; ++read) {
        ArmIoDeadline(d);
        if (av_read_frame(d->format.get(), packet.get()) < 0)
            return true;  // the end of the file: nothing earlier would come either
        const bool video = d->videoStream && packet->stream_index == d->videoStream->index;
        const bool audio = d->audioStream && packet->stream_index == d->audioStream->index;
        AVCodecContext* ctx = video && !videoSeen   ? d->videoCodec.get()
                              : audio && !audioSeen ? d->audioCodec.get()
                                                    : nullptr;
        const AVStream* st = video ? d->videoStream : d->audioStream;
        const double limit = video ? target + d->frameDuration - kEpsilon : target + kEpsilon;
        bool late = false;
        if (ctx)
            d->continuity.Adjust(packet.get(), st->time_base, video ? 0 : 1,
                                 video ? d->frameDuration : 0);
        if (ctx && avcodec_send_packet(ctx, packet.get()) >= 0) {
            while (avcodec_receive_frame(ctx, frame.get()) == 0) {
                const int64_t pts = frame->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE) {
                    late = late || SecondsOf(pts, st->time_base) - d->fileStart > limit;
                    (video ? videoSeen : audioSeen) = true;
                }
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
        if (late)
            return false;
    }
    return true;
}

// Moves reading to where decoding reaches target; what comes before target is passed by.
// Program and transport streams know no key pictures: a seek there lands anywhere and decoding
// starts at the next key picture after it, so the seek goes further back until decoding reaches
// the target. A file that cannot seek is read from its beginning when nothing was read yet.
// False when reading would go on from the wrong place.
bool SeekTo(Decoder* d, double target) {
    constexpr double kFurthest = 64;  // seconds back; beyond, decoding starts where it lands
    double back = 0;
    for (;;) {
        const double at = std::max(0.0, target - back);
        if (!SeekNear(d, at)) {
            if (!d->untouched)
                return false;
            break;
        }
        if (at <= 0 || back > kFurthest)
            break;
        const bool reaches = Reaches(d, target);
        if (!SeekNear(d, at))
            return false;
        if (reaches)
            break;
        back = back == 0 ? 0.5 : back * 2;
    }
    if (d->swr && swr_init(d->swr.get()) < 0)
        d->swr.reset();  // made again for the next block
    d->soundEnd = -1;
    for (TrackSound& track : d->tracks) {
        track.swr.reset();  // made again for the next block
        track.soundEnd = -1;
        track.done = false;
    }
    ResetPictures(d);
    d->audioOut.Clear();
    return true;
}

void ResetClock(Decoder* d, double t) {
    std::lock_guard lock(d->mutex);
    d->origin = t;
    d->wallOrigin = Clock::now();
    d->pausedAt = d->wallOrigin;
}

// Notes how far the pictures that are not decoded reach, from a packet of theirs.
void NotePassedVideo(Decoder* d, AVPacket* packet) {
    const AVStream* st = d->passedVideo;
    d->continuity.Adjust(packet, st->time_base, 0, d->frameDuration);
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return;
    const double start = SecondsOf(ts, st->time_base) - d->fileStart;
    if (d->rangeEnd >= 0 && start >= d->rangeEnd - kEpsilon)
        return;  // read ahead of the sound: past the range, as a decoded picture would be
    const double duration =
        packet->duration > 0 ? SecondsOf(packet->duration, st->time_base) : d->frameDuration;
    const double end = start + duration;
    if (end > d->passedVideoEnd)
        d->passedVideoEnd = end;
}

void Run(Decoder* d, double from) {
    d->continuity.Reset(d->format.get());
    d->passedVideoEnd = -1;
    d->soundEnd = -1;
    for (TrackSound& track : d->tracks) {
        track.soundEnd = -1;
        track.done = false;
    }
    ResetPictures(d);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // A run that cannot begin where it should ends before its media information: the receiver
    // learns that decoding did not start.
    const bool ready = packet && frame && (from <= 0 || SeekTo(d, from));
    if (ready && d->params.on_media_info) {
        CodecMediaInfo info;
        GetInfo(d, &info);
        if (!d->params.on_media_info(d->params.context, &info)) {
            std::lock_guard lock(d->mutex);
            d->stopRequested = true;
        }
    }
    ResetClock(d, from);
    d->position = from;
    bool videoDone = !d->videoCodec, audioDone = !d->audioCodec, ended = !ready;
    while (!ended) {
        {
            std::unique_lock lock(d->mutex);
            d->wake.wait(lock, [d] { return !d->paused || d->stopRequested || d->seekTarget; });
            if (d->stopRequested)
                break;
            if (d->seekTarget) {
                from = *d->seekTarget;
                d->seekTarget.reset();
                lock.unlock();
                if (!SeekTo(d, from))
                    break;  // the run ends rather than going on from the wrong place
                ResetClock(d, from);
                d->position = from;
                videoDone = !d->videoCodec;
                audioDone = !d->audioCodec;
                continue;
            }
        }
        if (videoDone && audioDone &&
            std::all_of(d->tracks.begin(), d->tracks.end(),
                        [](const TrackSound& t) { return t.done; }))
            break;
        ArmIoDeadline(d);
        const int rc = av_read_frame(d->format.get(), packet.get());
        d->untouched = false;
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            // End of the file (or of what can be read of it): drain both decoders.
            bool stopped = false;
            for (AVCodecContext* ctx : {d->videoCodec.get(), d->audioCodec.get()}) {
                if (ctx && !stopped)
                    stopped = Decode(d, ctx, nullptr, frame.get(), from) == Flow::Stop;
                if (ctx && !stopped && ctx == d->videoCodec.get())
                    stopped = EndPictures(d, from) == Flow::Stop;
            }
            for (TrackSound& track : d->tracks)
                if (!stopped && !track.done)
                    stopped =
                        Decode(d, track.codec.get(), nullptr, frame.get(), from) == Flow::Stop;
            if (d->previewing) {
                // Let the queued sound play out.
                while (d->audioOut.QueuedSeconds() > 0 && !Interrupted(d))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::lock_guard lock(d->mutex);
            if (!d->seekTarget)
                ended = true;  // a seek revives the run
            continue;
        }
        AVCodecContext* ctx = nullptr;
        bool* done = nullptr;
        if (d->videoStream && packet->stream_index == d->videoStream->index) {
            ctx = d->videoCodec.get();
            done = &videoDone;
        } else if (d->audioStream && packet->stream_index == d->audioStream->index) {
            ctx = d->audioCodec.get();
            done = &audioDone;
        } else if (d->passedVideo && packet->stream_index == d->passedVideo->index) {
            NotePassedVideo(d, packet.get());
        } else {
            for (TrackSound& track : d->tracks) {
                if (packet->stream_index == track.stream->index) {
                    ctx = track.codec.get();
                    done = &track.done;
                }
            }
        }
        Flow flow = Flow::Continue;
        if (ctx && !*done) {
            const bool video = ctx == d->videoCodec.get();
            // Further tracks keep their own times: the chosen streams set the time line.
            if (video || ctx == d->audioCodec.get()) {
                AVStream* st = video ? d->videoStream : d->audioStream;
                d->continuity.Adjust(packet.get(), st->time_base, video ? 0 : 1,
                                     video ? d->frameDuration : 0);
            }
            flow = Decode(d, ctx, packet.get(), frame.get(), from);
        }
        av_packet_unref(packet.get());
        if (flow == Flow::Done)
            *done = true;
        if (flow == Flow::Stop) {
            std::lock_guard lock(d->mutex);
            if (!d->seekTarget)
                d->stopRequested = true;
        }
    }
    d->audioOut.Close();
    d->state = CodecStateStopped;
    if (d->params.on_finished)
        d->params.on_finished(d->params.context);
}

uint8_t Launch(Decoder* d, bool preview) {
    if (!d->videoCodec && !d->audioCodec)
        return 1;
    if (d->worker.joinable()) {
        if (d->worker.get_id() == std::this_thread::get_id())
            return 1;
        d->worker.join();  // a finished run
    }
    d->stopRequested = false;
    d->ioStop = false;
    d->paused = false;
    d->seekTarget.reset();
    d->previewing = preview;
    if (preview && d->audioCodec)
        d->audioOut.Open(d->sampleRate, d->channels);
    double from = std::max(0.0, d->rangeStart);
    if (d->startAt)
        from = *d->startAt;
    d->startAt.reset();
    d->state = preview ? CodecStatePreviewing : CodecStateDecoding;
    try {
        d->worker = std::thread(Run, d, from);
    } catch (const std::system_error&) {
        d->state = CodecStateStopped;
        return 2;
    }
    return 0;
}

bool Running(Decoder* d) {
    const int s = d->state;
    return s == CodecStateDecoding || s == CodecStatePreviewing || s == CodecStatePaused;
}

void Resume(CodecDecoder* p) {
    Decoder* d = Self(p);
    {
        std::lock_guard lock(d->mutex);
        if (!d->paused)
            return;
        d->paused = false;
        d->wallOrigin += Clock::now() - d->pausedAt;
        d->state = d->previewing ? CodecStatePreviewing : CodecStateDecoding;
    }
    d->audioOut.Pause(false);
    d->wake.notify_all();
}

uint8_t Start(CodecDecoder* p) {
    Decoder* d = Self(p);
    if (d->state == CodecStatePaused && !d->previewing) {
        Resume(p);
        return 0;
    }
    if (Running(d))
        return d->previewing ? 1 : 0;
    return Launch(d, false);
}

uint8_t Preview(CodecDecoder* p, intptr_t /*window*/) {
    Decoder* d = Self(p);
    if (d->state == CodecStatePaused && d->previewing) {
        Resume(p);
        return 0;
    }
    if (Running(d))
        return d->previewing ? 0 : 1;
    return Launch(d, true);
}

uint8_t Pause(CodecDecoder* p) {
    Decoder* d = Self(p);
    {
        std::lock_guard lock(d->mutex);
        const int s = d->state;
        if (s != CodecStateDecoding && s != CodecStatePreviewing)
            return 1;
        d->paused = true;
        d->pausedAt = Clock::now();
        d->state = CodecStatePaused;
    }
    d->audioOut.Pause(true);
    return 0;
}

uint8_t Stop(CodecDecoder* p) {
    Self(p)->ioStop = true;  // a read that waits gives up; the next Start reads again
    Self(p)->StopWorker();
    return 0;
}

void SetRange(CodecDecoder* p, double start, double end) {
    Decoder* d = Self(p);
    d->rangeStart = limits::RangeTime(start);
    d->rangeEnd = limits::RangeTime(end);
}

uint8_t Reserved(CodecDecoder*, int32_t, int32_t) {
    return 0;
}

uint8_t SetStream(Decoder* d, int& choice, const std::vector<int>& streams, int32_t index) {
    // The first stream may be chosen even where there is none.
    if (index < 0 || (d->format && index > 0 && index >= static_cast<int32_t>(streams.size())))
        return 0;
    choice = index;
    return 1;
}

uint8_t SetVideoStream(CodecDecoder* p, int32_t index) {
    Decoder* d = Self(p);
    return SetStream(d, d->videoChoice, d->videoStreams, index);
}

uint8_t SetAudioStream(CodecDecoder* p, int32_t index) {
    Decoder* d = Self(p);
    const uint8_t accepted = SetStream(d, d->audioChoice, d->audioStreams, index);
    if (accepted)
        d->trackChoices.clear();  // one track, as before there were several
    return accepted;
}

uint8_t SetAudioStreams(CodecDecoder* p, const int32_t* indexes, int32_t count) {
    Decoder* d = Self(p);
    if (count < 1 || count > kMaxStreams || !indexes)
        return 0;
    std::vector<int> further;
    for (int32_t i = 1; i < count; ++i) {
        const int index = indexes[i];
        const bool known =
            index >= 0 && (!d->format || index < static_cast<int>(d->audioStreams.size()));
        if (!known || index == indexes[0] ||
            std::find(further.begin(), further.end(), index) != further.end())
            return 0;
        further.push_back(index);
    }
    if (!SetStream(d, d->audioChoice, d->audioStreams, indexes[0]))
        return 0;
    d->trackChoices = std::move(further);
    return 1;
}

uint8_t GetPosition(CodecDecoder* p, double* seconds) {
    Decoder* d = Self(p);
    if (!seconds || !d->format)
        return 0;
    *seconds = d->position;
    return 1;
}

uint8_t SetPosition(CodecDecoder* p, double seconds) {
    Decoder* d = Self(p);
    if (!d->format || !std::isfinite(seconds))
        return 0;
    seconds = std::clamp(seconds, 0.0, limits::kFarSeconds);
    {
        std::lock_guard lock(d->mutex);
        if (Running(d))
            d->seekTarget = seconds;
        else
            d->startAt = seconds;
    }
    d->position = seconds;
    d->wake.notify_all();
    return 1;
}

uint8_t GetPassedVideoEnd(CodecDecoder* p, double* seconds) {
    Decoder* d = Self(p);
    const double end = d->passedVideoEnd;
    if (!seconds || end < 0)
        return 0;
    *seconds = end;
    return 1;
}

uint8_t DetectFieldOrder(CodecDecoder* p, int32_t index) {
    Decoder* d = Self(p);
    if (!d->format || d->worker.joinable() || index < 0 ||
        index >= static_cast<int32_t>(d->videoStreams.size()))
        return FieldOrderUnknown;
    AVStream* st = d->format->streams[d->videoStreams[static_cast<size_t>(index)]];
    const uint8_t flagged = FieldOrderOf(st->codecpar->field_order);
    return flagged != FieldOrderUnknown ? flagged : FieldOrderShown(d, st);
}

// The light of the stream's first picture, decoded through a second opening of the file.
bool FirstPictureLight(Decoder* d, AVStream* st, PictureLight* light) {
    constexpr int kPackets = 500;
    FormatPtr probe;
    ArmIoDeadline(d);
    if (OpenSource(probe, d->path, AVIOInterruptCB{IoExpired, d}) < 0)
        return false;
    CodecPtr codec = OpenCodec(st, 1);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!codec || !packet || !frame)
        return false;
    for (int read = 0; read < kPackets; ++read) {
        ArmIoDeadline(d);
        if (av_read_frame(probe.get(), packet.get()) < 0)
            break;
        const bool ours = packet->stream_index == st->index;
        const bool sent = ours && avcodec_send_packet(codec.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (sent && avcodec_receive_frame(codec.get(), frame.get()) >= 0)
            return FrameLight(frame.get(), light);
    }
    if (avcodec_send_packet(codec.get(), nullptr) >= 0 &&
        avcodec_receive_frame(codec.get(), frame.get()) >= 0)
        return FrameLight(frame.get(), light);
    return false;
}

uint8_t GetVideoLight(CodecDecoder* p, int32_t index, PictureLight* light) {
    Decoder* d = Self(p);
    if (!light)
        return 0;
    *light = PictureLight{};
    if (!d->format || d->worker.joinable() || index < 0 ||
        index >= static_cast<int32_t>(d->videoStreams.size()))
        return 0;
    AVStream* st = d->format->streams[d->videoStreams[static_cast<size_t>(index)]];
    if (StreamLight(st, light))
        return 1;
    // Only pictures of a high dynamic range carry it; others are not decoded for it.
    const AVColorTransferCharacteristic trc = st->codecpar->color_trc;
    if (trc != AVCOL_TRC_SMPTE2084 && trc != AVCOL_TRC_ARIB_STD_B67 && DepthOf(st) <= 8)
        return 0;
    return FirstPictureLight(d, st, light) ? 1 : 0;
}

int32_t GetState(CodecDecoder* p) {
    return Self(p)->state;
}

uint8_t SetVolume(CodecDecoder* p, int32_t percent) {
    if (percent < 0 || percent > 100)
        return 1;
    Self(p)->volume = percent;
    return 0;
}

constexpr CodecDecoderOps kOps = {Open,
                                  Prepare,
                                  Finish,
                                  SetRange,
                                  Reserved,
                                  GetInfo,
                                  SetVideoStream,
                                  SetAudioStream,
                                  Start,
                                  Pause,
                                  Stop,
                                  Preview,
                                  Resume,
                                  GetPosition,
                                  SetPosition,
                                  GetState,
                                  SetVolume,
                                  GetPassedVideoEnd,
                                  DetectFieldOrder,
                                  SetAudioStreams,
                                  GetVideoLight};

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

CodecDecoder* quillon_create_decoder(const char* input_path) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);  // damaged input is reported through results
        return true;
    }();
    (void)quiet;
    auto* d = new Decoder{};
    d->ops = &kOps;
    d->path = input_path ? input_path : "";
    return d;
}

void quillon_free_decoder(CodecDecoder* decoder) {
    delete static_cast<Decoder*>(decoder);
}

}  // extern "C"
