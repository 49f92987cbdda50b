/*
 * Turns files into tasks ready to convert, in two steps. ReadSource makes one task per file, or a
 * problem with its reason; MakeTasks then gives each task the profile and options, checks it, and
 * either names and splits it as an output of its own or joins the usable ones in a merge. Reasons
 * gather in a list of checks, and an empty list is what lets a task through. The limits themselves
 * come from the Check functions of TaskLimits, which answer in words.
 */
#include "engine/TaskFactory.h"

#include <QFileInfo>

#include "backends/DecoderBase.h"
#include "core/SourceFile.h"
#include "engine/FailureText.h"
#include "engine/SourceCheck.h"
#include "engine/TaskLimits.h"

namespace reelcast {

namespace {

void Add(std::vector<TTaskCheck>& checks, TTaskProblem kind, const TResult& check) {
    if (!check)
        checks.push_back({kind, check.Failure().Why});
}

void CheckSource(const TVideoConvertTask& task, std::vector<TTaskCheck>& checks) {
    Add(checks, TTaskProblem::CropLeavesNoPicture, CheckCrop(task));
    const auto& segments = task.SplitInfo.Segments;
    // Segments not checked are spared the time test but still count towards the limit on pieces
    // below.
    for (const auto& segment : segments)
        if (segment->Checked)
            Add(checks, TTaskProblem::SegmentOutsideSource, CheckSegment(*segment, task.VideoInfo));
    Add(checks, TTaskProblem::TooManyPieces, CheckSegmentCount(segments.size()));
}

// Serves single tasks, the items of a merge and the merge itself. Crop, zoom and deinterlacing are
// left as they are when the options hold none; target size and metadata are always overwritten,
// even with empty values.
void Configure(TConvertTaskBase& task, const TTaskOptions& options) {
    if (options.Crop)
        task.Crop = *options.Crop;
    if (options.Zoom)
        task.ZoomMode = *options.Zoom;
    if (options.Deinterlace)
        task.Deinterlace = *options.Deinterlace;
    task.TargetSize = options.TargetSizeMB;
    const TTaskMetadata& m = options.Metadata;
    task.Title = m.Title;
    task.Author = m.Author;
    task.Year = m.Year;
    task.Rights = m.Rights;
    task.Comment = m.Comment;
    task.KeepSourceTags = options.KeepSourceTags;
}

// What the options ask of the source that only the options hold: the segments as given, before
// an end past the source's is made open, and the split length, before any piece is made of it.
std::vector<TTaskCheck> CheckAsked(const TTaskOptions& options, const TVideoInfoReader& source) {
    std::vector<TTaskCheck> checks;
    for (const TSplitSegment& segment : options.Segments)
        Add(checks, TTaskProblem::SegmentOutsideSource, CheckSegment(segment, source));
    // Compares with 0 rather than asking for a positive value, so that a negative or NaN length is
    // refused here instead of passing as "not split by time".
    if (options.SplitTime != 0)
        Add(checks, TTaskProblem::TooManyPieces, CheckSplitTime(options.SplitTime, source));
    Add(checks, TTaskProblem::TooManyPieces, CheckSegmentCount(options.Segments.size()));
    return checks;
}

// Runs only after the checks have passed: CheckSplitTime has by then refused a length that would
// cut a known duration into too many pieces. Pieces by time and the given segments end up in the
// same list.
void Split(TVideoConvertTask& task, const TTaskOptions& options) {
    TSplitInfo& split = task.SplitInfo;
    if (options.SplitTime > 0)
        split.SplitByTime(task.VideoInfo.duration, options.SplitTime);
    if (options.SplitSizeMB > 0) {
        split.SplitMode = TSplitMode::BySize;
        split.SplitSizeMB = options.SplitSizeMB;
    }
    for (const TSplitSegment& segment : options.Segments)
        split.Segments.push_back(
            std::make_unique<TSplitSegment>(FitSegment(segment, task.VideoInfo)));
    split.WholeOne = options.WholeOne;
}

// Only the last suffix goes: "a.b.mkv" gives "a.b".
QString BaseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

}  // namespace

std::vector<TTaskCheck> CheckTask(const TConvertTaskBase& task) {
    std::vector<TTaskCheck> checks;
    // Any other kind of task gets an empty list, which callers read as nothing wrong.
    if (const auto* convert = dynamic_cast<const TVideoConvertTask*>(&task)) {
        CheckSource(*convert, checks);
    } else if (const auto* merge = dynamic_cast<const TVideoMergeTask*>(&task)) {
        for (const auto& item : merge->MergeItems)
            CheckSource(*item, checks);
    }
    return checks;
}

TReadSource ReadSource(const QString& file, TUsingDecodingMode mode) {
    TReadSource read;
    // Tested before a reader is made, so a FIFO or device is not opened for decoding. A missing
    // file is not stopped here: it goes on to Read and is reported as Unreadable when that fails.
    if (SourceKindOf(file) == TSourceKind::NotRegular) {
        read.Problem = TFileProblem{file, -1, TTaskProblem::NotRegularFile,
                                    OutcomeText({}, SourceReadFailure(file))};
        return read;
    }
    auto task = std::make_unique<TVideoConvertTask>(QFileInfo(file).absoluteFilePath());
    TVideoInfoReader& info = task->VideoInfo;
    bool ok = false;
    switch (mode) {
        case TUsingDecodingMode::BuiltInOnly:
            ok = info.Read(true, BuiltInOnly);
            break;
        case TUsingDecodingMode::DirectShowOnly:
            ok = info.Read(true, DirectShowOnly);
            break;
        case TUsingDecodingMode::Automatic:
            ok = info.Read();
            break;
    }
    // Exactly one of Task and Problem is set. The reader's own graphLacks words win over the
    // general reason, which SourceReadFailure finds by looking at the file again.
    if (ok)
        read.Task = std::move(task);
    else
        read.Problem = TFileProblem{
            file, -1, TTaskProblem::Unreadable,
            info.graphLacks.isEmpty() ? OutcomeText({}, SourceReadFailure(file)) : info.graphLacks};
    return read;
}

TNewTasks MakeTasks(std::vector<std::unique_ptr<TVideoConvertTask>> sources,
                    const TTaskOptions& options) {
    TNewTasks made;
    if (!options.Profile)
        return made;
    const TProfile& profile = *options.Profile;
    std::vector<std::unique_ptr<TVideoConvertTask>> usable;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::unique_ptr<TVideoConvertTask>& task = sources[i];
        // Profile and options must be in place before CheckTask, since the crop check computes
        // with the task's profile, crop and zoom.
        task->ApplyProfile(profile);
        Configure(*task, options);
        // Without a choice of the options the task keeps the one made in the stream dialog.
        if (options.SoundTracks != TSoundTracks::Chosen) {
            task->SoundTracks = options.SoundTracks;
            task->TickedSoundTracks = options.TickedSoundTracks;
        }
        // The first ticked track is the one chosen where only one is kept.
        if (options.SoundTracks == TSoundTracks::Ticked && !options.TickedSoundTracks.empty())
            task->AudioStream = options.TickedSoundTracks.front();
        task->Subtitles = options.Subtitles;
        task->TickedSubtitles = options.TickedSubtitles;
        std::vector<TTaskCheck> checks = CheckTask(*task);
        for (TTaskCheck& check : CheckAsked(options, task->VideoInfo))
            checks.push_back(std::move(check));
        // Items of a merge get no title from their file, no output name and no split; the merge
        // gets its own name further down.
        if (!options.Merge) {
            if (options.TitleAfterFile && task->Title.isEmpty())
                task->Title = BaseName(task->SourceFile);
            task->OutputFile = PlainOutputName(options.OutputFolder, task->SourceFile, profile.Ext);
            if (checks.empty()) {
                Split(*task, options);
                // Pieces of a split time and the segments given, together.
                Add(checks, TTaskProblem::TooManyPieces,
                    CheckSegmentCount(task->SplitInfo.Segments.size()));
            }
        }
        // The index is the place among the given sources, not among the tasks made: if the second
        // of three fails, its problems carry 1 while Tasks holds the first and third. This must
        // come before the move below, as it still reads the task.
        for (TTaskCheck& check : checks)
            made.Problems.push_back(
                {task->SourceFile, static_cast<int>(i), check.Kind, std::move(check.Words)});
        if (checks.empty())
            usable.push_back(std::move(task));
    }
    if (options.Merge) {
        // With every source refused there is nothing to join, and the caller gets the problems
        // alone.
        if (usable.empty())
            return made;
        // Copied before the list is moved into the merge, because the output name still needs it.
        const QString first = usable.front()->SourceFile;
        auto merge = std::make_unique<TVideoMergeTask>(profile, std::move(usable));
        Configure(*merge, options);
        merge->OutputFile = MergedOutputName(options.OutputFolder, first, profile.Ext);
        made.Tasks.push_back(std::move(merge));
        return made;
    }
    for (auto& task : usable)
        made.Tasks.push_back(std::move(task));
    return made;
}

QString PlainOutputName(const QString& folder, const QString& source, const QString& ext) {
    return folder + BaseName(source) + u'.' + ext;
}

QString MergedOutputName(const QString& folder, const QString& firstSource, const QString& ext) {
    return folder + BaseName(firstSource) + QStringLiteral("(MergedVideo).") + ext;
}

}  // namespace reelcast
