#include "engine/ConversionPlan.h"

#include <algorithm>

#include "engine/ConvertTask.h"
#include "engine/SourceDecoder.h"
#include "engine/TaskLimits.h"

namespace reelcast {

namespace {

// One run over the whole source into one file, cut by size or not.
TConversionPlan WholePlan(const TVideoConvertTask& task) {
    TConversionPlan plan;
    TPlannedRun run;
    run.Source = &task;
    run.OutputSource = StreamsOf(task, PictureDepthFor(task.Profile));
    run.Length = task.SourceDuration();
    plan.Runs.push_back(std::move(run));
    plan.TotalSeconds = task.SplitInfo.TotalDuration();
    if (task.SplitInfo.SplitMode == TSplitMode::BySize) {
        plan.SizeLimit = static_cast<int64_t>(std::max(task.SplitInfo.SplitSizeMB, 0)) << 20;
        plan.Pieces = true;
    }
    return plan;
}

// The last of the checked segments from first on that follow each other without a gap, each one
// fit to be cut.
int LastOfRun(const TSplitInfo& split, int first, double known) {
    const auto& segments = split.Segments;
    int last = first;
    for (int k = first + 1; k < static_cast<int>(segments.size()); ++k) {
        const TSplitSegment& before = *segments[k - 1];
        const TSplitSegment& next = *segments[k];
        if (!next.Checked || before.EndTime < 0 || next.StartTime != before.EndTime ||
            !CheckSegment(next, known))
            break;
        last = k;
    }
    return last;
}

// Segments, by hand or by time: those that follow each other are one decoder run, handed from
// file to file (or into one file, when joined).
TConversionPlan SegmentsPlan(const TVideoConvertTask& task) {
    TConversionPlan plan;
    plan.Pieces = true;
    plan.TotalSeconds = task.SplitInfo.TotalDuration();
    const TSplitInfo& split = task.SplitInfo;
    const auto& segments = split.Segments;
    const double known = KnownDuration(task.VideoInfo);
    const int count = static_cast<int>(segments.size());
    const int lastChecked = split.LastCheckedSegment();
    double before = 0;
    for (int i = 0; i < count; ++i) {
        if (!segments[i]->Checked)
            continue;
        TPlannedRun run;
        run.Source = &task;
        run.FirstPiece = i;
        run.OutputSource = StreamsOf(task, PictureDepthFor(task.Profile));
        run.Before = before;
        // A decoder asked for a piece that is not there may give the last key frame's pictures:
        // the conversion fails when it gets there.
        if (const TResult check = CheckSegment(*segments[i], known); !check) {
            run.Refused = check.Failure();
            plan.Runs.push_back(std::move(run));
            break;
        }
        const int last = LastOfRun(split, i, known);
        run.Start = segments[i]->StartTime;
        run.End = segments[last]->EndTime;
        const bool joined = split.WholeOne;
        run.Outputs = joined ? TRunOutputs::Joined : TRunOutputs::Separate;
        run.OpensOutput = !joined || plan.Runs.empty();
        run.ClosesOutput = !joined || last == lastChecked;
        for (int k = i; k <= last; ++k) {
            if (k > i)
                run.Cuts.push_back(segments[k - 1]->EndTime);
            const double start = segments[k]->StartTime == -1 ? 0 : segments[k]->StartTime;
            const double end = segments[k]->EndTime;
            run.PieceLengths.push_back(!joined && end > start ? end - start : -1);
            run.Length += split.SegmentDuration(k);
        }
        before += run.Length;
        plan.Runs.push_back(std::move(run));
        i = last;
    }
    return plan;
}

// The first checked item's source, with the pictures and the sound of the first later checked
// items that have them where it has none: the merged file is made for all of them.
SourceStreamInfo AllStreamsFrom(const TVideoMergeTask& merge, int first) {
    SourceStreamInfo all = StreamsOf(*merge.ItemAt(first), PictureDepthFor(merge.Profile));
    for (int i = first + 1; i < merge.ItemCount() && !(all.HasVideo() && all.HasAudio()); ++i) {
        const TVideoConvertTask* item = merge.ItemAt(i);
        if (!item->Checked)
            continue;
        const SourceStreamInfo s = StreamsOf(*item, PictureDepthFor(merge.Profile));
        if (!all.HasVideo() && s.HasVideo()) {
            all.Width = s.Width;
            all.Height = s.Height;
            all.PixelFormat = s.PixelFormat;
            all.FrameRate = s.FrameRate;
            all.Look = s.Look;
        }
        if (!all.HasAudio() && s.HasAudio()) {
            all.SampleRate = s.SampleRate;
            all.Channels = s.Channels;
        }
    }
    return all;
}

// The checked items one after another into one file, each item's time line going on where the
// one before ended.
TConversionPlan MergePlan(const TVideoMergeTask& merge) {
    TConversionPlan plan;
    const int first = merge.FirstCheckedItem(), last = merge.LastCheckedItem();
    double before = 0;
    for (int i = 0; i < merge.ItemCount(); ++i) {
        const TVideoConvertTask* item = merge.ItemAt(i);
        if (!item->Checked)
            continue;
        TPlannedRun run;
        run.Source = item;
        run.Item = i;
        run.FirstPiece = i;
        run.OpensOutput = i == first;
        run.ClosesOutput = i == last;
        run.EndsItem = true;
        run.OutputSource = AllStreamsFrom(merge, i);
        run.Before = before;
        run.Length = item->SourceDuration();
        before += run.Length;
        plan.Runs.push_back(std::move(run));
    }
    plan.TotalSeconds = before;
    return plan;
}

}  // namespace

QString TConversionPlan::PiecePath(const TConvertTaskBase& task, int piece) const {
    return Pieces ? SegmentOutputPath(task, piece) : task.OutputFile;
}

double TConversionPlan::ConvertedSeconds(int run, double position) const {
    if (run < 0 || run >= static_cast<int>(Runs.size()))
        return run < 0 ? 0 : TotalSeconds;
    const TPlannedRun& r = Runs[static_cast<size_t>(run)];
    return r.Before + position - std::max(0.0, r.Start);
}

TConversionPlan PlanConversion(const TConvertTaskBase& task) {
    if (const auto* merge = dynamic_cast<const TVideoMergeTask*>(&task))
        return MergePlan(*merge);
    const auto& convert = static_cast<const TVideoConvertTask&>(task);
    if (convert.SplitInfo.UsesSegments())
        return SegmentsPlan(convert);
    return WholePlan(convert);
}

}  // namespace reelcast
