/*
 * Reads a whole subtitle stream into memory and cuts its events to a stretch of the source.
 * libquillon hands the events to Keep, which appends them to the track that ReadSubtitleTrack
 * passed as context.
 */
#include "backends/SubtitleTrack.h"

#include <QFile>
#include <algorithm>

namespace reelcast {

namespace {

// A film has a few thousand; a file that claims far more is not read on.
constexpr int32_t kMostEvents = 100000;

bool Keep(void* context, double start, double end, const uint8_t* data, int32_t length) {
    auto* track = static_cast<TSubtitleTrack*>(context);
    // QByteArray copies the bytes, so the event does not depend on data after this call.
    track->Events.push_back({std::max(0.0, start), std::max(0.0, end),
                             QByteArray(reinterpret_cast<const char*>(data), length)});
    return true;
}

}  // namespace

std::shared_ptr<const TSubtitleTrack> ReadSubtitleTrack(const QString& path, int index) {
    auto track = std::make_shared<TSubtitleTrack>();
    track->Description = std::make_unique<SourceSubtitleTrack>();
    if (quillon_read_subtitles(QFile::encodeName(path).constData(), index, track->Description.get(),
                               Keep, track.get(), kMostEvents) != 0)
        return nullptr;
    // The stable sort leaves events with equal starts in the order they were read.
    std::stable_sort(
        track->Events.begin(), track->Events.end(),
        [](const TSubtitleEvent& a, const TSubtitleEvent& b) { return a.Start < b.Start; });
    return track;
}

std::vector<TSubtitleEvent> SubtitlesWithin(const std::vector<TSubtitleEvent>& events, double from,
                                            double to, double at) {
    constexpr double kShortest = 1e-3;
    std::vector<TSubtitleEvent> within;
    for (const TSubtitleEvent& e : events) {
        const double start = std::max(e.Start, from), end = std::min(e.End, to);
        if (end - start < kShortest)
            continue;
        // From 60 with at 10, an event of 58 to 63 becomes 10 to 13.
        within.push_back({start - from + at, end - from + at, e.Data});
    }
    return within;
}

}  // namespace reelcast
