#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/FrameGeometry.h"
#include "backends/OutputSettings.h"
#include "backends/VideoInfoReader.h"
#include "engine/OutputVerification.h"
#include "engine/SoundTrackChoice.h"
#include "engine/SubtitleChoice.h"
#include "profiles/Profile.h"

namespace reelcast {

class TConvertTaskBase;

struct TSplitSegment {
    bool Checked = true;
    double StartTime = -1;  // -1: from the beginning
    double EndTime = -1;    // -1: to the end
};

// How a task's output is cut. The values are stored in tasks and windows.
enum class TSplitMode : std::uint8_t {
    Manual = 0,  // the segments the user made
    ByTime = 1,  // segments of one length, made from the split time
    BySize = 2,  // a new file whenever the output reaches the split size
};

// Split settings and segments of a task.
class TSplitInfo {
  public:
    explicit TSplitInfo(TConvertTaskBase* task) : Task(task) {}
    // A copy of other's settings and segments for task.
    TSplitInfo(const TSplitInfo& other, TConvertTaskBase* task);
    TSplitInfo(const TSplitInfo&) = delete;
    TSplitInfo& operator=(const TSplitInfo&) = delete;

    std::vector<std::unique_ptr<TSplitSegment>> Segments;
    TConvertTaskBase* Task;  // not owned
    TSplitMode SplitMode = TSplitMode::Manual;
    int32_t SplitSizeMB = 640;
    double SplitTime = 1600.0;
    bool WholeOne = false;

    void ClearSegments() { Segments.clear(); }
    // Replaces the segments with pieces of length seconds covering duration, the first starting
    // and the last ending open, and switches to splitting by time. Nothing for a length that is
    // not above 0.
    void SplitByTime(double duration, double length);
    // Manual and by-time splitting cut the source into the segments.
    bool UsesSegments() const { return SplitMode != TSplitMode::BySize && !Segments.empty(); }
    void DeleteSegment(int index);
    [[nodiscard]] bool IsSplitActive() const;
    double TotalDuration() const;
    double SegmentDuration(int index) const;
    // 0 when no segment is checked.
    int FirstCheckedSegment() const;
    int LastCheckedSegment() const;
};

// How a task's last run went; kept until it runs again.
enum class TOutcomeKind : std::uint8_t {
    None = 0,    // never run
    Converting,  // running now
    Converted,   // made everything it was asked for
    Failed,
    Stopped,  // stopped by the user; nothing unfinished was kept
};

struct TTaskOutcome {
    TOutcomeKind Kind = TOutcomeKind::None;
    QString Reason;          // what went wrong, in words that follow the task's name
    QStringList Outputs;     // the files written, in the order they were completed
    QStringList Notes = {};  // what the outputs had to change from what was asked, in words
    // What reading each output back found, in the order of Outputs; empty when not checked.
    std::vector<TOutputVerification> Verifications = {};
    // Every output was read back and found as planned.
    bool Verified() const {
        return !Verifications.empty() &&
               std::all_of(Verifications.begin(), Verifications.end(),
                           [](const TOutputVerification& v) { return v.Verified; });
    }
};

// The unit of work: one output, with its own copy of the profile and everything chosen for it.
// Plain data: a task is converted by a conversion made for one run of it (Conversion.h) and
// played by a playback (Playback.h), never by anything it owns, so it can be copied, kept and
// edited on its own.
class TConvertTaskBase {
  public:
    TConvertTaskBase() : SplitInfo(this) {}
    virtual ~TConvertTaskBase() = default;
    TConvertTaskBase& operator=(const TConvertTaskBase&) = delete;

    // A copy of everything chosen for the task, its outcome included.
    virtual std::unique_ptr<TConvertTaskBase> Clone() const = 0;

    TProfile& GetProfile() { return Profile; }
    // The profile, crop, zoom, deinterlacing and tags the encoder makes the output from.
    TOutputSettings OutputSettings() const;
    virtual void ApplyProfile(const TProfile& source) { source.CopyTo(Profile); }
    virtual QString GetTypeName() const = 0;
    // Seconds of the source (of all items, for a merge).
    virtual double SourceDuration() const = 0;

    TProfile Profile;
    bool Checked = true;
    QString OutputFile;
    TEdges Crop;  // pixels of the source
    QString Title, Author, Year, Rights, Comment;
    TZoomMode ZoomMode = TZoomMode::LetterBox;
    TDeinterlace Deinterlace = TDeinterlace::Auto;
    // The source's own tags (title, dates, place, artist, comment) go into the output where the
    // task's fields above leave them unset.
    bool KeepSourceTags = true;
    TSplitInfo SplitInfo;
    // The user chose the output's folder for this task alone: a new output folder leaves it.
    bool OwnOutputFolder = false;
    // Megabytes (MiB) the output must fit in; 0 when the profile's bit rate holds.
    double TargetSize = 0;
    TTaskOutcome Outcome;

    // A batch is converting it: it is not to be edited or removed until its run ends.
    bool Busy() const { return Outcome.Kind == TOutcomeKind::Converting; }

  protected:
    TConvertTaskBase(const TConvertTaskBase& other);
};

class TVideoConvertTask : public TConvertTaskBase {
  public:
    explicit TVideoConvertTask(QString sourceFile);
    TVideoConvertTask(const TVideoConvertTask& other) = default;

    std::unique_ptr<TConvertTaskBase> Clone() const override;
    // The same, as what it is.
    std::unique_ptr<TVideoConvertTask> CloneItem() const;
    QString GetTypeName() const override { return QStringLiteral("VideoConvertTask"); }
    double SourceDuration() const override { return VideoInfo.duration; }

    QString SourceFile;
    // What the source holds, and the decoder it is read with (decoderKind).
    TVideoInfoReader VideoInfo;
    // The picture and sound streams chosen, counted from 0 among the source's streams of each
    // kind.
    int VideoStream = 0;
    int AudioStream = 0;
    // The sound tracks kept (SoundTracks.h): the chosen one, the ticked ones (counted from 0, in
    // the order the output holds them) or all.
    TSoundTracks SoundTracks = TSoundTracks::Chosen;
    std::vector<int> TickedSoundTracks;
    // The subtitle tracks kept (Subtitles.h): none, the ticked ones (counted from 0, in the order
    // the output holds them) or all.
    TSubtitles Subtitles = TSubtitles::None;
    std::vector<int> TickedSubtitles;
};

// The output of the piece at index (from 0) of a split task, before a number is added to make it
// unique: "<output without extension>_segment_<index + 1>.<ext>". The one output of segments
// joined into one is the first checked segment's.
QString SegmentOutputPath(const TConvertTaskBase& task, int index);

class TVideoMergeTask : public TConvertTaskBase {
  public:
    // Takes the items in list order, then gives everything the profile.
    TVideoMergeTask(const TProfile& profile, std::vector<std::unique_ptr<TVideoConvertTask>> items);
    TVideoMergeTask(const TVideoMergeTask& other);

    std::unique_ptr<TConvertTaskBase> Clone() const override;
    QString GetTypeName() const override { return QStringLiteral("VideoMergeTask"); }
    double SourceDuration() const override;
    void ApplyProfile(const TProfile& source) override;

    int ItemCount() const { return static_cast<int>(MergeItems.size()); }
    TVideoConvertTask* ItemAt(int index) const;
    void DeleteItem(int index);
    void RemoveItem(TVideoConvertTask* item);
    int IndexOfItem(const TVideoConvertTask* item) const;
    void ExchangeItems(int a, int b);
    // -1 when no item is checked.
    int FirstCheckedItem() const;
    int LastCheckedItem() const;

    std::vector<std::unique_ptr<TVideoConvertTask>> MergeItems;
};

}  // namespace reelcast
