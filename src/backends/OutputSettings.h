#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/FrameGeometry.h"
#include "backends/SourceFacts.h"

namespace reelcast {

class TProfile;
struct TSubtitleTrack;

// The tags written into an output.
struct TMetadata {
    QString Title, Author, Year, Rights, Comment;
};

// Whether the source's pictures are made progressive. Stored in tasks and windows.
enum class TDeinterlace : std::uint8_t {
    Auto = 0,  // where the source is interlaced, as flagged or as its first seconds show
    On = 1,    // even where nothing says it is
    Off = 2,
};

// Everything an output is made from besides its source. The profile is the task's own copy and
// outlives the encoder that reads it.
struct TOutputSettings {
    const TProfile* Profile = nullptr;
    TEdges Crop;
    TZoomMode Zoom = TZoomMode::LetterBox;
    TMetadata Metadata;
    TDeinterlace Deinterlace = TDeinterlace::Auto;
    // Of an encode in two passes: 1 or 2 (0 for one pass), and the statistics file the first
    // writes and the second reads, in the conversion's private folder.
    int Pass = 0;
    QString StatsPath;
    // The source's own tags, kept where Metadata sets none of its own.
    TSourceTags SourceTags = {};
    // The source's subtitle tracks the output is to hold, in order.
    std::vector<std::shared_ptr<const TSubtitleTrack>> Subtitles = {};
};

}  // namespace reelcast
