// What survives the end of the program: the task list through a kill, the settings through a
// signal to end, the windows' places through a restart, and the question closing asks when
// checked tasks are not converted yet.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>

#include "MainFormSupport.h"
#include "core/IniFile.h"
#include "engine/TaskListFile.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/mainwindow/TaskListKeeper.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// The shipped program folder's data, in a folder of the test's own marked as an installation, so
// that the settings go to the fresh account's configuration folder.
void CopyProgramData(const QString& to) {
    // The slash is counted in from.size(), so what is left of each path has none in front:
    // "<from>sub/x.xml" becomes "sub/x.xml". It is joined to the target by plain concatenation, so
    // the folder passed in has to end with a slash.
    const QString from = QStringLiteral(REELCAST_PROGRAM_DIR) + u'/';
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = file.mid(from.size());
        if (relative.endsWith(QStringLiteral(".so")) ||
            relative.startsWith(QStringLiteral("reelcast")))
            continue;
        // QFile::copy makes no folders, so the file's folder comes first; mkpath also succeeds
        // where it already exists. The ASSERT macros leave the function with a bare return, which
        // is why the helpers using them are void.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to + relative).path()));
        ASSERT_TRUE(QFile::copy(file, to + relative));
    }
    // The marker stays empty. Opening it for writing creates it, and the destructor closes it.
    QFile marker(to + QLatin1String(kInstallationMarker));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
}

// Text that is empty, cut off or not a list gives an empty array instead of an error. The tests
// that poll the file rely on this: before the first write they read a size of 0 and go on waiting.
QJsonArray TasksOf(const QByteArray& list) {
    return QJsonDocument::fromJson(list).object().value(QStringLiteral("tasks")).toArray();
}

// Runs the program in a process of its own, since a kill or a signal would take the test down too.
// The child is told by a phase name what to do and answers through files in the work folder, such
// as edited.json or ready.
class KeepChildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CopyProgramData(program_.Path());
        for (const char* name : {"a.avi", "c.avi", "d.avi", "e.avi", "f.avi"})
            ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), work_.File(QString::fromLatin1(name))));
        // Unlike the clips above, which are copies of one file under several names, this one has a
        // second sound track, so a task can keep the choice of stream 1.
        ASSERT_TRUE(QFile::copy(Fixture("twoaudio.mkv"), work_.File("b.mkv")));
    }
    void Start(QProcess& child, const char* phase) {
        // The child's error output goes straight to the test's own, so its messages show up in the
        // test log.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KEEP_CHILD),
                    {QString::fromLatin1(phase), program_.Path(), work_.Path()});
        ASSERT_TRUE(child.waitForStarted(30000));
    }
    // Waits for the child to write name, or to end first.
    bool WaitFor(QProcess& child, const char* name, int milliseconds = 180000) {
        const QString path = work_.File(QString::fromLatin1(name));
        // The wait ends on either event, so the file is looked for once more afterwards: a child
        // that ended without writing it makes this false at once instead of after the full three
        // minutes.
        return PumpUntil(
                   [&] { return QFileInfo::exists(path) || child.state() == QProcess::NotRunning; },
                   milliseconds) &&
               QFileInfo::exists(path);
    }
    QByteArray Read(const char* name) const {
        return TempDir::Read(work_.File(QString::fromLatin1(name)));
    }

    FreshHome home_;  // the child's account too: it inherits the environment
    TempDir program_;
    TempDir work_;
};

TEST_F(KeepChildTest, TheListComesBackAfterAKillWithEveryEdit) {
    {
        QProcess child;
        Start(child, "edit");
        ASSERT_TRUE(WaitFor(child, "edited.json"));
        // SIGKILL cannot be caught, so the child has no chance to save on its way out. What the
        // list holds below was written while it was still running.
        ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }
    const QString kept = home_.File(".local/share/Reelcast/tasks.json");
    ASSERT_TRUE(QFileInfo(kept).isFile());
    EXPECT_EQ(QString::fromUtf8(Read("late.txt")), "");
    const QByteArray edited = Read("edited.json");
    // Compared byte for byte with the child's own account of its list, so a different order of
    // tasks or another way of writing them fails as well.
    EXPECT_EQ(TempDir::Read(kept), edited);

    QProcess again;
    // The second child gets the same account and folders, so it starts from the file the killed
    // one left. This one ends by itself, hence the normal exit with code 0.
    Start(again, "restore");
    ASSERT_TRUE(again.waitForFinished(180000));
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(Read("note.txt")), "4 tasks restored");
    const QByteArray restored = Read("restored.json");
    // Together with the comparison of the kept file above, this shows that a list read in and
    // written out again stays the same to the byte.
    EXPECT_EQ(restored, edited);

    // What each edit left, read back from the restarted window's list.
    const QJsonArray tasks = TasksOf(restored);
    // An assertion, not an expectation, because the indexes 0 to 3 below need the four entries.
    ASSERT_EQ(tasks.size(), 4);
    const auto task = [&](int i) { return tasks[i].toObject(); };
    // The order is part of what is kept: b.mkv stands before a.avi.
    EXPECT_EQ(task(0)["source"].toString(), work_.File("b.mkv"));
    EXPECT_EQ(task(0)["audioStream"].toInt(), 1);
    EXPECT_EQ(task(0)["title"].toString(), "Restored title");
    EXPECT_EQ(task(0)["comment"].toString(), "kept through a crash");
    const QJsonObject profile = task(0)["profile"].toObject();
    EXPECT_TRUE(profile["file"].toString().endsWith("MKV_H264_AAC.xml"));
    // One step up from the profile's picture quality: 1800 kbit/s.
    EXPECT_EQ(profile["values"].toObject()["b"].toString(), "3000");
    EXPECT_TRUE(task(0)["output"].toString().endsWith("b.mkv"));
    EXPECT_EQ(task(1)["source"].toString(), work_.File("a.avi"));
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(task(1)["crop"].toArray(), (QJsonArray{16, 8, 16, 8}));
    // Choices such as this are kept as the number of the enumerator, so renumbering one of these
    // enumerations changes what lists already saved mean.
    EXPECT_EQ(task(1)["zoom"].toInt(), static_cast<int>(TZoomMode::Full));
    EXPECT_EQ(task(1)["deinterlace"].toInt(), static_cast<int>(TDeinterlace::Off));
    EXPECT_EQ(task(1)["split"].toObject()["mode"].toInt(), static_cast<int>(TSplitMode::ByTime));
    EXPECT_EQ(task(1)["split"].toObject()["segments"].toArray().size(), 2);
    EXPECT_EQ(task(2)["source"].toString(), work_.File("c.avi"));
    EXPECT_FALSE(task(2)["checked"].toBool());
    EXPECT_EQ(task(2)["decoder"].toInt(), static_cast<int>(TDecoderKind::DirectShow));
    // A merged task carries its sources in items, each with a check mark of its own; the second of
    // the two was left unchecked.
    EXPECT_EQ(task(3)["kind"].toString(), "merge");
    const QJsonArray items = task(3)["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].toObject()["source"].toString(), work_.File("e.avi"));
    EXPECT_FALSE(items[1].toObject()["checked"].toBool());
    // f.avi is copied in SetUp like the others, yet no task of the final list may have it as its
    // source.
    for (const QJsonValue& t : tasks)
        EXPECT_NE(t.toObject()["source"].toString(), work_.File("f.avi"));
}

TEST_F(KeepChildTest, ASignalToEndWritesTheSettingsAndTheWindowsPlace) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        // Both signals share one work folder and one account. A ready file left by the SIGTERM
        // round would end the SIGHUP round's wait before its child is up, and the old settings
        // would pass for newly written ones.
        QFile::remove(work_.File("ready"));
        QDir(home_.File(".config")).removeRecursively();
        QProcess child;
        Start(child, "settings");
        ASSERT_TRUE(WaitFor(child, "ready")) << signal;
        // At once: before the settings' own next look at what changed.
        ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), signal), 0);
        ASSERT_TRUE(child.waitForFinished(60000)) << signal;
        // Unhandled, either signal would end the process and QProcess would report CrashExit. A
        // normal exit with code 0 shows that the child caught it and left in the ordinary way.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(child.exitCode(), 0) << signal;
        const QStringList files =
            QDir(home_.File(".config/Reelcast")).entryList({QStringLiteral("*.ini")}, QDir::Files);
        // The test does not spell out the settings file's name; it takes the single .ini there is,
        // so a second one in this folder fails here.
        ASSERT_EQ(files.size(), 1) << signal;
        const IniFile ini(home_.File(".config/Reelcast/") + files[0]);
        EXPECT_EQ(ini.ReadString("Settings", "OutputFolder", {}), work_.File("chosen/")) << signal;
        // Only the presence of a place is checked, not its value.
        EXPECT_FALSE(ini.ReadString("WindowPlaces", "MainForm", {}).isEmpty()) << signal;
    }
}

// Tests the kept list inside the test's own process: a restart here means destroying the window
// and making another, while the task manager lives on between them.
class KeepWindowTest : public MainFormFixture {
  protected:
    QString ListFile() const { return home_.File(".local/share/Reelcast/tasks.json"); }
    TMainForm& ShowKeeping() {
        TMainForm& form = Show();
        // This one call both brings back the tasks the file holds and keeps the list from then on,
        // so Restart needs nothing more to get them.
        form.KeepTaskList(ListFile());
        return form;
    }
    // Closes the window the way the user does, the question answered so.
    bool CloseAnswering(int answer) {
        // The answer has to be queued before close(), which asks the question and returns only
        // once it is answered. Exactly one new message is expected, so a close that asks nothing
        // must call close() directly.
        desktop_.answers.push_back(answer);
        const size_t asked = desktop_.messages.size();
        const bool closed = form_->close();
        EXPECT_EQ(desktop_.messages.size(), asked + 1);
        return closed;
    }
    // Meant for an empty list, as the count afterwards has to be 1.
    void AddOne() {
        AddFiles({Source("clip.avi", "one.avi")});
        ASSERT_EQ(GetTaskManager().Count(), 1);
    }
    // A new window, as the next start makes it, without the tasks of the last one.
    TMainForm& Restart() {
        // The window goes first, so that emptying the manager is not taken for an edit of the kept
        // list. Without the clearing, the old tasks would still be there and hide whether the file
        // brought them back. References to the earlier window are dead after this.
        form_.reset();
        GetTaskManager().Clear();
        return ShowKeeping();
    }
};

TEST_F(KeepWindowTest, ClosingWithUncheckedWorkAsksWhetherToKeepIt) {
    TMainForm& form = ShowKeeping();
    AddOne();
    EXPECT_FALSE(CloseAnswering(mb::IdCancel));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(desktop_.messages.back().text,
              "1 checked task is not converted yet. Keep it in the list for next time?");
    // The flags hold more than the choice of buttons; the mask leaves just that part to compare.
    EXPECT_EQ(desktop_.messages.back().flags & mb::ButtonsMask, mb::YesNoCancel);

    EXPECT_TRUE(CloseAnswering(mb::IdYes));
    EXPECT_EQ(TasksOf(TempDir::Read(ListFile())).size(), 1);
    TMainForm& again = Restart();
    EXPECT_EQ(again.TaskModel()->rowCount(), 1);
    EXPECT_EQ(again.NoteText(), "1 task restored");

    EXPECT_TRUE(CloseAnswering(mb::IdNo));
    // No discards the task from the file too, so the restart that follows begins with no rows.
    EXPECT_EQ(TasksOf(TempDir::Read(ListFile())).size(), 0);
    EXPECT_EQ(Restart().TaskModel()->rowCount(), 0);
}

// An unchecked task does not count as work left to do, so no question comes up, but it is still
// part of the list and has to return.
TEST_F(KeepWindowTest, NothingUnfinishedClosesWithoutAQuestionAndKeepsTheRest) {
    ShowKeeping();
    AddOne();
    TTaskListModel& model = *form_->TaskModel();
    ASSERT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(desktop_.messages.empty());
    EXPECT_EQ(Restart().TaskModel()->rowCount(), 1);
}

TEST_F(KeepWindowTest, AChangeIsWrittenWithinASecond) {
    ShowKeeping();
    AddOne();
    // Once the file holds the task under its first title, the new title can get there only by a
    // second write. The 1500 ms are the promised second and some slack.
    ASSERT_TRUE(PumpUntil([&] { return TasksOf(TempDir::Read(ListFile())).size() == 1; }, 1500));
    GetTaskManager().Task(0)->Title = QStringLiteral("A new title");
    // Assigning the field tells nobody by itself; the refresh makes the window look at the task
    // again.
    form_->RefreshRows();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return TasksOf(TempDir::Read(ListFile()))[0].toObject()["title"].toString() ==
                   "A new title";
        },
        1500));
}

TEST_F(KeepWindowTest, ATaskConvertedLeavesTheKeptList) {
    ShowKeeping();
    AddFiles({Source("clip.avi", "one.avi"), Source("clip.mkv", "two.mkv")});
    ASSERT_EQ(GetTaskManager().Count(), 2);
    TTaskListModel& model = *form_->TaskModel();
    // Unchecked, the second task is left out of the batch. In the end both are unchecked, so what
    // takes the first out of the file is its outcome and not its check mark.
    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(ConvertNowAndWait());
    ASSERT_EQ(GetTaskManager().Task(0)->Outcome.Kind, TOutcomeKind::Converted);
    // The converted one stays in the window, unchecked, and leaves the file.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(PumpUntil(
        [&] {
            const QJsonArray kept = TasksOf(TempDir::Read(ListFile()));
            // The size is tested first, so that the first entry is read only when there is one.
            return kept.size() == 1 &&
                   kept[0].toObject()["source"].toString() == work_.File("two.mkv");
        },
        1500));
}

TEST_F(KeepWindowTest, ADamagedListIsSetAsideAndSaidAndTheWindowStarts) {
    // Opening a file for writing does not create its folder, and no window has kept a list in this
    // fresh account yet.
    QDir().mkpath(QFileInfo(ListFile()).path());
    {
        // The inner block closes the file, and so writes out its buffer, before the window reads
        // it. The text breaks off inside the first task, so it is not valid JSON.
        QFile damaged(ListFile());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"kind\": \"Reelcast task list\", \"version\": 1, \"tasks\": [{");
    }
    TMainForm& form = ShowKeeping();
    EXPECT_TRUE(
        form.NoteText().startsWith("The saved task list " + ListFile() +
                                   " could not be read; it was set aside as tasks.set-aside-"))
        << form.NoteText().toStdString();
    EXPECT_EQ(form.TaskModel()->rowCount(), 0);
    const QStringList aside =
        QDir(QFileInfo(ListFile()).path()).entryList({QStringLiteral("tasks.set-aside-*.json")});
    ASSERT_EQ(aside.size(), 1);
    // A new list begins with the next change.
    AddOne();
    EXPECT_TRUE(PumpUntil([&] { return TasksOf(TempDir::Read(ListFile())).size() == 1; }, 1500));
    // The damage was told in the note alone, without a message box.
    EXPECT_TRUE(desktop_.messages.empty());
}

TEST_F(KeepWindowTest, ATaskWhoseSourceHasGoneComesBackMarkedAndCanBeShown) {
    ShowKeeping();
    const QString source = Source("clip.avi", "gone.avi");
    AddFiles({source});
    ASSERT_EQ(GetTaskManager().Count(), 1);
    EXPECT_TRUE(CloseAnswering(mb::IdYes));
    // Removed only after the list was saved, so the task was complete when kept and lost its
    // source between two runs.
    ASSERT_TRUE(QFile::remove(source));

    TMainForm& form = Restart();
    // The first number counts every task brought back, including those without a source: here the
    // same task is in both.
    EXPECT_EQ(form.NoteText(), "1 task restored, 1 without its source");
    TTaskListModel& model = *form.TaskModel();
    ASSERT_EQ(model.rowCount(), 1);
    const QString status =
        model.index(0, static_cast<int>(TTaskColumn::Status)).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(status.contains(SourceGoneWords())) << status.toStdString();
    // Shown, edited and converted like any other: the conversion says what is missing.
    form.TasksList()->setCurrentIndex(model.index(0, 0));
    form.Actions().actEdit->trigger();
    // The batch itself runs to its end and the wait succeeds; the failure is recorded on the task,
    // which stays in the list.
    EXPECT_TRUE(ConvertNowAndWait());
    EXPECT_EQ(GetTaskManager().Task(0)->Outcome.Kind, TOutcomeKind::Failed);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(KeepWindowTest, TheWindowsOpenWhereTheyWereLeftOnAScreenWhereTheyFit) {
    TMainForm& form = Show();
    form.setGeometry(60, 50, 1010, 700);
    // Read back from the window instead of repeating the numbers, in case it did not take them
    // exactly, and copied before the window closes.
    const QRect left = form.geometry();
    ASSERT_TRUE(form.close());
    EXPECT_EQ(Show().geometry(), left);

    // Left beyond every screen there is now: it comes back on one.
    form_->setGeometry(30000, 30000, 1000, 700);
    ASSERT_TRUE(form_->close());
    TMainForm& moved = Show();
    EXPECT_TRUE(moved.screen()->availableGeometry().intersects(moved.frameGeometry()))
        << moved.frameGeometry().x() << "," << moved.frameGeometry().y();

    {
        // The first edit window has to be gone before the next is made. It is left by reject(), so
        // its size is kept even when the edits are cancelled.
        TAdvanceForm edit;
        edit.resize(930, 760);
        edit.reject();
    }
    TAdvanceForm edit;
    EXPECT_EQ(edit.size(), QSize(930, 760));
}

}  // namespace
