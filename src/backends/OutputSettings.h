#pragma once

#include <QString>

#include "backends/FrameGeometry.h"

namespace reelcast {

class TProfile;

// The tags written into an output.
struct TMetadata {
    QString Title, Author, Year, Rights, Comment;
};

// Everything an output is made from besides its source. The profile is the task's own copy and
// outlives the encoder that reads it.
struct TOutputSettings {
    const TProfile* Profile = nullptr;
    TEdges Crop;
    TZoomMode Zoom = TZoomMode::LetterBox;
    TMetadata Metadata;
};

}  // namespace reelcast
