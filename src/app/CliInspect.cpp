/*
 * Finds profiles for the command line and prints profiles, media files and planned tasks, as text
 * or as JSON events. The printing functions gather their facts in JSON objects first, and much of
 * the text is read back from those, so the two forms agree. Failures go back to the caller as an
 * error text or a status. The dry run draws on the most helpers: it plans the names for the whole
 * task list, then joins each task's sources, outputs, pieces and frame size.
 */
#include "app/CliInspect.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "app/CliReport.h"
#include "engine/ConversionPlan.h"
#include "engine/ConvertTask.h"
#include "engine/PlannedOutputs.h"
#include "engine/SoundTracks.h"
#include "profiles/FriendlyNameMap.h"
#include "profiles/ProfileDeploy.h"

namespace reelcast {

namespace {

// The full name by which LoadProfile finds a catalogue entry, compared exactly, upper and lower
// case included.
QString EntryName(const TCategoryInfo& c, const TFormatInfo& f, const TProfileInfo& p) {
    return c.Caption + u'/' + f.Caption + u'/' + p.ProfileName;
}

QString TypeName(TProfileItemType type) {
    switch (type) {
        case TProfileItemType::String:
            return QStringLiteral("string");
        case TProfileItemType::Int:
            return QStringLiteral("int");
        case TProfileItemType::Float:
            return QStringLiteral("float");
        case TProfileItemType::Bool:
            return QStringLiteral("bool");
    }
    // Reached only by a value outside the enum. With no default label above, compilers can warn
    // when a new type is not handled.
    return QStringLiteral("string");
}

// The event's name is read back from the object, so callers must put "event" in it.
void PrintJson(const QJsonObject& object) {
    TCliReport(true, true).Event(object.value("event").toString(), object);
}

// Streams count from 0 inside the program and from 1 in what is printed.
QJsonObject SourceOf(const TVideoConvertTask& source) {
    const TVideoInfoReader& info = source.VideoInfo;
    QJsonObject o{{"path", source.SourceFile}, {"duration", info.duration}};
    if (info.videoCount > 0) {
        // An index past the end reads the last stream and a negative one the first: 5 with two
        // streams reads entry 1. The count must be above zero, as clamp needs an upper bound no
        // lower than the lower one.
        const CodecVideoEntry& v =
            info.videoStreams[std::clamp(source.VideoStream, 0, info.videoCount - 1)];
        o.insert("video",
                 QJsonObject{
                     {"stream", source.VideoStream + 1}, {"width", v.width}, {"height", v.height}});
    }
    QJsonArray tracks;
    if (info.audioCount > 0)
        for (const int t : KeptSoundTracks(source))
            tracks.append(t + 1);
    // Inserted even when empty, so a source without sound still has an "audio" list.
    o.insert("audio", tracks);
    o.insert("crop",
             QJsonArray{source.Crop.Left, source.Crop.Top, source.Crop.Right, source.Crop.Bottom});
    return o;
}

}  // namespace

// The planned names are looked up by the task's address, so planned must have been filled from
// these same task objects.
QStringList PlannedOutputsOf(const TPlannedOutputs& planned, const TConvertTaskBase& task) {
    // One name for the whole task settles it; only without one are the split segments asked for
    // theirs.
    if (const QString one = planned.Of(&task); !one.isEmpty())
        return {one};
    QStringList names;
    // Segments without a name are skipped, so the list may be shorter than the segments, or empty.
    for (size_t i = 0; i < task.SplitInfo.Segments.size(); ++i)
        if (const QString piece = planned.Of(&task, static_cast<int>(i)); !piece.isEmpty())
            names << piece;
    return names;
}

// A run with n cuts makes n + 1 pieces, and runs with Pass 1 add none: a Pass 1 and a Pass 2 run
// with two cuts each count as 3, not 6.
int PieceCount(const TConvertTaskBase& task) {
    int pieces = 0;
    for (const TPlannedRun& run : PlanConversion(task).Runs)
        if (run.Pass != 1)
            pieces += static_cast<int>(run.Cuts.size()) + 1;
    return pieces;
}

// Takes a catalogue name or the path of a profile file; an empty name takes the catalogue's first
// profile. The error is set only when false is returned.
bool LoadProfile(const QString& wanted, TProfile& profile, QString& error) {
    const TProfileDeploy& deploy = GetProfileDeploy();
    for (const TCategoryInfo& c : deploy.Categories)
        for (const TFormatInfo& f : c.Formats)
            for (const TProfileInfo& p : f.Profiles)
                if (wanted.isEmpty() || EntryName(c, f, p) == wanted) {
                    // A matching entry is final: if its file cannot be loaded, the search ends
                    // with an error instead of trying other entries or a file of that name.
                    if (const QString path = CatalogueProfilePath(p);
                        !path.isEmpty() && profile.LoadFromFile(path))
                        return true;
                    error = QStringLiteral("the profile file %1 cannot be read").arg(p.ProfileFile);
                    return false;
                }
    // Reached only when no entry matched, so a catalogue name wins over a file with the same path.
    if (!wanted.isEmpty() && QFileInfo(wanted).isFile()) {
        if (profile.LoadFromFile(wanted))
            return true;
        error = QStringLiteral("%1 is not a usable profile").arg(wanted);
        return false;
    }
    error = wanted.isEmpty() ? QStringLiteral("the catalogue holds no profile")
                             : QStringLiteral("no profile %1 (see --list-profiles)").arg(wanted);
    return false;
}

// Builds the text and the JSON keys in one pass, so both list the same visible items in the same
// order.
void PrintProfile(const TProfile& profile, bool json) {
    const TFriendlyNameMap& names = GetFriendlyNameMap();
    QJsonArray keys;
    QString text = QStringLiteral("%1 (.%2)\n").arg(profile.Name, profile.Ext);
    for (int i = 0; i < profile.ItemCount(); ++i) {
        const TProfileItem& item = *profile.Item(i);
        if (!item.Visible)
            continue;
        QJsonObject key{{"key", item.Name},
                        {"name", names.GetCaption(item.Name, profile.ProfileType)},
                        {"type", TypeName(item.Type)},
                        {"default", item.Value},
                        {"settable", !item.ReadOnly}};
        // All four texts go into one arg call, which fills the places in a single pass: a default
        // that holds "%1" is printed as it is.
        QString line = QStringLiteral("%1\t%2\t%3\tdefault %4")
                           .arg(item.Name, key["name"].toString(), key["type"].toString(),
                                item.Value.isEmpty() ? QStringLiteral("(empty)") : item.Value);
        // Both limits at 0 stand for no range; 0 to 10 is still printed, since one of them differs
        // from 0.
        if (item.MinValue != 0 || item.MaxValue != 0) {
            key.insert("min", item.MinValue);
            key.insert("max", item.MaxValue);
            line += QStringLiteral("\trange %1..%2").arg(item.MinValue).arg(item.MaxValue);
        }
        if (item.HasCandidates()) {
            QJsonArray choices;
            QStringList shown;
            for (int k = 0; k < item.CandidateCount(); ++k) {
                const TCandidatesItem* c = item.Candidate(k);
                // The candidate's text stands in for a missing caption.
                const QString caption = c->Caption.isEmpty() ? c->Text : c->Caption;
                choices.append(QJsonObject{{"value", c->Value}, {"caption", caption}});
                // The caption is added only when it tells more than the value: value 2 with
                // caption Stereo gives "2 (Stereo)", while value 2 with caption 2 gives "2".
                shown << (caption.isEmpty() || caption == c->Value
                              ? c->Value
                              : QStringLiteral("%1 (%2)").arg(c->Value, caption));
            }
            key.insert("choices", choices);
            line += QStringLiteral("\tchoices %1").arg(shown.join(QStringLiteral(", ")));
        }
        if (item.ReadOnly)
            line += QStringLiteral("\tread-only");
        keys.append(key);
        text += line + u'\n';
    }
    if (json)
        PrintJson(QJsonObject{{"event", "profile"},
                              {"name", profile.Name},
                              {"format", profile.Format},
                              {"extension", profile.Ext},
                              {"keys", keys}});
    else
        Print(stdout, text);
}

// An unreadable file does not stop the scan: the rest are still described, and the status stays 1
// once any file has failed.
int ScanFiles(const QStringList& files, bool json) {
    int status = 0;
    for (const QString& file : files) {
        const QJsonObject media = DescribeMedia(file);
        if (media.isEmpty()) {
            // The message goes to stderr in both modes; JSON mode adds an event for the same file.
            Print(stderr, QStringLiteral("reelcast-cli: %1 cannot be read\n").arg(file));
            if (json)
                PrintJson(QJsonObject{{"event", "failed"},
                                      {"file", file},
                                      {"kind", FailureKindName(TFailureKind::SourceUndecodable)},
                                      {"words", "cannot be read"}});
            status = 1;
            continue;
        }
        if (json) {
            // The description already holds what a JSON reader gets; the copy only adds the
            // event's name.
            QJsonObject event = media;
            event.insert("event", "scan");
            PrintJson(event);
            continue;
        }
        // A missing duration is told as unknown, not as 0 s. The size is read as a double, which
        // is exact up to 2^53 bytes, where toInt would not hold files over 2 GB.
        QString text =
            QStringLiteral("%1\n  container %2, %3, %4 bytes\n")
                .arg(file, media["container"].toString(),
                     media.contains("duration")
                         ? QStringLiteral("%1 s").arg(media["duration"].toDouble(), 0, 'f', 3)
                         : QStringLiteral("length unknown"))
                .arg(static_cast<qint64>(media["size"].toDouble()));
        for (const QJsonValue& value : media["streams"].toArray()) {
            const QJsonObject s = value.toObject();
            // Whatever is not video is printed as sound. The same "rate" key is frames per second
            // for video and hertz for sound.
            if (s["type"].toString() == u"video")
                text += QStringLiteral("  video %1: %2, %3x%4, %5 fps\n")
                            .arg(s["index"].toInt())
                            .arg(s["codec"].toString())
                            .arg(s["width"].toInt())
                            .arg(s["height"].toInt())
                            .arg(s["rate"].toDouble(), 0, 'f', 3);
            else
                text += QStringLiteral("  audio %1: %2, %3 Hz, %4 channels%5%6\n")
                            .arg(s["index"].toInt())
                            .arg(s["codec"].toString())
                            .arg(s["rate"].toInt())
                            .arg(s["channels"].toInt())
                            .arg(s["language"].toString().isEmpty()
                                     ? QString()
                                     : QStringLiteral(", language ") + s["language"].toString(),
                                 s["title"].toString().isEmpty()
                                     ? QString()
                                     : QStringLiteral(", title \"%1\"").arg(s["title"].toString()));
        }
        Print(stdout, text);
    }
    return status;
}

void PrintDryRun(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks, bool json) {
    TPlannedOutputs planned;
    // Must come before the loop, which asks planned for the names of each task.
    planned.Plan(tasks);
    for (size_t i = 0; i < tasks.size(); ++i) {
        const TConvertTaskBase& task = *tasks[i];
        const TConversionPlan plan = PlanConversion(task);
        QJsonArray sources;
        // A merge lists each of its items as a source. Any other task is cast unchecked to
        // TVideoConvertTask, so a new kind of task needs its own branch here.
        if (const auto* merge = dynamic_cast<const TVideoMergeTask*>(&task))
            for (int k = 0; k < merge->ItemCount(); ++k)
                sources.append(SourceOf(*merge->ItemAt(k)));
        else
            sources.append(SourceOf(static_cast<const TVideoConvertTask&>(task)));
        const QStringList outputs = PlannedOutputsOf(planned, task);
        const int pieces = PieceCount(task);
        int32_t width = 0, height = 0;
        // Without a frame size from the profile, JSON carries 0 for both sides and the text says
        // "as the source".
        const bool sized = task.Profile.GetFrameSize(width, height);
        QJsonObject event{{"event", "task"},
                          {"task", static_cast<int>(i) + 1},
                          {"profile", task.Profile.Name},
                          {"sources", sources},
                          {"outputs", QJsonArray::fromStringList(outputs)},
                          {"split_by_size", plan.SizeLimit > 0},
                          {"pieces", pieces},
                          {"seconds", plan.TotalSeconds},
                          {"width", sized ? width : 0},
                          {"height", sized ? height : 0}};
        if (json) {
            PrintJson(event);
            continue;
        }
        QString text = QStringLiteral("task %1: %2, %3 piece(s), %4 s\n")
                           .arg(i + 1)
                           .arg(task.Profile.Name)
                           .arg(pieces)
                           .arg(plan.TotalSeconds, 0, 'f', 3);
        // A source without pictures has no "video" object; reading it gives an empty one, and the
        // size is printed as 0x0.
        for (const QJsonValue& value : sources) {
            const QJsonObject s = value.toObject();
            const QJsonObject v = s["video"].toObject();
            QStringList tracks;
            for (const QJsonValue& t : s["audio"].toArray())
                tracks << QString::number(t.toInt());
            text += QStringLiteral("  from %1 (video %2x%3, sound tracks %4)\n")
                        .arg(s["path"].toString())
                        .arg(v["width"].toInt())
                        .arg(v["height"].toInt())
                        .arg(tracks.isEmpty() ? QStringLiteral("none") : tracks.join(u','));
        }
        text += QStringLiteral("  frame %1\n")
                    .arg(sized && width > 0 ? QStringLiteral("%1x%2").arg(width).arg(height)
                                            : QStringLiteral("as the source"));
        // With a size limit the text gives the limit itself; names that are already planned still
        // follow below.
        if (plan.SizeLimit > 0)
            text += QStringLiteral("  to files of %1 bytes, named as they are made\n")
                        .arg(plan.SizeLimit);
        for (const QString& output : outputs)
            text += QStringLiteral("  to %1\n").arg(output);
        Print(stdout, text);
    }
}

}  // namespace reelcast
