#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "quillon/quillon.h"

namespace reelcast {

// An event of a subtitle track: seconds of its source's time line, and what libquillon read
// (an ASS event line for text, the packet for pictures).
struct TSubtitleEvent {
    double Start = 0;
    double End = 0;
    QByteArray Data;
};

// One subtitle stream of a source, read whole before its conversion: what an output needs to
// make one like it, and its events in the order they start.
struct TSubtitleTrack {
    std::unique_ptr<SourceSubtitleTrack> Description;
    std::vector<TSubtitleEvent> Events;
    bool Picture() const { return Description && Description->picture != 0; }
};

// The subtitle stream at index (from 0 among the source's subtitle streams) of the file at
// path; null when it cannot be read.
std::shared_ptr<const TSubtitleTrack> ReadSubtitleTrack(const QString& path, int index);

// The events of tracks within [from, to) of a source, on an output's time line where the
// source's second from lies at at: cut to that stretch.
std::vector<TSubtitleEvent> SubtitlesWithin(const std::vector<TSubtitleEvent>& events, double from,
                                            double to, double at);

}  // namespace reelcast
