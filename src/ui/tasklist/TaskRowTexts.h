#pragma once

#include <QString>
#include <cstdint>

namespace reelcast {

class TConvertTaskBase;
class TProfile;
class TVideoConvertTask;
class TVideoMergeTask;

// The columns of the task list, in order.
enum class TTaskColumn {
    Check = 0,
    SourceFile,
    Duration,
    TargetProfile,
    DestFile,
    EstimateSize,
    Status,
    Count
};

// What a row of the task list stands for.
enum class TRowKind : std::uint8_t { Task = 0, Segment = 1, Merge = 2, MergedItem = 3 };

// The size a profile's bit rates give to seconds of output: "%d KB" up to 1024 KB, else
// "%.2f MB".
QString EstimateText(const TProfile& profile, double seconds);

// The text of each column of each kind of row.
struct TRowTexts {
    QString SourceFile, Duration, TargetProfile, DestFile, EstimateSize, Status;
    QString Column(TTaskColumn column) const;
};

// How the task's last run went, for its row: empty before it ever ran.
QString OutcomeRowText(const TConvertTaskBase& task);
// The same at length, with the files it wrote.
QString OutcomeToolTip(const TConvertTaskBase& task);

// A conversion task's own row; a split task's row leaves its output to its segment rows.
TRowTexts TaskRowTexts(const TVideoConvertTask& task, bool split);
TRowTexts MergeRowTexts(const TVideoMergeTask& task);
// The one row under a task split by size.
TRowTexts SizeLimitRowTexts(const TVideoConvertTask& task);
// Segment index (from 0) of a task split into segments.
TRowTexts SegmentRowTexts(const TVideoConvertTask& task, int index);
TRowTexts MergedItemRowTexts(const TVideoMergeTask& merge, const TVideoConvertTask& item);

// The output file with its extension replaced by the profile's, so that names follow the
// profile.
QString WithProfileExt(const QString& outputFile, const QString& ext);

}  // namespace reelcast
