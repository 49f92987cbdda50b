/*
 * Maps a segment's times to pixels on a bar and back, and works out what a press grabs and where a
 * drag takes it. The functions keep no state: a caller gets a span from SpanOf, gives it to DragAt
 * at the press, carries the kind and offset into Dragged for each move, and turns the result into
 * times with TimesOfSpan.
 */
#include "ui/edit/SegmentSpan.h"

#include <algorithm>
#include <cmath>

namespace reelcast {

namespace {

// Pixels of seconds on the bar; a length that is not one (0, unknown) fills it.
int Pixels(double seconds, double duration, int width) {
    if (!(duration > 0) || !std::isfinite(seconds))
        return 0;
    // A time made from a pixel gives that pixel back, not the one before it.
    const double x = seconds / duration * width + 1e-6;
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(width)));
}

}  // namespace

TSegmentSpan SpanOf(double start, double end, double duration, int width) {
    width = std::max(width, 0);
    if (!(duration > 0) || !std::isfinite(duration))
        return {0, width};
    return {Pixels(start, duration, width), Pixels(end, duration, width)};
}

TSegmentDrag DragAt(const TSegmentSpan& span, int x, int& offset) {
    offset = 0;
    if (x < span.Left || x >= span.Right)
        return TSegmentDrag::None;
    // The left handle is tested first, so it wins where the two zones overlap on a narrow span.
    if (x < span.Left + kHandleZone) {
        offset = x - span.Left;
        return TSegmentDrag::InPoint;
    }
    if (x >= span.Right - kHandleZone) {
        offset = span.Right - x;
        return TSegmentDrag::OutPoint;
    }
    offset = x - span.Left;
    return TSegmentDrag::Whole;
}

TSegmentSpan Dragged(TSegmentDrag drag, const TSegmentSpan& span, int x, int offset, int width) {
    TSegmentSpan s = span;
    switch (drag) {
        case TSegmentDrag::Whole: {
            const int length = span.Width();
            s.Left = std::max(x - offset, 0);
            s.Right = s.Left + length;
            // At the right end the span stops but keeps its length: 50 pixels dragged to 170 on a
            // width of 200 end up at 150 to 200.
            if (s.Right > width) {
                s.Right = width;
                s.Left = width - length;
            }
            break;
        }
        case TSegmentDrag::InPoint:
            s.Left = std::max(std::min(x - offset, span.Right - kMinimumSpan), 0);
            break;
        case TSegmentDrag::OutPoint:
            s.Right = std::min(std::max(x + offset, span.Left + kMinimumSpan), width);
            break;
        case TSegmentDrag::None:
            break;
    }
    return s;
}

void TimesOfSpan(const TSegmentSpan& span, int width, double duration, double& start, double& end) {
    if (width <= 0 || !(duration > 0)) {
        start = end = -1;
        return;
    }
    const double s = static_cast<double>(span.Left) / width * duration;
    const double e = static_cast<double>(span.Right) / width * duration;
    // On 200 pixels for 100 seconds, a span of 20 to 200 stores a start of 10 and an end of -1.
    start = s > 0 ? s : -1;
    end = e < duration ? e : -1;
}

}  // namespace reelcast
