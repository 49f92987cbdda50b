/*
 * Holds the data side of conversion tasks: deep copying, cutting a source into timed segments and
 * keeping the ordered items of a merge. A task owns its split info, which points back at the task
 * to ask for the source's length when a segment's end is open or no segments are used. Copying
 * runs from the task base through the split info, and for a merge on to each item, so a clone
 * shares no segment or item with its original.
 */
#include "engine/ConvertTask.h"

#include <QFileInfo>
#include <algorithm>

namespace reelcast {

// Task is the new owner, not other.Task, so the copy's durations are read from the copy's own
// source.
TSplitInfo::TSplitInfo(const TSplitInfo& other, TConvertTaskBase* task)
    : Task(task),
      SplitMode(other.SplitMode),
      SplitSizeMB(other.SplitSizeMB),
      SplitTime(other.SplitTime),
      WholeOne(other.WholeOne) {
    Segments.reserve(other.Segments.size());
    for (const auto& segment : other.Segments)
        Segments.push_back(std::make_unique<TSplitSegment>(*segment));
}

void TSplitInfo::DeleteSegment(int index) {
    if (index >= 0 && index < static_cast<int>(Segments.size()))
        Segments.erase(Segments.begin() + index);
}

bool TSplitInfo::IsSplitActive() const {
    return UsesSegments() || SplitMode == TSplitMode::BySize;
}

// For duration 250 and length 100 this makes (-1, 100), (100, 200) and (200, -1), the last t
// having shrunk to the 50 left. A duration of 0 or less leaves no segments, yet the mode still
// becomes ByTime.
void TSplitInfo::SplitByTime(double duration, double length) {
    // Written as a negation so that NaN is turned away too, before the existing segments are
    // cleared.
    if (!(length > 0))
        return;
    ClearSegments();
    double remaining = duration, start = 0, t = length;
    while (remaining > 0) {
        const double end = start + t;
        Segments.push_back(std::make_unique<TSplitSegment>(
            TSplitSegment{true, start > 0 ? start : -1, end < duration ? end : -1}));
        start = end;
        remaining -= t;
        if (t > remaining)
            t = remaining;
    }
    SplitMode = TSplitMode::ByTime;
}

double TSplitInfo::SegmentDuration(int index) const {
    if (index < 0 || index >= static_cast<int>(Segments.size()))
        return 0;
    const TSplitSegment& s = *Segments[index];
    const double start = s.StartTime == -1 ? 0 : s.StartTime;
    const double end = s.EndTime == -1 ? Task->SourceDuration() : s.EndTime;
    return end - start;
}

// Unchecked segments don't count, so the total is 0 when segments are in use but none is checked.
// Splitting by size gives the whole source's length.
double TSplitInfo::TotalDuration() const {
    if (!UsesSegments())
        return Task->SourceDuration();
    double total = 0;
    for (size_t i = 0; i < Segments.size(); ++i)
        if (Segments[i]->Checked)
            total += SegmentDuration(static_cast<int>(i));
    return total;
}

int TSplitInfo::FirstCheckedSegment() const {
    for (size_t i = 0; i < Segments.size(); ++i)
        if (Segments[i]->Checked)
            return static_cast<int>(i);
    return 0;
}

int TSplitInfo::LastCheckedSegment() const {
    for (size_t i = Segments.size(); i-- > 0;)
        if (Segments[i]->Checked)
            return static_cast<int>(i);
    return 0;
}

TOutputSettings TConvertTaskBase::OutputSettings() const {
    TOutputSettings settings;
    // Borrowed, not copied: the pointer holds only while this task lives, and it shows later
    // changes to the task's profile.
    settings.Profile = &Profile;
    settings.Crop = Crop;
    settings.Zoom = ZoomMode;
    settings.Metadata = TMetadata{Title, Author, Year, Rights, Comment};
    settings.Deinterlace = Deinterlace;
    return settings;
}

TConvertTaskBase::TConvertTaskBase(const TConvertTaskBase& other)
    : Checked(other.Checked),
      OutputFile(other.OutputFile),
      Crop(other.Crop),
      Title(other.Title),
      Author(other.Author),
      Year(other.Year),
      Rights(other.Rights),
      Comment(other.Comment),
      ZoomMode(other.ZoomMode),
      Deinterlace(other.Deinterlace),
      KeepSourceTags(other.KeepSourceTags),
      SplitInfo(other.SplitInfo, this),
      OwnOutputFolder(other.OwnOutputFolder),
      TargetSize(other.TargetSize),
      Outcome(other.Outcome) {
    other.Profile.CopyTo(Profile);
}

TVideoConvertTask::TVideoConvertTask(QString sourceFile)
    : SourceFile(std::move(sourceFile)), VideoInfo(SourceFile) {}

std::unique_ptr<TConvertTaskBase> TVideoConvertTask::Clone() const {
    return CloneItem();
}

std::unique_ptr<TVideoConvertTask> TVideoConvertTask::CloneItem() const {
    return std::make_unique<TVideoConvertTask>(*this);
}

// Only the last extension is cut off: "clips/a.b.mp4" with index 0 and the profile extension "avi"
// gives "clips/a.b_segment_1.avi".
QString SegmentOutputPath(const TConvertTaskBase& task, int index) {
    const QFileInfo out(task.OutputFile);
    const QString base = out.path() + u'/' + out.completeBaseName();
    return QStringLiteral("%1_segment_%2.%3").arg(base).arg(index + 1).arg(task.Profile.Ext);
}

TVideoMergeTask::TVideoMergeTask(const TVideoMergeTask& other) : TConvertTaskBase(other) {
    MergeItems.reserve(other.MergeItems.size());
    for (const auto& item : other.MergeItems)
        MergeItems.push_back(item->CloneItem());
}

std::unique_ptr<TConvertTaskBase> TVideoMergeTask::Clone() const {
    return std::make_unique<TVideoMergeTask>(*this);
}

// The items are moved in before the body runs, so ApplyProfile reaches them too. Called from a
// constructor, it resolves to this class's version.
TVideoMergeTask::TVideoMergeTask(const TProfile& profile,
                                 std::vector<std::unique_ptr<TVideoConvertTask>> items)
    : MergeItems(std::move(items)) {
    ApplyProfile(profile);
}

double TVideoMergeTask::SourceDuration() const {
    double total = 0;
    for (const auto& item : MergeItems)
        total += item->SourceDuration();
    return total;
}

void TVideoMergeTask::ApplyProfile(const TProfile& source) {
    TConvertTaskBase::ApplyProfile(source);
    for (const auto& item : MergeItems)
        item->ApplyProfile(source);
}

TVideoConvertTask* TVideoMergeTask::ItemAt(int index) const {
    return index >= 0 && index < ItemCount() ? MergeItems[index].get() : nullptr;
}

void TVideoMergeTask::DeleteItem(int index) {
    if (index >= 0 && index < ItemCount())
        MergeItems.erase(MergeItems.begin() + index);
}

// An item that is not in the list gives index -1, which DeleteItem ignores. A found item is
// destroyed, so the caller's pointer is dead afterwards.
void TVideoMergeTask::RemoveItem(TVideoConvertTask* item) {
    DeleteItem(IndexOfItem(item));
}

int TVideoMergeTask::IndexOfItem(const TVideoConvertTask* item) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (MergeItems[i].get() == item)
            return i;
    return -1;
}

// Only the owning pointers trade places, so pointers obtained from ItemAt stay valid.
void TVideoMergeTask::ExchangeItems(int a, int b) {
    if (a >= 0 && b >= 0 && a < ItemCount() && b < ItemCount())
        std::swap(MergeItems[a], MergeItems[b]);
}

int TVideoMergeTask::FirstCheckedItem() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (MergeItems[i]->Checked)
            return i;
    return -1;
}

int TVideoMergeTask::LastCheckedItem() const {
    for (int i = ItemCount(); i-- > 0;)
        if (MergeItems[i]->Checked)
            return i;
    return -1;
}

}  // namespace reelcast
