/*
 * Turns the program's tasks into JSON bytes and back, and looks after the file that holds them.
 * Writing filters the tasks, makes a record of each and wraps them with a kind and a version.
 * Reading checks that wrapper first and then rebuilds the tasks one record at a time, so a bad
 * record costs only itself. A file whose wrapper fails is renamed where that is possible, so that
 * a later write to the same path does not replace it.
 */
#include "engine/TaskListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cstdio>

#include "core/SmallFile.h"

namespace reelcast {

namespace {

// Thousands of tasks take a few megabytes; a larger file was not written by the program.
constexpr off_t kMostBytes = 32 << 20;
constexpr int kMostTasks = 100000;

const QString kKind = QStringLiteral("Reelcast task list");

// "tasks.json" becomes "tasks.set-aside-20270104-183000.json", numbered when that is taken.
QString SetAside(const QString& path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The stamp has whole seconds, so two files set aside within one second would share a name:
    // the first try has no number, then come -1 to -99. After that, or when the rename fails, the
    // result is empty and the file stays where it is.
    for (int n = 0; n < 100; ++n) {
        const QString name =
            QStringLiteral("%1/%2.set-aside-%3%4.%5")
                .arg(info.path(), info.completeBaseName(), stamp,
                     n == 0 ? QString() : QStringLiteral("-%1").arg(n), info.suffix());
        // exists() follows links, so a link whose target is gone needs the second test; rename
        // would otherwise replace it.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        // rename moves a link or a folder itself, never what it names.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) ==
            0)
            return name;
        return {};
    }
    return {};
}

}  // namespace

QString TaskListFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/Reelcast/tasks.json");
}

bool KeptInList(const TConvertTaskBase& task) {
    return task.Checked || task.Outcome.Kind != TOutcomeKind::Converted;
}

QByteArray TaskListBytes(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks) {
    QJsonArray records;
    for (const auto& task : tasks)
        if (KeptInList(*task))
            records.append(TaskRecord(*task));
    const QJsonObject list{{QStringLiteral("kind"), kKind},
                           {QStringLiteral("version"), kTaskListVersion},
                           {QStringLiteral("tasks"), records}};
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

TTaskList TaskListFromBytes(const QByteArray& bytes, const TRecordReading& reading) {
    TTaskList list;
    // The early returns below report this state, apart from the one for a later version; Read is
    // set only once the wrapper has passed.
    list.State = TTaskListState::Damaged;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return list;
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (top.value(QStringLiteral("kind")).toString() != kKind || !version.isDouble() ||
        version.toDouble() < 1)
        return list;
    // Tested before the tasks are looked at, since a later version may lay them out differently.
    // With kTaskListVersion at 1, a version of 1.5 or 2 ends here, while 0.5 is Damaged.
    if (version.toDouble() > kTaskListVersion) {
        list.State = TTaskListState::LaterVersion;
        return list;
    }
    const QJsonValue tasks = top.value(QStringLiteral("tasks"));
    if (!tasks.isArray() || tasks.toArray().size() > kMostTasks)
        return list;
    list.State = TTaskListState::Read;
    TProfileShelf profiles(reading.ProfileFolders);
    for (const QJsonValue& record : tasks.toArray()) {
        TRestoredTask restored;
        if (record.isObject())
            restored = TaskFromRecord(record.toObject(), reading, profiles);
        if (!restored.Task) {
            // A record that is not an object leaves restored.Task null and is counted here too.
            ++list.LeftOut;
            continue;
        }
        list.SourcesGone += restored.SourceGone ? 1 : 0;
        list.Tasks.push_back(std::move(restored.Task));
    }
    return list;
}

TTaskList ReadTaskListFile(const QString& path, const TRecordReading& reading) {
    const TSmallFile file = ReadSmallFile(path, kMostBytes, true);
    TTaskList list;
    switch (file.How) {
        // Returns before the set-aside step, as there is nothing to rename.
        case TSmallRead::Missing:
            return list;
        case TSmallRead::Read:
            list = TaskListFromBytes(file.Bytes, reading);
            break;
        case TSmallRead::NotRegular:
        case TSmallRead::TooLarge:
        case TSmallRead::Unreadable:
            list.State = TTaskListState::NotPlainFile;
            break;
    }
    if (list.State != TTaskListState::Read)
        list.SetAsideAs = SetAside(path);
    return list;
}

TResult WriteTaskListFile(const QString& path, const QByteArray& bytes) {
    return WriteFileAtomically(path, bytes);
}

}  // namespace reelcast
