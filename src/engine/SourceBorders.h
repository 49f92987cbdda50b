#pragma once

#include <optional>

#include "backends/FrameGeometry.h"

namespace reelcast {

class TVideoConvertTask;

// The bars around the task's picture: a picture decoded at several places of the source, the
// margins all of them share, so that a dark scene is never taken for a bar. Main thread: runs
// its event loop while decoding. None when no picture could be decoded or none has content.
std::optional<TEdges> FindSourceBorders(const TVideoConvertTask& task);

}  // namespace reelcast
