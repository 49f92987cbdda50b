/*
 * Translates tasks to JSON records and back. The field lists are templates run with either a
 * writer or a checking reader, so both directions share their keys. Writing walks the task, its
 * split and its profile, and goes down into a merge's items. Reading first opens the source again
 * to get a task, then lays the common fields, the split and the profile over it; a known field
 * with a bad value drops the whole record. Last, a task whose source is gone, or which no longer
 * fits its source, is kept with a failed outcome.
 */
#include "engine/TaskRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "engine/TaskFactory.h"
#include "engine/TaskLimits.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

namespace {

constexpr qsizetype kMostText = 4096;   // a title, a comment, a parameter's value
constexpr qsizetype kMostPath = 4096;   // PATH_MAX
constexpr int32_t kMostEdge = 1 << 16;  // beyond any picture side
constexpr int32_t kMostSizeMB = 1 << 24;
constexpr double kMostSeconds = 1e9;
constexpr int kMostValues = 1000;      // parameters of one profile
constexpr int kMostStream = 15;        // the reader keeps 16 of each kind
constexpr qsizetype kMostListed = 16;  // tracks ticked
constexpr double kMostTargetMB = 1 << 20;

// The writing side of the fields: each becomes a key of the record.
class TWriteFields {
  public:
    explicit TWriteFields(QJsonObject& record) : record_(record) {}
    void Flag(const char* key, bool value) { record_[QLatin1String(key)] = value; }
    void Text(const char* key, const QString& value) { record_[QLatin1String(key)] = value; }
    void Path(const char* key, const QString& value) { Text(key, value); }
    // The range is taken only to match the call in TReadFields; nothing is checked or clamped on
    // writing.
    void Whole(const char* key, int32_t value, int32_t, int32_t) {
        record_[QLatin1String(key)] = value;
    }
    void Seconds(const char* key, double value, double, double) {
        record_[QLatin1String(key)] = value;
    }
    template <class E>
    void Choice(const char* key, E value, E) {
        // Enums are stored by number, so reordering an enum changes what the lists already kept
        // mean.
        record_[QLatin1String(key)] = static_cast<int>(value);
    }
    void Edges(const char* key, const TEdges& e) {
        record_[QLatin1String(key)] = QJsonArray{e.Left, e.Top, e.Right, e.Bottom};
    }
    void Numbers(const char* key, const std::vector<int>& values, int, int) {
        QJsonArray a;
        for (const int v : values)
            a.append(v);
        record_[QLatin1String(key)] = a;
    }

  private:
    QJsonObject& record_;
};

// The reading side: a key that is not there leaves the field as it is; one that is there must
// hold a value of the field's type and range, or the record is not used.
class TReadFields {
  public:
    explicit TReadFields(const QJsonObject& record) : record_(record) {}
    bool Ok() const { return ok_; }
    void Flag(const char* key, bool& field) {
        if (const QJsonValue v = Find(key); !v.isUndefined())
            Take(v.isBool(), field, v.toBool());
    }
    void Text(const char* key, QString& field) {
        if (const QJsonValue v = Find(key); !v.isUndefined())
            Take(v.isString() && v.toString().size() <= kMostText, field, v.toString());
    }
    void Path(const char* key, QString& field) {
        if (const QJsonValue v = Find(key); !v.isUndefined()) {
            // toString() gives empty text for a value that is not a string, so isString() is what
            // tells a wrong type from a path not given yet.
            const QString path = v.toString();
            // Empty where none is given yet; else absolute.
            Take(v.isString() && path.size() <= kMostPath &&
                     (path.isEmpty() || path.startsWith(u'/')) && !path.contains(QChar(0)),
                 field, path);
        }
    }
    void Whole(const char* key, int32_t& field, int32_t least, int32_t most) {
        if (const QJsonValue v = Find(key); !v.isUndefined()) {
            std::optional<int32_t> n = WholeOf(v, least, most);
            Take(n.has_value(), field, n.value_or(0));
        }
    }
    void Seconds(const char* key, double& field, double least, double most) {
        if (const QJsonValue v = Find(key); !v.isUndefined()) {
            const double d = v.toDouble();
            Take(v.isDouble() && std::isfinite(d) && d >= least && d <= most, field, d);
        }
    }
    // last must be the enumerator with the highest number, as it is the upper end of the accepted
    // range.
    template <class E>
    void Choice(const char* key, E& field, E last) {
        if (const QJsonValue v = Find(key); !v.isUndefined()) {
            std::optional<int32_t> n = WholeOf(v, 0, static_cast<int32_t>(last));
            Take(n.has_value(), field, static_cast<E>(n.value_or(0)));
        }
    }
    void Edges(const char* key, TEdges& field) {
        const QJsonValue v = Find(key);
        if (v.isUndefined())
            return;
        const QJsonArray a = v.toArray();
        // An array of three leaves the fourth side empty and one of five fails the size test, so
        // neither gives a crop.
        std::optional<int32_t> sides[4];
        for (int i = 0; i < 4 && i < a.size(); ++i)
            sides[i] = WholeOf(a[i], 0, kMostEdge);
        const bool good =
            v.isArray() && a.size() == 4 && sides[0] && sides[1] && sides[2] && sides[3];
        Take(good, field, good ? TEdges{*sides[0], *sides[1], *sides[2], *sides[3]} : TEdges{});
    }

    void Numbers(const char* key, std::vector<int>& field, int least, int most) {
        const QJsonValue v = Find(key);
        if (v.isUndefined())
            return;
        const QJsonArray a = v.toArray();
        // Gathered apart from the field, so that a bad entry halfway does not leave it with part
        // of the list.
        std::vector<int> numbers;
        bool good = v.isArray() && a.size() <= kMostListed;
        for (qsizetype i = 0; good && i < a.size(); ++i) {
            const std::optional<int32_t> n = WholeOf(a[i], least, most);
            good = n.has_value();
            if (good)
                numbers.push_back(*n);
        }
        Take(good, field, std::move(numbers));
    }

    static std::optional<int32_t> WholeOf(const QJsonValue& v, int32_t least, int32_t most) {
        // JSON numbers arrive as doubles: 3.0 passes as 3, while 2.5 fails the floor test. The
        // range is tested before the cast, since casting a double that does not fit an int32_t is
        // undefined.
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < least || d > most)
            return std::nullopt;
        return static_cast<int32_t>(d);
    }

  private:
    QJsonValue Find(const char* key) const { return record_.value(QLatin1String(key)); }
    // A bad value leaves the field untouched and clears ok_, which nothing sets again, so a caller
    // can run through all the fields and ask Ok() once at the end.
    template <class T>
    void Take(bool good, T& field, T value) {
        if (good)
            field = std::move(value);
        else
            ok_ = false;
    }

    const QJsonObject& record_;
    bool ok_ = true;
};

// The fields every task has, one line each, read and written alike.
template <class Fields, class Task>
void TaskFields(Fields& f, Task& t) {
    // These keys are the stored format: after a rename, the value in an older list is not found
    // and the field silently keeps its default.
    f.Flag("checked", t.Checked);
    f.Path("output", t.OutputFile);
    f.Flag("ownFolder", t.OwnOutputFolder);
    f.Edges("crop", t.Crop);
    f.Choice("zoom", t.ZoomMode, TZoomMode::Aspect16x9);
    f.Choice("deinterlace", t.Deinterlace, TDeinterlace::Off);
    f.Text("title", t.Title);
    f.Text("author", t.Author);
    f.Text("year", t.Year);
    f.Text("rights", t.Rights);
    f.Text("comment", t.Comment);
    f.Flag("sourceTags", t.KeepSourceTags);
    f.Seconds("targetSizeMB", t.TargetSize, 0, kMostTargetMB);
}

template <class Fields, class Split>
void SplitFields(Fields& f, Split& s) {
    f.Choice("mode", s.SplitMode, TSplitMode::BySize);
    f.Whole("sizeMB", s.SplitSizeMB, 1, kMostSizeMB);
    f.Seconds("time", s.SplitTime, 0, kMostSeconds);
    f.Flag("wholeOne", s.WholeOne);
}

template <class Fields, class Segment>
void SegmentFields(Fields& f, Segment& s) {
    f.Flag("checked", s.Checked);
    f.Seconds("start", s.StartTime, -1, kMostSeconds);
    f.Seconds("end", s.EndTime, -1, kMostSeconds);
}

// What a one-file task has besides; the decoder is the one its source was read with.
template <class Fields, class Task>
void SourceFields(Fields& f, Task& t) {
    f.Path("source", t.SourceFile);
    f.Whole("videoStream", t.VideoStream, 0, kMostStream);
    f.Whole("audioStream", t.AudioStream, 0, kMostStream);
    f.Choice("soundTracks", t.SoundTracks, TSoundTracks::All);
    f.Numbers("tickedSoundTracks", t.TickedSoundTracks, 0, kMostStream);
    f.Choice("subtitles", t.Subtitles, TSubtitles::All);
    f.Numbers("tickedSubtitles", t.TickedSubtitles, 0, kMostStream);
}

QJsonObject WriteProfile(const TProfile& profile) {
    QJsonObject values;
    for (int i = 0; i < profile.ItemCount(); ++i) {
        const TProfileItem* item = profile.Item(i);
        if (!values.contains(item->Name))  // the first of a name is the one that counts
            values[item->Name] = item->Value;
    }
    return QJsonObject{{QStringLiteral("file"), profile.FileName},
                       {QStringLiteral("values"), values}};
}

QJsonObject WriteTask(const TConvertTaskBase& task) {
    QJsonObject record;
    TWriteFields fields(record);
    TaskFields(fields, task);
    QJsonObject split;
    TWriteFields splitFields(split);
    SplitFields(splitFields, task.SplitInfo);
    QJsonArray segments;
    for (const auto& segment : task.SplitInfo.Segments) {
        QJsonObject s;
        TWriteFields segmentFields(s);
        SegmentFields(segmentFields, *segment);
        segments.append(s);
    }
    split[QStringLiteral("segments")] = segments;
    record[QStringLiteral("split")] = split;
    record[QStringLiteral("profile")] = WriteProfile(task.Profile);
    if (const auto* convert = dynamic_cast<const TVideoConvertTask*>(&task)) {
        record[QStringLiteral("kind")] = QStringLiteral("file");
        SourceFields(fields, *convert);
        // The decoder sits in VideoInfo and not among SourceFields, so this line and its twin in
        // ReadFileTask must change together.
        fields.Choice("decoder", convert->VideoInfo.decoderKind, TDecoderKind::BuiltIn);
    } else if (const auto* merge = dynamic_cast<const TVideoMergeTask*>(&task)) {
        record[QStringLiteral("kind")] = QStringLiteral("merge");
        // Each item is written as a full record with its own split and profile, which lets
        // ReadTask read it with the same functions as a task of its own.
        QJsonArray items;
        for (const auto& item : merge->MergeItems)
            items.append(WriteTask(*item));
        record[QStringLiteral("items")] = items;
    }
    return record;
}

// Gives the task the profile the record names with the values it holds. A parameter the profile
// no longer has, or no longer lets be set, keeps the profile's value.
bool ReadProfile(const QJsonValue& value, TConvertTaskBase& task, TProfileShelf& profiles) {
    const QJsonObject record = value.toObject();
    const QJsonValue file = record.value(QStringLiteral("file"));
    const QJsonValue values = record.value(QStringLiteral("values"));
    if (!file.isString() || file.toString().size() > kMostPath || !values.isObject() ||
        values.toObject().size() > kMostValues)
        return false;
    const TProfile* found = profiles.Find(file.toString());
    if (!found)
        return false;
    // The named profile goes on first with its own values, since the loop then changes only the
    // parameters that the record holds differently.
    task.ApplyProfile(*found);
    const QJsonObject items = values.toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (!it.value().isString() || it.value().toString().size() > kMostText)
            return false;
        const TProfileItem* item = task.Profile.FindItem(it.key());
        // A value equal to the profile's own is not put through SetProfileValue, so only real
        // changes can be refused there.
        if (!item || item->ReadOnly || item->Value == it.value().toString())
            continue;
        // A result that is not empty counts as a refusal and drops the record.
        if (!SetProfileValue(task.Profile, it.key(), it.value().toString()).isEmpty())
            return false;
    }
    // After the single values, the profile they make together is checked as a whole.
    return static_cast<bool>(ProfileUsable(task.Profile));
}

bool ReadSplit(const QJsonValue& value, TSplitInfo& split) {
    // A record without a split is accepted and leaves the task's split as it is.
    if (value.isUndefined())
        return true;
    const QJsonObject record = value.toObject();
    TReadFields fields(record);
    SplitFields(fields, split);
    const QJsonValue segments = record.value(QStringLiteral("segments"));
    // toObject() of a wrong type gives an empty object, whose missing keys would all pass, so the
    // type itself has to be tested too.
    if (!value.isObject() || !fields.Ok() || (!segments.isUndefined() && !segments.isArray()))
        return false;
    const QJsonArray list = segments.toArray();
    if (list.size() > kMostPieces)
        return false;
    // The recorded segments replace those the task has already, rather than adding to them.
    split.ClearSegments();
    for (const QJsonValue& s : list) {
        const QJsonObject segmentRecord = s.toObject();
        TReadFields segmentFields(segmentRecord);
        auto segment = std::make_unique<TSplitSegment>();
        SegmentFields(segmentFields, *segment);
        if (!s.isObject() || !segmentFields.Ok())
            return false;
        split.Segments.push_back(std::move(segment));
    }
    return true;
}

// The source read again, with the decoder it was read with where that still reads it.
std::unique_ptr<TVideoConvertTask> ReadAgain(const QString& source, TDecoderKind decoder,
                                             const TRecordReading& reading, bool& gone) {
    // The recorded decoder is tried alone first. Only a problem of kind Unreadable leads to a
    // second try, with the decoders the settings allow; another problem goes straight on to the
    // fallback below.
    TReadSource read =
        ReadSource(source, decoder == TDecoderKind::BuiltIn ? TUsingDecodingMode::BuiltInOnly
                                                            : TUsingDecodingMode::DirectShowOnly);
    if (!read.Task && read.Problem && read.Problem->Kind == TTaskProblem::Unreadable)
        read = ReadSource(source, reading.DecodingMode);
    if (read.Task)
        return std::move(read.Task);
    // A source that gave no task by now counts as gone, and the task is built from its path alone
    // so that its settings survive. The decoder is noted on it, so that the next save writes the
    // same one.
    gone = true;
    auto task = std::make_unique<TVideoConvertTask>(source);
    task->VideoInfo.decoderKind = decoder;
    return task;
}

std::unique_ptr<TVideoConvertTask> ReadFileTask(const QJsonObject& record,
                                                const TRecordReading& reading, bool& gone) {
    // Has the member names SourceFields expects, so the fields can be read and checked before the
    // source is opened and a task exists.
    struct {
        QString SourceFile;
        int32_t VideoStream = 0, AudioStream = 0;
        TSoundTracks SoundTracks = TSoundTracks::Chosen;
        std::vector<int> TickedSoundTracks;
        TSubtitles Subtitles = TSubtitles::None;
        std::vector<int> TickedSubtitles;
    } source;
    TDecoderKind decoder = TDecoderKind::BuiltIn;
    TReadFields fields(record);
    SourceFields(fields, source);
    fields.Choice("decoder", decoder, TDecoderKind::BuiltIn);
    if (!fields.Ok() || source.SourceFile.isEmpty())
        return nullptr;
    std::unique_ptr<TVideoConvertTask> task = ReadAgain(source.SourceFile, decoder, reading, gone);
    // Where info.ok is false the counts are not consulted and the recorded choice is kept.
    // Otherwise stream 2 of a source that now has two streams becomes stream 0.
    const TVideoInfoReader& info = task->VideoInfo;
    // A source that has changed since may have fewer streams: its first then.
    task->VideoStream = !info.ok || source.VideoStream < info.videoCount ? source.VideoStream : 0;
    task->AudioStream = !info.ok || source.AudioStream < info.audioCount ? source.AudioStream : 0;
    task->SoundTracks = source.SoundTracks;
    // Unlike the stream above, a ticked track that is no longer there is dropped, not replaced:
    // ticks 0 and 3 against two audio streams leave only 0.
    for (const int track : source.TickedSoundTracks)
        if (!info.ok || track < info.audioCount)
            task->TickedSoundTracks.push_back(track);
    task->Subtitles = source.Subtitles;
    const int subtitleCount = static_cast<int>(info.facts.Subtitles.size());
    for (const int track : source.TickedSubtitles)
        if (!info.ok || track < subtitleCount)
            task->TickedSubtitles.push_back(track);
    return task;
}

bool ReadCommon(const QJsonObject& record, TConvertTaskBase& task, TProfileShelf& profiles) {
    TReadFields fields(record);
    TaskFields(fields, task);
    // The first step to fail ends the chain and may leave the task half filled, so a caller must
    // throw the task away on false.
    return fields.Ok() && ReadSplit(record.value(QStringLiteral("split")), task.SplitInfo) &&
           ReadProfile(record.value(QStringLiteral("profile")), task, profiles);
}

std::unique_ptr<TConvertTaskBase> ReadTask(const QJsonObject& record, const TRecordReading& reading,
                                           TProfileShelf& profiles, bool& gone) {
    const QString kind = record.value(QStringLiteral("kind")).toString();
    if (kind == QStringLiteral("file")) {
        std::unique_ptr<TVideoConvertTask> task = ReadFileTask(record, reading, gone);
        if (!task || !ReadCommon(record, *task, profiles))
            return nullptr;
        return task;
    }
    if (kind != QStringLiteral("merge"))
        return nullptr;
    const QJsonValue itemsValue = record.value(QStringLiteral("items"));
    const QJsonArray items = itemsValue.toArray();
    if (!itemsValue.isArray() || items.isEmpty() || items.size() > kMostPieces)
        return nullptr;
    // One item that cannot be used drops the whole merge, while an item whose source is gone is
    // kept. The flag gone is shared by all of them, so a single missing source marks the merge.
    std::vector<std::unique_ptr<TVideoConvertTask>> read;
    for (const QJsonValue& item : items) {
        // Only file records are taken as items, so a merge cannot hold another merge and reading
        // does not recurse.
        const QJsonObject itemRecord = item.toObject();
        if (!item.isObject() ||
            itemRecord.value(QStringLiteral("kind")).toString() != QStringLiteral("file"))
            return nullptr;
        std::unique_ptr<TVideoConvertTask> task = ReadFileTask(itemRecord, reading, gone);
        if (!task)
            return nullptr;
        read.push_back(std::move(task));
    }
    // Built with a blank profile, which ReadCommon then replaces with the recorded one. The loop
    // below pairs items[i] with ItemAt(i), so the items must stay in the order of the records.
    auto merge = std::make_unique<TVideoMergeTask>(TProfile{}, std::move(read));
    if (!ReadCommon(record, *merge, profiles))
        return nullptr;
    // The merge gave its items its profile; each then takes back its own.
    for (int i = 0; i < merge->ItemCount(); ++i)
        if (!ReadCommon(items[i].toObject(), *merge->ItemAt(i), profiles))
            return nullptr;
    return merge;
}

}  // namespace

// The outcome is not part of the record: a failure from an earlier run is not carried over, and
// TaskFromRecord works out a new one.
QJsonObject TaskRecord(const TConvertTaskBase& task) {
    return WriteTask(task);
}

TProfileShelf::TProfileShelf(QStringList folders) {
    for (const QString& folder : folders) {
        // canonicalFilePath() is empty for a folder that does not exist, and such a folder is
        // dropped. The added slash keeps "/a/profiles" from also matching "/a/profiles-old/x".
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            folders_.push_back(canonical + u'/');
    }
}

const TProfile* TProfileShelf::Find(const QString& file) {
    const QFileInfo info(file);
    // Links and ".." are resolved before the comparison with the folders, so a file is judged by
    // where its path ends up, and two spellings of one path share an entry.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return nullptr;
    // A null entry counts as found: a file refused once gives null again without another try.
    if (const auto it = read_.constFind(canonical); it != read_.constEnd())
        return it.value().get();
    const bool inside = std::any_of(folders_.begin(), folders_.end(), [&](const QString& folder) {
        return canonical.startsWith(folder);
    });
    auto profile = std::make_shared<TProfile>();
    if (!inside || !profile->LoadFromFile(file))
        profile.reset();
    read_.insert(canonical, profile);
    // The hash holds shared pointers, so the profile stays at its address when later inserts move
    // the entries, for as long as the shelf lives.
    return profile.get();
}

TRestoredTask TaskFromRecord(const QJsonObject& record, const TRecordReading& reading,
                             TProfileShelf& profiles) {
    TRestoredTask restored;
    bool gone = false;
    restored.Task = ReadTask(record, reading, profiles, gone);
    if (!restored.Task)
        return restored;
    restored.SourceGone = gone;
    // A missing source leaves nothing to compare the task with, so this returns before CheckTask.
    if (gone) {
        restored.Task->Outcome = TTaskOutcome{TOutcomeKind::Failed, SourceGoneWords(), {}};
        return restored;
    }
    // The source may have changed since: what the task asks must still fit it.
    std::vector<TTaskCheck> checks = CheckTask(*restored.Task);
    // Only the first check's words go into the outcome, and the task is still returned.
    if (!checks.empty())
        restored.Task->Outcome = TTaskOutcome{TOutcomeKind::Failed, checks.front().Words, {}};
    return restored;
}

QString SourceGoneWords() {
    return QStringLiteral("the source file is not there any more");
}

}  // namespace reelcast
