/*
 * Writes the task list to its file some time after it changes and reads it back at start. The
 * model's signals lead to Changed, which starts a timer; the timer leads through WriteAfterChange
 * and SaveNow to Write, which compares the list's bytes with written_ and touches the file only
 * when they differ. Restore fills the model and, after a complete reading, sets written_ so that
 * the restored list is not written straight back. ForgetUnfinished writes a reduced list and turns
 * keeping_ off, after which changes no longer reach the file.
 */
#include "ui/mainwindow/TaskListKeeper.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/TaskListFile.h"
#include "engine/TaskManager.h"
#include "ui/tasklist/TaskListModel.h"

namespace reelcast {

namespace {

// Short enough to feel at once, long enough that typing in the settings writes once a pause.
constexpr int kWriteAfterMs = 500;

TRecordReading ReadingOfThisProgram() {
    TRecordReading reading;
    reading.ProfileFolders = {
        GetProgramFolder() + ProductInfo().ProfilePath,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Reelcast/profiles/")};
    reading.DecodingMode = GetSettings().UsingDecodingMode;
    return reading;
}

// Only 1 takes the singular: "1 task restored", but "0 tasks restored".
QString Count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Gives an empty text when there is nothing to tell. A list that was read is summed up from its
// counts: 3 tasks, 1 source gone and 2 left out give "3 tasks restored, 1 without its source, 2
// could not be read".
QString RestoredWords(const TTaskList& list, const QString& file) {
    const QString aside = QFileInfo(list.SetAsideAs).fileName();
    // An empty SetAsideAs gives an empty name, which is how a file that stayed in place is
    // recognised.
    const QString kept = aside.isEmpty() ? QStringLiteral("it could not be moved aside")
                                         : QStringLiteral("it was set aside as %1").arg(aside);
    switch (list.State) {
        case TTaskListState::Missing:
            return {};
        case TTaskListState::Damaged:
            return QStringLiteral("The saved task list %1 could not be read; %2.").arg(file, kept);
        case TTaskListState::LaterVersion:
            return QStringLiteral("The saved task list is from a later version; %1.").arg(kept);
        case TTaskListState::NotPlainFile:
            return QStringLiteral("The saved task list %1 is not a plain file; %2.")
                .arg(file, kept);
        case TTaskListState::Read:
            break;
    }
    // Tasks that were left out are reported even when none came back.
    if (list.Tasks.empty() && list.LeftOut == 0)
        return {};
    QString words = Count(static_cast<int>(list.Tasks.size()), "task restored", "tasks restored");
    if (list.SourcesGone > 0)
        words += QStringLiteral(", %1 without %2 source")
                     .arg(list.SourcesGone)
                     .arg(QLatin1String(list.SourcesGone == 1 ? "its" : "their"));
    if (list.LeftOut > 0)
        words += QStringLiteral(", %1 could not be read").arg(list.LeftOut);
    return words;
}

}  // namespace

TTaskListKeeper::TTaskListKeeper(TTaskListModel& model, TTaskManager& tasks, QString file,
                                 QObject* parent)
    : QObject(parent), model_(model), tasks_(tasks), file_(std::move(file)) {
    // One start gives one write; the next change has to start the timer again.
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteAfterMs);
    connect(&timer_, &QTimer::timeout, this, &TTaskListKeeper::WriteAfterChange);
    // Every change to a task reaches the list's rows: the list shows each edit.
    connect(&model_, &QAbstractItemModel::dataChanged, this, &TTaskListKeeper::Changed);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &TTaskListKeeper::Changed);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &TTaskListKeeper::Changed);
    connect(&model_, &QAbstractItemModel::rowsMoved, this, &TTaskListKeeper::Changed);
    connect(&model_, &QAbstractItemModel::modelReset, this, &TTaskListKeeper::Changed);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &TTaskListKeeper::Changed);
}

QString TTaskListKeeper::Restore() {
    TTaskList list;
    {
        // The busy cursor covers the reading only and is gone before the rows are added.
        MyCursor busy;
        list = ReadTaskListFile(file_, ReadingOfThisProgram());
    }
    // The words count list.Tasks, so they are made before the tasks are moved into the model.
    const QString words = RestoredWords(list, file_);
    // The rows added here arrive at Changed and start the timer. After a complete reading written_
    // is set below, so that write finds equal bytes and does nothing; with tasks left out or
    // sources gone written_ stays as it was, and the list is written anew.
    if (!list.Tasks.empty())
        static_cast<void>(model_.AddTasks(std::move(list.Tasks)));  // the rows are not selected
    else
        timer_.stop();
    // What came back is what the file holds once written in this program's words.
    if (list.State == TTaskListState::Read && list.LeftOut == 0 && list.SourcesGone == 0)
        written_ = TaskListBytes(tasks_.Tasks);
    return words;
}

// A change at 0 ms starts the timer, changes at 200 and 400 ms ride along, and the write at 500 ms
// holds all three.
void TTaskListKeeper::Changed() {
    // Not restarted by each change: a long run of edits is written every half second.
    if (keeping_ && !timer_.isActive())
        timer_.start();
}

void TTaskListKeeper::WriteAfterChange() {
    // Nobody waits for the result of a timed write, so a failure goes out as a signal. The next
    // change starts another attempt.
    if (TResult saved = SaveNow(); !saved)
        emit WriteFailed(QStringLiteral("The task list could not be kept in %1: %2")
                             .arg(file_, saved.Failure().Why));
}

TResult TTaskListKeeper::SaveNow() {
    // This write covers whatever change was waiting, so the timer need not fire for it as well.
    timer_.stop();
    if (!keeping_)
        return TResult::Success();
    return Write(TaskListBytes(tasks_.Tasks));
}

TResult TTaskListKeeper::Write(const QByteArray& bytes) {
    // Nothing kept and nothing to keep: no file is made for it.
    if (bytes == written_ ||
        (written_.isEmpty() && tasks_.Count() == 0 && !QFileInfo(file_).exists()))
        return TResult::Success();
    TResult written = WriteTaskListFile(file_, bytes);
    // After a failure written_ keeps its old value; otherwise the next attempt with the same bytes
    // would be skipped as already written.
    if (written)
        written_ = bytes;
    return written;
}

int TTaskListKeeper::Unfinished() const {
    int n = 0;
    // A checked task counts with any outcome but Converted. Of 5 tasks with 4 checked and 1 of
    // those converted, 3 are unfinished.
    for (const auto& task : tasks_.Tasks)
        n += task->Checked && task->Outcome.Kind != TOutcomeKind::Converted ? 1 : 0;
    return n;
}

TResult TTaskListKeeper::ForgetUnfinished() {
    timer_.stop();
    std::vector<std::unique_ptr<TConvertTaskBase>> rest;
    // The condition is the one Unfinished counts by, and the two must stay in step. Clones are
    // written because the tasks themselves remain in the list.
    for (const auto& task : tasks_.Tasks)
        if (!(task->Checked && task->Outcome.Kind != TOutcomeKind::Converted))
            rest.push_back(task->Clone());
    TResult written = Write(TaskListBytes(rest));
    // Cleared after the write, whatever its result. Were it left on, the next change or SaveNow
    // would put the unfinished tasks back into the file.
    keeping_ = false;
    return written;
}

}  // namespace reelcast
