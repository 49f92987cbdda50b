// quillon_read_subtitles: one subtitle stream of a source, its description and its events.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "SourceInput.h"
#include "TimeLimits.h"
#include "quillon/quillon.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// A whole film is read for its subtitles' packets alone, which goes at the disk's pace.
constexpr std::chrono::minutes kIoLimit{10};

int Expired(void* deadline) {
    return ReadsInterrupted() || Clock::now() > *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// avsubtitle_free releases the rectangles but not the struct itself, which came from new and so
// needs its own delete.
struct SubtitleFreer {
    void operator()(AVSubtitle* s) const {
        avsubtitle_free(s);
        delete s;
    }
};

// The destination must be zeroed beforehand: the last byte is never written and serves as the
// terminator.
void CopyTag(char* to, size_t size, const AVDictionary* tags, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(tags, key, nullptr, 0);
    if (e && e->value)
        std::strncpy(to, e->value, size - 1);
}

// The stream at index among the file's subtitle streams, or -1.
int StreamOf(const AVFormatContext* format, int index) {
    // seen advances only on subtitle streams, because the type test comes first. For video, audio,
    // subtitle, subtitle and index 1, the third stream compares 0 and the fourth compares 1, so
    // the result is 3.
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && seen++ == index)
            return static_cast<int>(i);
    return -1;
}

bool IsPicture(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_BITMAP_SUB);
}

// Call it after avcodec_open2, since text decoders build their subtitle_header while opening.
// Picture formats keep what a reader needs in the stream's extradata instead. A header larger than
// the track's field fails the whole call rather than being cut.
bool Describe(const AVStream* st, const AVCodecContext* decoder, SourceSubtitleTrack* track) {
    const AVCodecParameters* par = st->codecpar;
    std::strncpy(track->codec, avcodec_get_name(par->codec_id), sizeof track->codec - 1);
    track->picture = IsPicture(par->codec_id) ? 1 : 0;
    track->width = std::max(0, par->width);
    track->height = std::max(0, par->height);
    CopyTag(track->language, sizeof track->language, st->metadata, "language");
    CopyTag(track->title, sizeof track->title, st->metadata, "title");
    const uint8_t* header = track->picture ? par->extradata : decoder->subtitle_header;
    const int size = track->picture ? par->extradata_size : decoder->subtitle_header_size;
    if (size < 0 || size > static_cast<int>(sizeof track->header))
        return false;
    if (size > 0 && header)
        std::memcpy(track->header, header, static_cast<size_t>(size));
    track->header_size = size;
    return true;
}

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

uint8_t quillon_read_subtitles(const char* path, int32_t index, SourceSubtitleTrack* track,
                               SubtitleEventCallback on_event, void* context, int32_t max_events) {
    // Results: 1 for bad arguments or no such subtitle stream, 2 when opening, decoder setup or
    // reading fails, 3 when the callback asked to stop, 0 at the end of the file or once
    // max_events is reached.
    if (!path || !track || !on_event || index < 0)
        return 1;
    std::memset(track, 0, sizeof *track);
    Clock::time_point deadline = Clock::now() + kIoLimit;
    FormatPtr format;
    if (OpenSource(format, path, AVIOInterruptCB{Expired, &deadline}) < 0)
        return 2;
    const int stream = StreamOf(format.get(), index);
    if (stream < 0)
        return 1;
    AVStream* st = format->streams[stream];
    // Lets the demuxer skip the packets of other streams. The loop still checks stream_index, as
    // discarding is only a request.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), st->codecpar) < 0)
        return 2;
    // Set before opening, so the decoder can convert packet times and durations.
    decoder->pkt_timebase = st->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0 || !Describe(st, decoder.get(), track))
        return 2;
    const double base = format->start_time != AV_NOPTS_VALUE
                            ? static_cast<double>(format->start_time) / AV_TIME_BASE
                            : 0;
    const double unit = av_q2d(st->time_base);
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return 2;
    int32_t events = 0;
    // With max_events 0 nothing is read here and only the description is filled in.
    while (events < max_events) {
        const int rc = av_read_frame(format.get(), packet.get());
        // Only the end of the file is a normal finish. A read stopped by Expired comes back as
        // another error and gives 2, though events may already have been delivered.
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return 2;
        if (packet->stream_index != stream || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        std::unique_ptr<AVSubtitle, SubtitleFreer> sub(new AVSubtitle{});
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder.get(), sub.get(), &got, packet.get());
        // Display times are milliseconds relative to the packet. With a time base of 1/1000, base
        // 1.4, pts 61400 and duration 2000, the event runs from 60 to 62; display times of 500 and
        // 1500 make it 60.5 to 61.5.
        const double start = static_cast<double>(packet->pts) * unit - base +
                             static_cast<double>(got ? sub->start_display_time : 0) / 1000;
        double end = packet->duration > 0
                         ? static_cast<double>(packet->pts + packet->duration) * unit - base
                         : 0;
        // UINT32_MAX means the decoder knows no end, so the packet's duration stands. Without a
        // duration either, end is 0 and an event starting at 0 or later is dropped below.
        if (got && sub->end_display_time > sub->start_display_time &&
            sub->end_display_time != UINT32_MAX)
            end = static_cast<double>(packet->pts) * unit - base +
                  static_cast<double>(sub->end_display_time) / 1000;
        bool go = true;
        // A packet that fails to decode is passed over and does not end the reading.
        const bool usable = used >= 0 && got && std::isfinite(start) && std::isfinite(end) &&
                            start >= -1 && end > start && end <= limits::kFarSeconds;
        if (usable && track->picture) {
            // Picture subtitles go out as the undecoded packet; decoding served only for validity
            // and times. The data is released after the call, so the callback must copy what it
            // keeps.
            go = on_event(context, start, end, packet->data, packet->size);
            ++events;
        } else if (usable) {
            // Each text rectangle becomes its own event with the packet's times. The length
            // excludes the terminator, and the text is freed with sub at the end of this round.
            for (unsigned r = 0; go && r < sub->num_rects; ++r) {
                const AVSubtitleRect* rect = sub->rects[r];
                if (rect->type != SUBTITLE_ASS || !rect->ass)
                    continue;
                go = on_event(context, start, end, reinterpret_cast<const uint8_t*>(rect->ass),
                              static_cast<int32_t>(std::strlen(rect->ass)));
                ++events;
            }
        }
        av_packet_unref(packet.get());
        if (!go)
            return 3;
    }
    return 0;
}

}  // extern "C"
