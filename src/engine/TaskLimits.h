#pragma once

// What a user or a script asks of a task, checked where it comes in against the source it is
// for: a crop must leave a picture, a segment must start before the source ends.
#include <QString>
#include <cstddef>

#include "core/Result.h"
#include "engine/ConvertTask.h"

namespace reelcast {

// The most segments or pieces one task is cut into: a file may claim any length, and the edit
// window makes a row of each.
constexpr int kMostPieces = 1000;

// Each check answers success, or a failure of kind Refused whose Why says what is wrong in words
// that follow the file's name.

// Whether the task's crop leaves a picture of its source at its profile's frame size and zoom
// (a source without pictures passes).
TResult CheckCrop(const TVideoConvertTask& task);

// Whether the segment can be cut from the source: not a time that is not one, an end before the
// start, or a start at or past the source's end.
TResult CheckSegment(const TSplitSegment& segment, const TVideoInfoReader& source);
// The same against a length in seconds, -1 when the source does not say.
TResult CheckSegment(const TSplitSegment& segment, double knownDuration);

// Whether pieces of length seconds can be cut from the source: a length that is one, and at
// most kMostPieces of them.
TResult CheckSplitTime(double length, const TVideoInfoReader& source);
// The same against a length in seconds, -1 when the source does not say.
TResult CheckSplitTime(double length, double knownDuration);

// Whether a task can hold count segments: at most kMostPieces.
TResult CheckSegmentCount(std::size_t count);

// The source's length in seconds, -1 when it does not say.
double KnownDuration(const TVideoInfoReader& source);

// The segment with an end past the source's end made open.
TSplitSegment FitSegment(TSplitSegment segment, const TVideoInfoReader& source);

}  // namespace reelcast
