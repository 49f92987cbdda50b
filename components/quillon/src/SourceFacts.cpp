// quillon_read_source_facts: a source's own tags and chapters, read from its header alone.
#include <chrono>
#include <cstring>

#include "SourceInput.h"
#include "TimeLimits.h"
#include "quillon/quillon.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// The longest reading the header may take.
constexpr std::chrono::seconds kIoLimit{20};

// FFmpeg polls this during blocking reads, and a non-zero answer makes the read fail. The pointer
// is to the caller's own deadline, which must therefore outlive the opened format.
int Expired(void* deadline) {
    return Clock::now() > *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// Needs a zeroed destination: strncpy gets one byte less than the size, so the last byte stays 0
// and ends a text that was cut. otherKey is tried only when key is absent, not when its value is
// empty.
void Copy(char* to, size_t size, const AVDictionary* tags, const char* key,
          const char* otherKey = nullptr) {
    const AVDictionaryEntry* e = av_dict_get(tags, key, nullptr, 0);
    if (!e && otherKey)
        e = av_dict_get(tags, otherKey, nullptr, 0);
    if (e && e->value)
        std::strncpy(to, e->value, size - 1);
}

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

uint8_t quillon_read_source_facts(const char* path, SourceFacts* facts) {
    if (!path || !facts)
        return 1;
    // Cleared before the file is opened, so a result of 2 leaves empty facts, and Copy can rely on
    // the zeros.
    std::memset(facts, 0, sizeof *facts);
    Clock::time_point deadline = Clock::now() + kIoLimit;
    FormatPtr format;
    if (OpenSource(format, path, AVIOInterruptCB{Expired, &deadline}) < 0)
        return 2;
    const AVDictionary* tags = format->metadata;
    Copy(facts->title, sizeof facts->title, tags, "title");
    Copy(facts->date, sizeof facts->date, tags, "date", "year");
    Copy(facts->creation_time, sizeof facts->creation_time, tags, "creation_time");
    Copy(facts->location, sizeof facts->location, tags, "location");
    Copy(facts->artist, sizeof facts->artist, tags, "artist", "author");
    Copy(facts->comment, sizeof facts->comment, tags, "comment");
    // Chapter times count from the container's own clock, so its start is taken off. With
    // start_time 1400000 the start is 1.4, and a chapter at 61.4 s is reported at 60.
    const double start = format->start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(format->start_time) / AV_TIME_BASE
                             : 0;
    // The limit counts chapters kept, not chapters seen: skipped ones use up no slot.
    for (unsigned i = 0; i < format->nb_chapters && facts->chapter_count < 64; ++i) {
        const AVChapter* c = format->chapters[i];
        if (c->time_base.num <= 0 || c->time_base.den <= 0 || c->end < c->start)
            continue;
        SourceChapter& out = facts->chapters[facts->chapter_count];
        out.start = static_cast<double>(c->start) * av_q2d(c->time_base) - start;
        out.end = static_cast<double>(c->end) * av_q2d(c->time_base) - start;
        if (!(out.start >= -1 && out.end <= limits::kFarSeconds))
            continue;  // times no file of ours can have
        Copy(out.title, sizeof out.title, c->metadata, "title");
        ++facts->chapter_count;
    }
    for (unsigned i = 0; i < format->nb_streams && facts->subtitle_count < 16; ++i) {
        const AVStream* st = format->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        // Entries follow stream order among subtitle streams, the same numbering
        // quillon_read_subtitles takes as its index.
        auto& out = facts->subtitles[facts->subtitle_count++];
        std::strncpy(out.codec, avcodec_get_name(st->codecpar->codec_id), sizeof out.codec - 1);
        const AVCodecDescriptor* d = avcodec_descriptor_get(st->codecpar->codec_id);
        out.picture = d && (d->props & AV_CODEC_PROP_BITMAP_SUB) ? 1 : 0;
        Copy(out.language, sizeof out.language, st->metadata, "language");
        Copy(out.title, sizeof out.title, st->metadata, "title");
    }
    return 0;
}

}  // extern "C"
