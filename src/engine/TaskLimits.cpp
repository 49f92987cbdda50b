/*
 * Decides whether a crop, a segment, a split length or a number of pieces can be carried out. Each
 * rule is a function that returns words for what is wrong, or an empty string; Refusal turns these
 * into a failed or successful result for the public checks. Durations pass through KnownDuration,
 * so an unknown length switches off the comparisons with the source's end but not the other tests.
 */
#include "engine/TaskLimits.h"

#include <cmath>

#include "backends/FrameGeometry.h"

namespace reelcast {

namespace {

// -1 (open) or a finite time from 0 on.
bool IsTime(double t) {
    // NaN, infinity and negatives such as -0.5 are refused; only exactly -1 means open.
    return t == -1 || (std::isfinite(t) && t >= 0);
}

}  // namespace

double KnownDuration(const TVideoInfoReader& source) {
    return source.durationKnown && source.duration > 0 ? source.duration : -1;
}

namespace {

QString CropWords(const TVideoConvertTask& task) {
    const TVideoInfoReader& info = task.VideoInfo;
    // Without pictures there is nothing to crop, so any crop passes.
    if (info.videoCount < 1)
        return {};
    const CodecVideoEntry& video = info.videoStreams[0];
    int32_t width = 0, height = 0;
    if (!task.Profile.GetFrameSize(width, height))
        width = height = 0;  // as large as the source
    TFrameGeometry g;
    g.SetSourceSize(video.width, video.height);
    g.SetOutputSize(width, height);
    g.SetCrop(task.Crop);
    g.SetMode(task.ZoomMode);
    g.ComputeGeometry();
    if (!g.Empty())
        return {};
    const TEdges& c = task.Crop;
    return QStringLiteral("the crop %1,%2,%3,%4 leaves no picture of %5x%6")
        .arg(c.Left)
        .arg(c.Top)
        .arg(c.Right)
        .arg(c.Bottom)
        .arg(video.width)
        .arg(video.height);
}

QString SegmentWords(const TSplitSegment& segment, double knownDuration) {
    const double start = segment.StartTime, end = segment.EndTime;
    if (!IsTime(start) || !IsTime(end))
        return QStringLiteral("a segment time is not a time");
    // Equal times are refused too, as 10-10 would be an empty piece. An open start or end skips
    // the comparison.
    if (start >= 0 && end >= 0 && end <= start)
        return QStringLiteral("the segment %1-%2 ends before it starts").arg(start).arg(end);
    if (start >= 0 && knownDuration > 0 && start >= knownDuration)
        return QStringLiteral("the segment starting at %1 s starts past the end (%2 s)")
            .arg(start)
            .arg(knownDuration);
    return {};
}

QString SplitTimeWords(double length, double knownDuration) {
    if (!std::isfinite(length) || length <= 0)
        return QStringLiteral("a piece length is not a time");
    // Exactly kMostPieces still passes. The quotient is not rounded: 100 s in pieces of 30 s
    // counts as 3.33. An unknown duration (-1) skips the test.
    if (knownDuration > 0 && knownDuration / length > kMostPieces)
        return QStringLiteral("pieces of %1 s cut %2 s into more than %3 pieces")
            .arg(length)
            .arg(knownDuration)
            .arg(kMostPieces);
    return {};
}

QString SegmentCountWords(std::size_t count) {
    if (count > static_cast<std::size_t>(kMostPieces))
        return QStringLiteral("%1 segments are more than the %2 one task may have")
            .arg(count)
            .arg(kMostPieces);
    return {};
}

// What is asked that cannot be done, as a result.
TResult Refusal(const QString& words) {
    if (words.isEmpty())
        return TResult::Success();
    TFailure f;
    f.Kind = TFailureKind::Refused;
    f.Why = words;
    return f;
}

}  // namespace

TResult CheckCrop(const TVideoConvertTask& task) {
    return Refusal(CropWords(task));
}

TResult CheckSegment(const TSplitSegment& segment, const TVideoInfoReader& source) {
    return Refusal(SegmentWords(segment, KnownDuration(source)));
}

// For callers that already hold the duration; zero or less means unknown.
TResult CheckSegment(const TSplitSegment& segment, double knownDuration) {
    return Refusal(SegmentWords(segment, knownDuration));
}

TResult CheckSplitTime(double length, const TVideoInfoReader& source) {
    return Refusal(SplitTimeWords(length, KnownDuration(source)));
}

TResult CheckSplitTime(double length, double knownDuration) {
    return Refusal(SplitTimeWords(length, knownDuration));
}

TResult CheckSegmentCount(std::size_t count) {
    return Refusal(SegmentCountWords(count));
}

TSplitSegment FitSegment(TSplitSegment segment, const TVideoInfoReader& source) {
    // An end past the source is mended, not refused: for 100 s, a segment 90-120 passes
    // CheckSegment and becomes 90 to open. Checks on the times as asked must therefore run before
    // this.
    if (const double known = KnownDuration(source); known > 0 && segment.EndTime > known)
        segment.EndTime = -1;
    return segment;
}

}  // namespace reelcast
