/*
 * Reports a command-line run in one of two shapes: plain lines for people, or compact JSON objects
 * on standard output. The reporting methods gather their fields and hand them to Event, which
 * drops them when JSON is off, so callers need not ask first. Remarks and failures go to standard
 * error in both modes. The failure count and the list of written paths build up call by call and
 * are read by Summary, which therefore belongs after the last of them.
 */
#include "app/CliReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <cmath>

#include "backends/SourceStreamInfo.h"
#include "backends/VideoInfoReader.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

// The text is passed to fputs and not used as a printf format, so a percent sign in a file name
// prints as it is. Flushing on every call lets a program at the other end of a pipe see each line
// at once instead of when the buffer fills.
void Print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

QString FailureKindName(TFailureKind kind) {
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added without a name. A value outside the list ends up as "unknown".
    switch (kind) {
        case TFailureKind::None:
            return QStringLiteral("none");
        case TFailureKind::Stopped:
            return QStringLiteral("stopped");
        case TFailureKind::NoSpace:
            return QStringLiteral("no-space");
        case TFailureKind::OutputTooLarge:
            return QStringLiteral("output-too-large");
        case TFailureKind::NameTooLong:
            return QStringLiteral("name-too-long");
        case TFailureKind::OutputUnwritable:
            return QStringLiteral("output-unwritable");
        case TFailureKind::SourceMissing:
            return QStringLiteral("source-missing");
        case TFailureKind::SourceNotRegular:
            return QStringLiteral("source-not-regular");
        case TFailureKind::SourceUndecodable:
            return QStringLiteral("source-undecodable");
        case TFailureKind::SourceShrank:
            return QStringLiteral("source-shrank");
        case TFailureKind::SourceIncomplete:
            return QStringLiteral("source-incomplete");
        case TFailureKind::PluginUnavailable:
            return QStringLiteral("plugin-unavailable");
        case TFailureKind::Refused:
            return QStringLiteral("refused");
        case TFailureKind::FolderUncreatable:
            return QStringLiteral("folder-uncreatable");
        case TFailureKind::SourceUnreadable:
            return QStringLiteral("source-unreadable");
        case TFailureKind::StreamMissing:
            return QStringLiteral("stream-missing");
        case TFailureKind::OutputImplausible:
            return QStringLiteral("output-implausible");
        case TFailureKind::OutputUnverified:
            return QStringLiteral("output-unverified");
    }
    return QStringLiteral("unknown");
}

QJsonObject DescribeMedia(const QString& path) {
    TVideoInfoReader info(path);
    // A failed read gives an empty object; Output still adds the path and size to it.
    if (!info.Read())
        return {};
    QJsonObject media;
    media.insert("path", path);
    media.insert("container", QMimeDatabase().mimeTypeForFile(path).name());
    // The size goes in as a double, which holds whole numbers exactly up to 2^53.
    media.insert("size", static_cast<double>(QFileInfo(path).size()));
    if (info.durationKnown)
        media.insert("duration", info.duration);
    media.insert("reader", info.decoderKind == TDecoderKind::BuiltIn ? "builtin" : "directshow");
    QJsonArray streams;
    // Indexes start at 1 and run separately for each kind, so the first video and the first audio
    // stream both have index 1.
    for (int i = 0; i < info.videoCount; ++i) {
        const CodecVideoEntry& v = info.videoStreams[i];
        streams.append(QJsonObject{{"type", "video"},
                                   {"index", i + 1},
                                   {"codec", QString::fromUtf8(v.codec)},
                                   {"width", v.width},
                                   {"height", v.height},
                                   {"rate", v.frame_rate}});
    }
    for (int i = 0; i < info.audioCount; ++i) {
        const CodecAudioEntry& a = info.audioStreams[i];
        QString language, title;
        TagsOf(info.audioTags[i], language, title);
        streams.append(QJsonObject{{"type", "audio"},
                                   {"index", i + 1},
                                   {"codec", QString::fromUtf8(a.codec)},
                                   {"rate", a.sample_rate},
                                   {"channels", a.channels},
                                   {"language", language},
                                   {"title", title}});
    }
    media.insert("streams", streams);
    return media;
}

void TCliReport::Event(const QString& name, QJsonObject fields) const {
    if (!json_)
        return;
    // The fields arrive by value, so adding the name leaves the caller's object alone.
    fields.insert("event", name);
    // The compact form has no line breaks and those inside strings are escaped, which keeps each
    // event on one line.
    Print(stdout, QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) + u'\n');
}

void TCliReport::Output(int task, const QString& path, const TOutputVerification* verification) {
    // Kept in order of completion for the "written" list of the summary event.
    written_ << path;
    if (!json_) {
        Print(stdout, path + u'\n');
        return;
    }
    QJsonObject fields = DescribeMedia(path);
    // Tasks count from 0 in the program and from 1 in events, so task 0 is reported as 1.
    fields.insert("task", task + 1);
    fields.insert("path", path);
    fields.insert("size", static_cast<double>(QFileInfo(path).size()));
    // With no verification the event has no "verified" field at all, which differs from false:
    // false means the check ran and found the problem given beside it.
    if (verification) {
        fields.insert("verified", verification->Verified);
        if (!verification->Verified)
            fields.insert("problem", verification->Problem);
    }
    Event("output", fields);
}

void TCliReport::Note(int task, const QString& about, const QString& words) const {
    // Both values go into one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    Print(stderr, QStringLiteral("reelcast-cli: %1: %2\n").arg(about, words));
    QJsonObject fields{{"file", about}, {"words", words}};
    // A negative task means the remark belongs to no task, and the event then carries no task
    // number.
    if (task >= 0)
        fields.insert("task", task + 1);
    Event("note", fields);
}

void TCliReport::Failed(int task, const QString& about, TFailureKind kind, const QString& words) {
    ++failed_;
    Print(stderr, QStringLiteral("reelcast-cli: %1: %2\n").arg(about, words));
    QJsonObject fields{{"file", about}, {"kind", FailureKindName(kind)}, {"words", words}};
    if (task >= 0)
        fields.insert("task", task + 1);
    Event("failed", fields);
}

void TCliReport::Skipped(const QString& file, TFailureKind kind, const QString& words) {
    // Skipped files are counted in failed_ too, and that is why Summary takes them off again. The
    // event shares the name "failed" but has no task, as none was made for the file.
    ++failed_;
    Print(stderr, QStringLiteral("reelcast-cli: %1 %2\n").arg(file, words));
    Event("failed", QJsonObject{{"file", file}, {"kind", FailureKindName(kind)}, {"words", words}});
}

void TCliReport::Summary(int skipped, double seconds, int status) const {
    // Clamped first because converting a double outside the range of uint32_t is undefined; 4.0e9
    // lies just below its limit of 4294967295. The event below still gets the unrounded seconds.
    const QString took = SecondsToText(static_cast<uint32_t>(std::clamp(seconds, 0.0, 4.0e9)));
    // With failed_ at 3 and skipped at 1, the event says 2 failed and 1 skipped.
    Event("summary", QJsonObject{{"converted", converted_},
                                 {"failed", failed_ - skipped},
                                 {"skipped", skipped},
                                 {"written", QJsonArray::fromStringList(written_)},
                                 {"seconds", seconds},
                                 {"status", status}});
    // Tested after the event is sent, so --quiet silences only the line for people.
    if (quiet_ || json_)
        return;
    QString line = QStringLiteral("%1 converted").arg(converted_);
    if (failed_ - skipped > 0)
        line += QStringLiteral(", %1 failed").arg(failed_ - skipped);
    if (skipped > 0)
        line += QStringLiteral(", %1 skipped").arg(skipped);
    Print(stderr, QStringLiteral("reelcast-cli: %1 in %2\n").arg(line, took));
}

}  // namespace reelcast
