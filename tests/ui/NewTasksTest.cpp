/*
 * Checks the way from chosen, dropped or command-line files to conversion tasks. The fixture tests
 * run the reading code with its analysis window open: answers queued in the modal recorder stand
 * in for the user, and the recorder's list of shown dialogs proves which windows appeared. An
 * answer must be queued before the call that opens its dialog. The remaining tests need no fixture
 * and cover the filtering of drops and arguments and the text of the open dialog's filter.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QUrl>

#include "UiTest.h"
#include "core/MediaFileTypes.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/dialogs/LoadFailedListForm.h"
#include "ui/tasklist/NewTasks.h"
#include "ui/tasklist/OpenDialogFilter.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// Files read through the real analysis window, answered without blocking.
class NewTasksTest : public ::testing::Test {
  protected:
    // Product info and program folder are global state, so they are set anew before a test and
    // emptied again in TearDown. The settings hold a pointer to profile_, not a copy, so a test
    // can swap the profile or set it to null.
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(dir_.Path());
        profile_.Name = "Flash";
        settings_.Profile = &profile_;
        settings_.OutputFolder = "/out/";
    }
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    // The analysis window runs until it closes itself; a load-failed list is closed.
    void ExpectAnalysis() {
        // One queued answer serves one dialog, so a test calls this again before a second read.
        // The wait pumps events because the window must go on working while its answer runs.
        modals_.Queue([](QDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }));
            return dialog.result();
        });
    }
    // The file exists and has a video extension, so it gets as far as being read and fails there.
    // The name is fixed: a second call writes the same path again.
    QString Broken() { return dir_.Write("broken.avi", QByteArray(4096, '\x5a')); }

    TempDir dir_;
    FakeDesktop desktop_;
    ModalRecorder modals_;
    TProfile profile_ = MakeProfile("flv", "flv", 0, {{"b", "300"}, {"ab", "64"}});
    TNewTaskSettings settings_;
};

TEST_F(NewTasksTest, ReadableFilesBecomeTasksWithTitleProfileAndOutput) {
    const QStringList files = {Fixture("clip.avi"), Broken(), Fixture("clip.avi"),
                               Fixture("clip.mkv")};
    ExpectAnalysis();
    auto tasks = MakeConvertTasks(nullptr, files, settings_);
    // Only the analysis was given an answer; the list of failed files, caused by the broken one,
    // is closed by the recorder itself.
    EXPECT_EQ(modals_.shown, (QStringList{"TAnalysisVideoInfoForm", "TLoadFailedListForm"}));
    ASSERT_EQ(tasks.size(), 3u);
    // The same file twice gives two tasks of their own.
    EXPECT_NE(tasks[0].get(), tasks[1].get());
    // Tasks with the same base name and folder get the same output path here; no number is added
    // to tell them apart.
    const QStringList outputs = {"/out/clip.flv", "/out/clip.flv", "/out/clip.flv"};
    for (size_t i = 0; i < tasks.size(); ++i) {
        auto* task = static_cast<TVideoConvertTask*>(tasks[i].get());
        EXPECT_EQ(task->Title, "clip");
        EXPECT_EQ(task->Profile.Ext, "flv");
        EXPECT_EQ(task->OutputFile, outputs[static_cast<int>(i)]);
        EXPECT_NEAR(task->VideoInfo.duration, 3.0, 0.2);
    }
    // The unreadable file leaves no gap: four files give three tasks, so files[3] becomes
    // tasks[2].
    EXPECT_EQ(static_cast<TVideoConvertTask*>(tasks[2].get())->SourceFile, files[3]);
}

TEST_F(NewTasksTest, NothingIsReadWithoutAProfile) {
    settings_.Profile = nullptr;
    EXPECT_TRUE(MakeConvertTasks(nullptr, {Fixture("clip.avi")}, settings_).empty());
    // Two files would be enough for a merge, so the null result can only come from the absent
    // profile.
    EXPECT_EQ(MakeMergeTask(nullptr, {Fixture("clip.avi"), Fixture("clip.mkv")}, settings_),
              nullptr);
    EXPECT_TRUE(modals_.shown.isEmpty());
}

TEST_F(NewTasksTest, AMergeWithOneUnreadableFileKeepsTheOther) {
    ExpectAnalysis();
    // The broken file comes first on purpose: the output is then named after the first file that
    // could be read, clip, and not after broken.
    auto merge = MakeMergeTask(nullptr, {Broken(), Fixture("clip.mkv")}, settings_);
    ASSERT_NE(merge, nullptr);
    ASSERT_EQ(merge->ItemCount(), 1);
    EXPECT_EQ(merge->ItemAt(0)->SourceFile, Fixture("clip.mkv"));
    EXPECT_EQ(merge->OutputFile, "/out/clip(MergedVideo).flv");
    EXPECT_EQ(merge->ItemAt(0)->Profile.Ext, "flv");

    // The earlier answer is used up. With no readable file left there is no merge task at all,
    // rather than an empty one.
    ExpectAnalysis();
    EXPECT_EQ(MakeMergeTask(nullptr, {Broken()}, settings_), nullptr);
}

// The sound tracks ticked in the stream dialog of the analysis stay with the tasks made, and the
// dialog knows what the chosen format keeps.
TEST_F(NewTasksTest, TheTracksTickedWhileReadingStayWithTheTask) {
    struct Case {
        const char* format;
        const char* ext;
        bool oneTrackNote;
    };
    const Case cases[] = {{"matroska", "mkv", false}, {"flv", "flv", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TProfile profile = MakeProfile(c.format, c.ext, 0, {{"b", "300"}, {"ab", "64"}});
        settings_.Profile = &profile;
        ExpectAnalysis();
        // Starts as the opposite of what is expected, so the check below fails if the stream
        // dialog never opens.
        bool noteShown = !c.oneTrackNote;
        // This answer is queued second because the stream dialog opens while the analysis window's
        // answer is still waiting.
        modals_.Queue([&](QDialog& dialog) {
            // Read before Escape, since a label in a closed dialog no longer counts as visible.
            noteShown = dialog.findChild<QLabel*>("lblOneSoundTrack")->isVisible();
            dialog.findChild<QTreeWidget*>("twTracks")
                ->topLevelItem(2)
                ->setCheckState(0, Qt::Checked);
            // Leaving with Escape does not undo the tick: the task still ends with all tracks, and
            // its single audio stream stays at 0.
            return PressEscape(dialog);
        });
        auto tasks = MakeConvertTasks(nullptr, {Fixture("languages.mkv")}, settings_);
        ASSERT_EQ(tasks.size(), 1u);
        const auto& task = static_cast<const TVideoConvertTask&>(*tasks[0]);
        EXPECT_EQ(task.SoundTracks, TSoundTracks::All);
        EXPECT_EQ(task.AudioStream, 0);
        EXPECT_EQ(noteShown, c.oneTrackNote);
        modals_.shown.clear();
    }
}

TEST(DroppedFilesTest, OnlyListsOfLocalFilesAreTaken) {
    TempDir dir;
    const QString a = dir.Write("a.avi", "x"), b = dir.Write("b.mkv", "x");
    QDir().mkpath(dir.File("folder"));
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QString text;
        QStringList expected;
    };
    // A folder or missing file is merely skipped, but one web address voids the whole drop, even
    // the good file beside it. Text is not taken though it holds the path of an existing file.
    const Case cases[] = {
        {"two files and a folder",
         {QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.File("folder")), QUrl::fromLocalFile(b)},
         {},
         {a, b}},
        {"a web address among files",
         {QUrl::fromLocalFile(a), QUrl("https://example.com/v.avi")},
         {},
         {}},
        {"plain text", {}, a, {}},
        {"a missing file", {QUrl::fromLocalFile(dir.File("gone.avi"))}, {}, {}},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        if (!c.text.isEmpty())
            data.setText(c.text);
        EXPECT_EQ(DroppedFiles(data), c.expected) << c.what;
    }
}

TEST(DroppedFilesTest, TheListOffersDroppedFilesAndRefusesOtherDrops) {
    TempDir dir;
    const QString a = dir.Write("a.avi", "x"), b = dir.Write("b.mkv", "x");
    QDir().mkpath(dir.File("folder"));
    // Locals go in reverse order, so the view is destroyed before its model, and the model before
    // its manager.
    TTaskManager manager;
    TTaskListModel model(manager);
    TTasksListView view;
    view.SetTaskModel(&model);
    view.resize(400, 300);
    view.show();
    QSignalSpy dropped(&view, &TTasksListView::FilesDropped);

    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.File("folder")), QUrl::fromLocalFile(b)});
    // Qt creates drag and drop events as ignored, so an accepted one shows that the view took it.
    // They are sent to the viewport, where a scroll area receives them.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), (QStringList{a, b}));

    QMimeData text;
    text.setText("hello");
    QDragEnterEvent refusedEnter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton,
                                 Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &refusedEnter);
    EXPECT_FALSE(refusedEnter.isAccepted());
    QDropEvent refused(QPointF(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // Still one: the refused drop emitted no signal.
    EXPECT_EQ(dropped.count(), 1);
}

TEST(CommandLineFilesTest, FilesNamedAfterTheProgramAsAbsolutePaths) {
    TempDir dir;
    const QString a = dir.Write("a.avi", "x"), b = dir.Write("b c.mkv", "x");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.Path());
    // The first entry is the program and is skipped. The relative name is resolved against the
    // current folder and the file URL becomes a plain path; the folder, the missing file and the
    // option fall out.
    const QStringList files = CommandLineFiles(
        {"reelcast", "a.avi", dir.Path(), "missing.avi", QUrl::fromLocalFile(b).toString(), "-x"});
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder is removed.
    QDir::setCurrent(before);
    EXPECT_EQ(files, (QStringList{a, b}));
    EXPECT_TRUE(CommandLineFiles({a}).isEmpty()) << "the program itself is no file to add";
}

TEST(OpenDialogFilterTest, EveryTypeInOrderWithPatternsQtReads) {
    const QStringList filters = OpenDialogFilter().split(";;");
    // Every group of the table, and every file besides.
    ASSERT_EQ(filters.size(), static_cast<qsizetype>(MediaFileGroups().size()) + 1);
    EXPECT_TRUE(filters[0].startsWith("All Supported Video Files (*.avi *.wmv"));
    EXPECT_FALSE(filters[0].contains("*.dat"));
    EXPECT_TRUE(filters[0].contains("*.mka"));
    EXPECT_TRUE(filters[0].contains("*.AVI"));
    // Qt takes the patterns from the last parentheses, separated by spaces; the first pair is only
    // label text. Both cases are listed so that CLIP.WMV also shows where matching is
    // case-sensitive.
    EXPECT_EQ(filters[2], "Windows Media Files(*.wmv, *.asf) (*.wmv *.asf *.WMV *.ASF)");
    EXPECT_TRUE(filters[10].startsWith("OGM Files(*.ogm,*.ogg) ("));
    // The pattern is a bare star because *.* would leave out names without a dot.
    EXPECT_EQ(filters.last(), "All Files(*.*) (*)");
}

}  // namespace
