#pragma once

// What a user or a script asks of a task, checked where it comes in against the source it is
// for: a crop must leave a picture, a segment must start before the source ends.
#include <QString>
#include <cstddef>

#include "engine/ConvertTask.h"

namespace reelcast {

// The most segments or pieces one task is cut into: a file may claim any length, and the edit
// window makes a row of each.
constexpr int kMostPieces = 1000;

// Why the task's crop leaves no picture of its source at its profile's frame size and zoom;
// empty when it leaves one (or the source has no picture).
QString CheckCrop(const TVideoConvertTask& task);

// Why the segment cannot be cut from the source: a time that is not one, an end before the
// start, or a start at or past the source's end. Empty when it can.
QString CheckSegment(const TSplitSegment& segment, const TVideoInfoReader& source);
// The same against a length in seconds, -1 when the source does not say.
QString CheckSegment(const TSplitSegment& segment, double knownDuration);

// Why pieces of length seconds cannot be cut from the source: a length that is not one, or more
// than kMostPieces of them. Empty when they can.
QString CheckSplitTime(double length, const TVideoInfoReader& source);
// The same against a length in seconds, -1 when the source does not say.
QString CheckSplitTime(double length, double knownDuration);

// Why a task cannot hold count segments: more than kMostPieces. Empty when it can.
QString CheckSegmentCount(std::size_t count);

// The source's length in seconds, -1 when it does not say.
double KnownDuration(const TVideoInfoReader& source);

// The segment with an end past the source's end made open.
TSplitSegment FitSegment(TSplitSegment segment, const TVideoInfoReader& source);

}  // namespace reelcast
