#include "backends/OutputReadBack.h"

#include <algorithm>
#include <array>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace reelcast {

namespace {

// The stretch decoded at each end of the file.
constexpr double kDecodedSeconds = 1.0;
// Where reading for the last second begins, before the end, when the end is known; further back
// each time a stream has no packet after it (a stream that ends early, a header that claims more
// than the file holds). The last goes from the start.
constexpr std::array kEndReadFrom = {1.5, 10.0, 60.0, -1.0};
// Packets read in one go at most: a file whose time line never moves on is not read for ever.
constexpr int kPacketLimit = 200000;

struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct TTrack {
    int Index = -1;
    AVRational TimeBase{};
    double PictureSeconds = 0;  // a packet's length when the file does not say it
    std::unique_ptr<AVCodecContext, CodecFree> Codec;
    TReadBackStream Stream;
    bool SeenSinceSeek = false;
    // After a seek: where its pictures may first be decoded (-1: not met yet), and packets still
    // to pass before a sound decoder is judged.
    double KeyAt = -1;
    int SoundToPass = 0;
};

QString ErrorText(int error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

// A decoder for the stream, strict: an error it could hide is told. Null when there is none.
std::unique_ptr<AVCodecContext, CodecFree> OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> c(avcodec_alloc_context3(codec));
    if (!c || avcodec_parameters_to_context(c.get(), stream->codecpar) < 0)
        return nullptr;
    c->pkt_timebase = stream->time_base;
    c->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    c->thread_count = 1;  // a threaded decoder tells an error a few packets late
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

// Decodes packet (null: the end) and takes every picture or sound it gives; false on an error.
bool Decode(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame) {
    if (!codec)
        return true;  // no decoder to judge it with: its timing is still read
    int r = avcodec_send_packet(codec, packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        return false;
    bool clean = true;
    while ((r = avcodec_receive_frame(codec, frame)) >= 0) {
        if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
            clean = false;
        av_frame_unref(frame);
    }
    return clean && (r == AVERROR(EAGAIN) || r == AVERROR_EOF);
}

class TReader {
  public:
    explicit TReader(AVFormatContext* format) : format_(format) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* s = format->streams[i];
            const AVMediaType type = s->codecpar->codec_type;
            if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) ||
                (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            TTrack t;
            t.Index = static_cast<int>(i);
            t.TimeBase = s->time_base;
            t.Stream.Kind =
                type == AVMEDIA_TYPE_VIDEO ? TReadBackKind::Picture : TReadBackKind::Sound;
            const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
            if (type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0)
                t.PictureSeconds = av_q2d(av_inv_q(rate));
            t.Codec = OpenDecoder(s);
            tracks_.push_back(std::move(t));
        }
    }

    std::vector<TReadBackStream> Streams() const {
        std::vector<TReadBackStream> streams;
        for (const TTrack& t : tracks_)
            streams.push_back(t.Stream);
        return streams;
    }

    // Reads from the start, decoding each stream's first second. False when that fails.
    bool ReadFirstSecond() {
        bool clean = true;
        const Status s = Read([&](TTrack& t, const AVPacket* p, double time) {
            if (time <= t.Stream.Start + kDecodedSeconds && !Decode(t.Codec.get(), p, frame_.get()))
                clean = false;
            return time > t.Stream.Start + kDecodedSeconds;
        });
        return clean && s != Status::Damaged;
    }

    // Reads to the end from a little before it, decoding all that, until every stream is met
    // there. False when a packet does not decode or the file ends damaged.
    bool ReadLastSecond() {
        double end = 0;
        for (const TTrack& t : tracks_)
            end = std::max(end, t.Stream.End);
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            const double start = format_->start_time != AV_NOPTS_VALUE
                                     ? static_cast<double>(format_->start_time) / AV_TIME_BASE
                                     : 0;
            end = std::max(end, start + static_cast<double>(format_->duration) / AV_TIME_BASE);
        }
        for (const double before : kEndReadFrom) {
            const double from = before < 0 ? -1 : std::max(0.0, end - before);
            if (!SeekTo(from))
                continue;
            bool clean = true;
            const Status s = Read([&](TTrack& t, const AVPacket* p, double time) {
                t.SeenSinceSeek = true;
                const bool passed = t.SoundToPass > 0;
                t.SoundToPass = std::max(0, t.SoundToPass - 1);
                if (ReadyToJudge(t, p, time) && !Decode(t.Codec.get(), p, frame_.get()) && !passed)
                    clean = false;
                return false;
            });
            for (TTrack& t : tracks_)
                if (t.SeenSinceSeek && !Decode(t.Codec.get(), nullptr, frame_.get()))
                    clean = false;
            const bool met = std::all_of(tracks_.begin(), tracks_.end(),
                                         [](const TTrack& t) { return t.SeenSinceSeek; });
            if (met || before < 0)
                return clean && s != Status::Damaged;
        }
        return true;  // the file cannot be seeked in at all: its start was read already
    }

  private:
    // Reading goes on from a seek's key point, which in some containers lies inside a packet or
    // before pictures that refer back past it: pictures are judged from the first key picture
    // on, except those shown before it, and a sound decoder after its first packet.
    static bool ReadyToJudge(TTrack& t, const AVPacket* packet, double time) {
        if (t.Stream.Kind == TReadBackKind::Sound)
            return true;
        if (t.KeyAt < 0 && (packet->flags & AV_PKT_FLAG_KEY))
            t.KeyAt = time;
        return t.KeyAt >= 0 && time >= t.KeyAt;
    }

    enum class Status : std::uint8_t { Done, End, Damaged };

    // Reads packets, noting each stream's start and end, and hands each to take, which says
    // whether its stream has had enough. Stops when every stream has, at the end, or at damage.
    template <typename F>
    Status Read(F take) {
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        if (!packet)
            return Status::Damaged;
        std::vector<bool> enough(tracks_.size(), false);
        for (int n = 0; n < kPacketLimit; ++n) {
            const int r = av_read_frame(format_, packet.get());
            if (r == AVERROR_EOF)
                return Status::End;
            if (r < 0)
                return Status::Damaged;
            const auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const TTrack& t) {
                return t.Index == packet->stream_index;
            });
            const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (found != tracks_.end() && stamp != AV_NOPTS_VALUE) {
                TTrack& t = *found;
                const double time = static_cast<double>(stamp) * av_q2d(t.TimeBase);
                const double length = packet->duration > 0 ? static_cast<double>(packet->duration) *
                                                                 av_q2d(t.TimeBase)
                                                           : t.PictureSeconds;
                if (t.Stream.Start < 0 || time < t.Stream.Start)
                    t.Stream.Start = time;
                t.Stream.End = std::max(t.Stream.End, time + length);
                const auto k = static_cast<size_t>(found - tracks_.begin());
                if (take(t, packet.get(), time))
                    enough[k] = true;
            }
            av_packet_unref(packet.get());
            if (std::all_of(enough.begin(), enough.end(), [](bool e) { return e; }))
                return Status::Done;
        }
        return Status::Done;
    }

    // Goes to the last key point at or before from (seconds; -1: the very start).
    bool SeekTo(double from) {
        const int r = from < 0 ? avformat_seek_file(format_, -1, INT64_MIN, 0, INT64_MAX, 0)
                               : avformat_seek_file(format_, -1, INT64_MIN,
                                                    static_cast<int64_t>(from * AV_TIME_BASE),
                                                    static_cast<int64_t>(from * AV_TIME_BASE), 0);
        if (r < 0)
            return false;
        for (TTrack& t : tracks_) {
            t.SeenSinceSeek = false;
            t.KeyAt = -1;
            t.SoundToPass = t.Stream.Kind == TReadBackKind::Sound ? 1 : 0;
            if (t.Codec)
                avcodec_flush_buffers(t.Codec.get());
        }
        return true;
    }

    AVFormatContext* format_;
    std::vector<TTrack> tracks_;
    std::unique_ptr<AVFrame, FrameFree> frame_{av_frame_alloc()};
};

}  // namespace

TReadBack ReadBackOutput(const QString& path) {
    TReadBack result;
    AVFormatContext* opened = nullptr;
    const QByteArray name = path.toUtf8();
    if (const int r = avformat_open_input(&opened, name.constData(), nullptr, nullptr); r < 0) {
        result.OpenError = ErrorText(r);
        return result;
    }
    std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (const int r = avformat_find_stream_info(format.get(), nullptr); r < 0) {
        result.OpenError = ErrorText(r);
        return result;
    }
    result.Opened = true;
    TReader reader(format.get());
    const bool first = reader.ReadFirstSecond();
    const bool last = reader.ReadLastSecond();  // also where each stream ends
    if (!first)
        result.Decode = TReadBackDecode::FirstSecondFailed;
    else if (!last)
        result.Decode = TReadBackDecode::LastSecondFailed;
    result.Streams = reader.Streams();
    return result;
}

}  // namespace reelcast
