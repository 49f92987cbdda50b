/*
 * Turns tasks into the strings shown in the cells of the task list, with one builder for each kind
 * of row. A builder returns a fresh TRowTexts, from which Column picks the cell asked for, so no
 * state is kept between calls. Durations go through TimeText, sizes through EstimateText, and
 * paths are cut to their last part. The output name of a split task stands either in the task's
 * own row or in the rows under it, depending on the split mode and on whether the segments are
 * joined.
 */
#include "ui/tasklist/TaskRowTexts.h"

#include <cmath>

#include "engine/ConvertTask.h"
#include "profiles/Profile.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

// Names only: the rows never touch the disk.
QString FileNameOf(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString BaseNameOf(const QString& path) {
    const QString name = FileNameOf(path);
    // Only the last dot counts: "a.b.mkv" gives "a.b".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString TimeText(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, ends here along with zero
    // and negative lengths.
    if (!(seconds > 0))
        return SecondsToText(0);
    // Capped at the largest 32-bit value first, because casting a larger double is undefined. The
    // cast drops the fraction: 59.9 counts as 59 seconds.
    return SecondsToText(static_cast<std::uint32_t>(std::min(seconds, 4294967295.0)));
}

QString ProfileCaption(const TProfile& profile) {
    // Both values go into one arg call, so a "%2" inside a profile's name is not taken for a
    // placeholder.
    return QStringLiteral("%1(*.%2)").arg(profile.Name, profile.Ext);
}

}  // namespace

QString EstimateText(const TProfile& profile, double seconds) {
    const std::int32_t kb = EstimateSize(profile, seconds);
    // At a constant quality the size follows the picture: the bit rate only guesses it.
    const QString about = RateControlOf(profile) == TRateControl::ConstantQuality &&
                                  !ProfileFlag(profile, "vn")
                              ? QStringLiteral("~")
                              : QString();
    // 1024 still shows as "1024 KB"; 1025 is the first to switch and shows as "1.00 MB", and 1536
    // shows as "1.50 MB".
    if (kb < 1025)
        return about + QStringLiteral("%1 KB").arg(kb);
    return about + QStringLiteral("%1 MB").arg(kb / 1024.0, 0, 'f', 2);
}

QString TRowTexts::Column(TTaskColumn column) const {
    switch (column) {
        case TTaskColumn::SourceFile:
            return SourceFile;
        case TTaskColumn::Duration:
            return Duration;
        case TTaskColumn::TargetProfile:
            return TargetProfile;
        case TTaskColumn::DestFile:
            return DestFile;
        case TTaskColumn::EstimateSize:
            return EstimateSize;
        case TTaskColumn::Status:
            return Status;
        case TTaskColumn::Check:
        case TTaskColumn::Count:
            break;
    }
    // The check column has no text, and Count is no column; both give an empty string.
    return {};
}

QString OutcomeRowText(const TConvertTaskBase& task) {
    const TTaskOutcome& outcome = task.Outcome;
    switch (outcome.Kind) {
        case TOutcomeKind::None:
            return {};
        case TOutcomeKind::Converting:
            return QStringLiteral("Converting...");
        case TOutcomeKind::Converted:
            // The number of files is shown only from two up; one output or none reads plainly
            // "Converted".
            return outcome.Outputs.size() > 1
                       ? QStringLiteral("Converted (%1 files)").arg(outcome.Outputs.size())
                       : QStringLiteral("Converted");
        case TOutcomeKind::Failed:
            return QStringLiteral("Failed: %1").arg(outcome.Reason);
        case TOutcomeKind::Stopped:
            return QStringLiteral("Stopped");
    }
    return {};
}

// Starts from the row's text and adds what the row has no room for. A task still converting
// returns early, before any outputs or notes are listed.
QString OutcomeToolTip(const TConvertTaskBase& task) {
    const TTaskOutcome& outcome = task.Outcome;
    QString text = OutcomeRowText(task);
    if (outcome.Kind == TOutcomeKind::Converting)
        return text + QStringLiteral(" It can be edited or removed once it ends.");
    // A failure already carries its reason in the row's text; a stop does not, so it is added
    // here.
    if (outcome.Kind == TOutcomeKind::Stopped && !outcome.Reason.isEmpty())
        text += QStringLiteral(": ") + outcome.Reason;
    if (!outcome.Outputs.isEmpty())
        text += u'\n' + outcome.Outputs.join(u'\n');
    if (!outcome.Notes.isEmpty())
        text += u'\n' + outcome.Notes.join(u'\n');
    return text;
}

// Fills the output and size in two cases: from the task itself when it is not split, and from the
// joined file when its segments become one. Otherwise both stay empty, as they do for a split by
// size even with WholeOne set.
TRowTexts TaskRowTexts(const TVideoConvertTask& task, bool split) {
    const double duration = task.SourceDuration();
    TRowTexts texts;
    texts.SourceFile = FileNameOf(task.SourceFile);
    texts.Duration = TimeText(duration);
    texts.TargetProfile = ProfileCaption(task.Profile);
    if (!split) {
        texts.DestFile = FileNameOf(task.OutputFile);
        texts.EstimateSize = EstimateText(task.Profile, duration);
    } else if (task.SplitInfo.WholeOne && task.SplitInfo.SplitMode != TSplitMode::BySize) {
        // Joined into one file: the task's row names it, its segment rows do not.
        texts.DestFile = FileNameOf(SegmentOutputPath(task, task.SplitInfo.FirstCheckedSegment()));
        // The joined file holds only the segments, so its size comes from their total and not from
        // the source's length.
        texts.EstimateSize = EstimateText(task.Profile, task.SplitInfo.TotalDuration());
    }
    texts.Status = OutcomeRowText(task);
    return texts;
}

TRowTexts MergeRowTexts(const TVideoMergeTask& task) {
    const double duration = task.SourceDuration();
    // The values follow the order of TRowTexts' fields. All are strings, so two swapped ones would
    // still compile and show in the wrong columns.
    return {QStringLiteral("Merged Item"),        TimeText(duration),
            ProfileCaption(task.Profile),         FileNameOf(task.OutputFile),
            EstimateText(task.Profile, duration), OutcomeRowText(task)};
}

TRowTexts SizeLimitRowTexts(const TVideoConvertTask& task) {
    const int mb = task.SplitInfo.SplitSizeMB;
    // How many files come out is not known here, so "xx" stays in the name as it is: an output
    // "/v/film.avi" with the extension "mp4" shows as "film_segment_xx.mp4".
    return {QStringLiteral("Limit Each Segment to %1 MBytes").arg(mb),
            QStringLiteral("..."),
            QString(),
            QStringLiteral("%1_segment_xx.%2").arg(BaseNameOf(task.OutputFile), task.Profile.Ext),
            QStringLiteral("%1 MB(Max)").arg(mb),
            QString()};
}

TRowTexts SegmentRowTexts(const TVideoConvertTask& task, int index) {
    const TSplitSegment& segment = *task.SplitInfo.Segments.at(static_cast<size_t>(index));
    const double duration = task.SourceDuration();
    // A negative start means the beginning of the source and a negative end means its end. With a
    // 300 second source, -1 to 90 gives 0 to 90, and 200 to -1 gives 200 to 300, a length of 100.
    const double start = segment.StartTime < 0 ? 0 : segment.StartTime;
    const double end = segment.EndTime < 0 ? duration : segment.EndTime;
    // An end before the start counts as an empty segment, not a negative length.
    const double length = std::max(0.0, end - start);
    return {
        QStringLiteral("Segment %1(%2 - %3)").arg(index + 1).arg(TimeText(start), TimeText(end)),
        TimeText(length),
        QString(),
        task.SplitInfo.WholeOne ? QString() : FileNameOf(SegmentOutputPath(task, index)),
        EstimateText(task.Profile, length),
        QString()};
}

// The size is worked out with the merge task's profile, not the item's own, since the merge row's
// profile is the one shown for the output.
TRowTexts MergedItemRowTexts(const TVideoMergeTask& merge, const TVideoConvertTask& item) {
    const double duration = item.SourceDuration();
    return {FileNameOf(item.SourceFile),           TimeText(duration), QString(), QString(),
            EstimateText(merge.Profile, duration), QString()};
}

QString WithProfileExt(const QString& outputFile, const QString& ext) {
    // An empty path stays empty; otherwise it would turn into a bare ".mp4".
    if (outputFile.isEmpty())
        return outputFile;
    const qsizetype slash = outputFile.lastIndexOf(u'/');
    const qsizetype dot = outputFile.lastIndexOf(u'.');
    // A dot counts only after the last slash, so a dotted folder is left whole: "/a.b/film"
    // becomes "/a.b/film.mp4", while "/a.b/film.avi" loses its "avi" first.
    const QString stem = dot > slash ? outputFile.left(dot) : outputFile;
    return stem + u'.' + ext;
}

}  // namespace reelcast
