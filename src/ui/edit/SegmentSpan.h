#pragma once

#include <cstdint>

namespace reelcast {

// Where a segment lies on its bar, in pixels from the bar area's left edge: it covers the pixels
// from Left up to, not including, Right.
struct TSegmentSpan {
    int Left = 0, Right = 0;

    int Width() const { return Right - Left; }
    bool operator==(const TSegmentSpan&) const = default;
};

// What a press on the bar grabs. The values are those the segment row has always used.
enum class TSegmentDrag : std::uint8_t {
    None = 0,
    Whole = 1,     // the segment moves, keeping its length
    InPoint = 2,   // the left handle
    OutPoint = 3,  // the right handle
};

inline constexpr int kHandleZone = 8;    // pixels of the span that grab a handle
inline constexpr int kHandleWidth = 5;   // pixels of a drawn handle
inline constexpr int kMinimumSpan = 20;  // a handle drag stops this far from the other

// The span of the segment from start to end (effective seconds, not -1) of a source of duration
// seconds on a bar width pixels wide; cut to whole pixels.
TSegmentSpan SpanOf(double start, double end, double duration, int width);

// What a press at x grabs; offset is then the distance from the pointer to the edge it drags.
TSegmentDrag DragAt(const TSegmentSpan& span, int x, int& offset);

// The span after the pointer moved to x during a drag that began on span.
TSegmentSpan Dragged(TSegmentDrag drag, const TSegmentSpan& span, int x, int offset, int width);

// The stored times of a span: -1 for a start at the left end and for an end at the right end.
void TimesOfSpan(const TSegmentSpan& span, int width, double duration, double& start, double& end);

}  // namespace reelcast
