#include "engine/OutputCheck.h"

#include <algorithm>

#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

// A time line may run past what the source states by a lot before it is a jump: containers
// state lengths short of their streams (a header written early, a length estimated from the
// bit rate), and a variable frame rate holds a picture for seconds. Twice the length and half
// a minute more is past any of them; a jump of the timestamps is hours.
constexpr double kBeyondFactor = 2, kBeyondMargin = 30;
// A stream that ends before half of the run, with more than this missing, lost part of the
// source; a stream that starts late or stops a few seconds early (a recording's last second of
// sound, a title held still) does not.
constexpr double kShortFraction = 0.5, kShortMargin = 5;

QString Clock(double seconds) {
    return SecondsToText(static_cast<uint32_t>(std::clamp(seconds, 0.0, 4.0e9)));
}

}  // namespace

QString HollowOutputWhy(const TOutputContent& content) {
    return content.Empty() ? QStringLiteral(
                                 "no picture and no sound came from the source: the output would "
                                 "hold no stream")
                           : QString();
}

bool FarBeyondLength(double reached, const TRunSpan& span) {
    return span.Length > 0 &&
           reached - span.Start > kBeyondFactor * (span.Length - span.Start) + kBeyondMargin;
}

QString JumpedTimelineWhy(const TRunSpan& span) {
    const double timeline = span.Reached - span.Start;
    if (FarBeyondLength(span.Reached, span))
        return QStringLiteral("the source's timestamps jump: its time line runs to %1 of its %2")
            .arg(Clock(span.Reached), Clock(span.Length));
    // What the pictures and sound fill, whatever their timestamps say.
    const double pictures =
        span.FrameRate > 0 ? static_cast<double>(span.Pictures) / span.FrameRate : 0;
    const double filled = std::max(pictures, span.Sound);
    if (filled > 0 && timeline > kBeyondFactor * filled + kBeyondMargin)
        return QStringLiteral(
                   "the source's timestamps jump: %1 of pictures and sound spread "
                   "over %2")
            .arg(Clock(filled), Clock(timeline));
    return {};
}

QString ShortStreamWhy(double end, const TRunSpan& span, const QString& what) {
    if (span.Length <= 0)
        return {};
    const double length = span.Length - span.Start;
    const double got = end - span.Start;
    if (got >= kShortFraction * length || length - got <= kShortMargin)
        return {};
    return QStringLiteral("the %1 ended at %2 of the source's %3")
        .arg(what, Clock(end), Clock(span.Length));
}

}  // namespace reelcast
