#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "MainFormSupport.h"
#include "backends/DecoderBase.h"
#include "engine/ConvertTask.h"
#include "ui/addfolder/AddFolderForm.h"
#include "ui/base/MultiStreamsMethod.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TaskRowTexts.h"
#include "ui/tasklist/TasksListView.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

class MainFormTest : public MainFormFixture {
  protected:
    TTaskListModel& Model() const { return *form_->TaskModel(); }
    TTasksListView& List() const { return *form_->TasksList(); }
    TVideoConvertTask* TaskAt(int i) const {
        return static_cast<TVideoConvertTask*>(GetTaskManager().Task(i));
    }
    QString Text(const QModelIndex& row, TTaskColumn column) const {
        return Model()
            .data(row.siblingAtColumn(static_cast<int>(column)), Qt::DisplayRole)
            .toString();
    }
    // The enabled state of the commands that depend on the list, by name.
    QStringList EnabledCommands() const {
        const TMainActions& a = form_->Actions();
        QStringList names;
        for (QAction* action : {a.actRemove, a.actClearAll, a.actMoveUp, a.actMoveDown, a.actEdit,
                                a.actConvertNow, a.actEditMetadata})
            if (action->isEnabled())
                names << action->objectName();
        return names;
    }
    void Select(const QModelIndexList& rows, const QModelIndex& current) {
        QItemSelectionModel* selection = List().selectionModel();
        selection->clearSelection();
        for (const QModelIndex& row : rows)
            selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    // Three tasks of a 3-second fixture, the last one focused.
    void AddThree() {
        AddFiles({Source("clip.avi", "one.avi"), Source("clip.mkv", "two.mkv"),
                  Source("clip.mp4", "three.mp4")});
        ASSERT_EQ(GetTaskManager().Count(), 3);
    }
    // Splits a task into two pieces by time and shows their rows.
    void SplitInTwo(TVideoConvertTask* task) {
        task->SplitInfo.SplitMode = TSplitMode::ByTime;
        task->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{true, -1, 1}));
        task->SplitInfo.Segments.push_back(
            std::make_unique<TSplitSegment>(TSplitSegment{true, 1, -1}));
        Model().RebuildChildRows(task);
        form_->RefreshRows();
    }
};

}  // namespace

// With no rows the list shows its picture and no column, only adding is offered, and the status
// line asks for files.
TEST_F(MainFormTest, AnEmptyListShowsItsPictureAndOffersOnlyAdding) {
    Show();
    EXPECT_FALSE(List().header()->isVisible());
    EXPECT_FALSE(List().Background().isNull());
    EXPECT_EQ(EnabledCommands(), QStringList{});
    EXPECT_TRUE(form_->Actions().actAddFiles->isEnabled());
    EXPECT_TRUE(form_->Actions().actAddFolder->isEnabled());
    EXPECT_EQ(form_->StatusText(), "Please Add Files...");
    for (const char* button : {"btnRemove", "btnRemoveMenu", "btnAdvanceEdit", "StartButton"})
        EXPECT_FALSE(form_->findChild<QWidget*>(button)->isEnabled()) << button;
    EXPECT_EQ(UnnamedControls(form_.get()), QStringList{});
}

// The decoding mode of the settings is the checked one of the three, and choosing another one
// is kept in the settings.
TEST_F(MainFormTest, TheDecodingModeRadioGroupFollowsTheSettings) {
    const struct {
        TUsingDecodingMode stored;
        const char* checked;
    } cases[] = {
        {TUsingDecodingMode::Automatic, "actAutoSelectDecodingMode"},
        {TUsingDecodingMode::BuiltInOnly, "actUseBuiltInDecodingMode"},
        {TUsingDecodingMode::DirectShowOnly, "actUseDirectShowDecodingMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checked);
        GetSettings().UsingDecodingMode = c.stored;
        Show();
        EXPECT_EQ(form_->Actions().DecodingModeGroup->checkedAction()->objectName(), c.checked);
    }
    form_->Actions().actUseBuiltInDecodingMode->trigger();
    EXPECT_EQ(GetSettings().UsingDecodingMode, TUsingDecodingMode::BuiltInOnly);
}

// Added files become selected, checked rows; the commands follow the focused row, and moving a
// row moves its task in the batch's order.
TEST_F(MainFormTest, AddedFilesAreSelectedAndTheCommandsFollowTheFocus) {
    Show();
    AddThree();
    EXPECT_EQ(modals_.shown, QStringList{"TAnalysisVideoInfoForm"});
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 3);
    EXPECT_EQ(form_->StatusText(), "Total 3 task(s), 3 Checked, Ready to Encoding...");
    EXPECT_EQ(EnabledCommands(), (QStringList{"actRemove", "actClearAll", "actMoveUp", "actEdit",
                                              "actConvertNow", "actEditMetadata"}));
    // The settings frame works on the focused task.
    EXPECT_EQ(form_->SettingsFrame()->Task(), TaskAt(2));

    form_->Actions().actMoveUp->trigger();
    form_->Actions().actMoveUp->trigger();
    EXPECT_EQ(TaskAt(0)->SourceFile, work_.File("three.mp4"));
    EXPECT_EQ(EnabledCommands(), (QStringList{"actRemove", "actClearAll", "actMoveDown", "actEdit",
                                              "actConvertNow", "actEditMetadata"}));
    // Edit opens the edit window for the focused task; Cancel changes nothing.
    modals_.shown.clear();
    form_->Actions().actEdit->trigger();
    EXPECT_EQ(modals_.shown, QStringList{"TAdvanceForm"});
    EXPECT_EQ(Model().rowCount(Model().index(0, 0)), 0);

    Model().setData(Model().index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(form_->StatusText(), "Total 3 task(s), 2 Checked, Ready to Encoding...");
    Select({Model().index(0, 0), Model().index(2, 0)}, Model().index(0, 0));
    form_->Actions().actRemove->trigger();
    ASSERT_EQ(GetTaskManager().Count(), 1);
    EXPECT_FALSE(TaskAt(0)->Checked);
    EXPECT_EQ(form_->StatusText(), "Total 1 task(s), 0 Checked, Ready to Encoding...");
    EXPECT_FALSE(form_->Actions().actConvertNow->isEnabled());

    form_->Actions().actClearAll->trigger();
    EXPECT_EQ(GetTaskManager().Count(), 0);
    EXPECT_EQ(form_->SettingsFrame()->Task(), nullptr);
    EXPECT_EQ(form_->StatusText(), "Please Add Files...");
    EXPECT_EQ(EnabledCommands(), QStringList{});
}

// A profile chosen in the format bar goes to the owning task of every selected row and renames
// its output; with no row focused only the settings frame takes it.
TEST_F(MainFormTest, AChosenProfileGoesToTheSelectedRowsTasks) {
    Show();
    AddThree();
    SplitInTwo(TaskAt(0));
    const QModelIndex first = Model().index(0, 0), second = Model().index(1, 0),
                      third = Model().index(2, 0);
    const QModelIndex pieceA = Model().index(0, 0, first), pieceB = Model().index(1, 0, first);
    const QString before = TaskAt(1)->GetProfile().Ext;
    ASSERT_NE(before, "avi");

    const struct {
        const char* name;
        QModelIndexList selected;
        QModelIndex current;
        std::vector<bool> changed;  // per task
    } cases[] = {
        {"no row focused", {}, {}, {false, false, false}},
        {"two pieces of one task and another task",
         {pieceA, pieceB, third},
         pieceB,
         {true, false, true}},
        {"three tasks", {first, second, third}, second, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form_->OnProfileChosen(nullptr, ProfilePath("MP4_H264_AAC.xml"));
        Select(c.selected, c.current);
        form_->OnProfileChosen(nullptr, ProfilePath("AVI_MPEG4_MP3.xml"));
        for (int i = 0; i < 3; ++i) {
            TVideoConvertTask* task = TaskAt(i);
            const QString ext = c.changed[static_cast<size_t>(i)] ? "avi" : "mp4";
            EXPECT_EQ(task->GetProfile().Ext, ext) << i;
            EXPECT_TRUE(task->OutputFile.endsWith("." + ext)) << task->OutputFile.toStdString();
        }
        if (c.changed[1]) {
            EXPECT_EQ(Text(second, TTaskColumn::DestFile), "two.avi");
        }
        if (c.changed[0]) {
            EXPECT_EQ(Text(pieceB, TTaskColumn::DestFile), "one_segment_2.avi");
        }
        // The settings frame shows the chosen profile, its own or the focused task's.
        ASSERT_NE(form_->SettingsFrame()->Profile(), nullptr);
        EXPECT_EQ(form_->SettingsFrame()->Profile()->Ext, "avi");
        EXPECT_EQ(form_->SettingsFrame()->Task(),
                  c.current.isValid() ? Model().OwningTaskOf(c.current) : nullptr);
    }
}

// A double click on the Destination File cell edits the metadata; elsewhere it does nothing.
TEST_F(MainFormTest, ADoubleClickOnTheDestinationFileEditsTheMetadata) {
    Show();
    AddFiles({Source("clip.avi", "one.avi")});
    modals_.shown.clear();
    const QModelIndex row = Model().index(0, 0);
    const auto doubleClick = [&](TTaskColumn column) {
        const QRect cell = List().visualRect(row.siblingAtColumn(static_cast<int>(column)));
        ASSERT_TRUE(cell.isValid());
        // As the desktop delivers it: a click, then the second press as a double click.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, cell.center());
        QMouseEvent second(QEvent::MouseButtonDblClick, cell.center(),
                           List().viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                           Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &second);
        QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, cell.center());
    };

    doubleClick(TTaskColumn::SourceFile);
    doubleClick(TTaskColumn::EstimateSize);
    EXPECT_EQ(modals_.shown, QStringList{});

    modals_.Queue([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("edtTitle")->setText("Summer");
        dialog.findChild<QLineEdit*>("edtOutputFile")->setText("/elsewhere/summer.avi");
        return int(QDialog::Accepted);
    });
    doubleClick(TTaskColumn::DestFile);
    EXPECT_EQ(modals_.shown, QStringList{"TMetaDataForm"});
    EXPECT_EQ(TaskAt(0)->Title, "Summer");
    // The output follows the profile's extension at once.
    EXPECT_EQ(TaskAt(0)->OutputFile, "/elsewhere/summer." + TaskAt(0)->GetProfile().Ext);
    EXPECT_EQ(Text(row, TTaskColumn::DestFile), "summer." + TaskAt(0)->GetProfile().Ext);
    EXPECT_EQ(form_->SettingsFrame()->findChild<QLineEdit*>("edtTitle")->text(), "Summer");
}

// Files dropped from a file manager become tasks in their order; a folder among them is left
// out, a drop of anything else is refused quietly, and the window works again afterwards.
TEST_F(MainFormTest, DroppedFilesBecomeTasksAndFoldersAreLeftOut) {
    Show();
    const QString folder = work_.File("folder/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(List().viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop({QUrl("https://example.org/clip.avi")}));
    EXPECT_EQ(modals_.shown, QStringList{});

    ExpectAnalysis();
    EXPECT_TRUE(drop({QUrl::fromLocalFile(Source("clip.mkv", "b.mkv")), QUrl::fromLocalFile(folder),
                      QUrl::fromLocalFile(Source("clip.avi", "a.avi"))}));
    ASSERT_EQ(GetTaskManager().Count(), 2);
    EXPECT_EQ(TaskAt(0)->SourceFile, work_.File("b.mkv"));
    EXPECT_EQ(TaskAt(1)->SourceFile, work_.File("a.avi"));
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(desktop_.busy);
    EXPECT_EQ(form_->StatusText(), "Total 2 task(s), 2 Checked, Ready to Encoding...");
}

// Files named on the command line are read once the window shows.
TEST_F(MainFormTest, FilesFromTheCommandLineAreAddedWhenTheWindowShows) {
    ExpectAnalysis();
    Show({Source("clip.avi", "given.avi")});
    EXPECT_EQ(GetTaskManager().Count(), 0);  // not before the window is on screen
    ASSERT_TRUE(PumpUntil([] { return GetTaskManager().Count() == 1; }, 30000));
    EXPECT_EQ(TaskAt(0)->OutputFile, Output() + "given." + TaskAt(0)->GetProfile().Ext);
}

// Add Folder adds what its search found; a search that found nothing says so, and closing the
// dialog without a search adds nothing quietly.
TEST_F(MainFormTest, AddFolderAddsWhatItsSearchFound) {
    Show();
    const QString empty = work_.File("empty/"), videos = work_.File("videos/");
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(videos));
    ASSERT_TRUE(QFile::copy(Fixture("clip.avi"), videos + "Holiday.AVI"));
    work_.Write("videos/notes.txt", "not a video");
    const auto search = [this](const QString& folder) {
        modals_.Queue([folder](QDialog& dialog) {
            auto& form = static_cast<TAddFolderForm&>(dialog);
            form.show();
            EXPECT_TRUE(form.SelectFolder(folder));
            form.findChild<QPushButton*>("btnAddFolder")->click();
            EXPECT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 30000));
            return form.result();
        });
    };

    form_->Actions().actAddFolder->trigger();  // closed at once
    search(empty);
    form_->Actions().actAddFolder->trigger();
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "Has not found Video Files!");
    EXPECT_EQ(GetTaskManager().Count(), 0);

    search(videos);
    ExpectAnalysis();
    form_->Actions().actAddFolder->trigger();
    ASSERT_EQ(GetTaskManager().Count(), 1);
    EXPECT_EQ(TaskAt(0)->SourceFile, videos + "Holiday.AVI");
    EXPECT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(modals_.shown, (QStringList{"TAddFolderForm", "TAddFolderForm", "TAddFolderForm",
                                          "TAnalysisVideoInfoForm"}));
}

// Merge Files wants two files at least; a merge task then shows with its items.
TEST_F(MainFormTest, MergeFilesNeedsTwoFiles) {
    Show();
    desktop_.openAnswers.push_back({Source("clip.avi", "only.avi")});
    form_->Actions().actMergeFiles->trigger();
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "You need to merge two or more files into one big file");
    EXPECT_EQ(desktop_.messages[0].caption, ProductInfo().ApplicationName);
    EXPECT_EQ(GetTaskManager().Count(), 0);

    desktop_.openAnswers.push_back({Source("clip.avi", "a.avi"), Source("clip.mkv", "b.mkv")});
    ExpectAnalysis();
    form_->Actions().actMergeFiles->trigger();
    ASSERT_EQ(GetTaskManager().Count(), 1);
    const QModelIndex merge = Model().index(0, 0);
    EXPECT_EQ(Model().KindOf(merge), TRowKind::Merge);
    EXPECT_EQ(Model().rowCount(merge), 2);
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(GetTaskManager().Task(0)->OutputFile.endsWith(
        "a(MergedVideo)." + GetTaskManager().Task(0)->GetProfile().Ext));
}

// Switching a task's decoder reads it again with that decoder; a file with several audio streams
// lets the user choose when the settings say so.
TEST_F(MainFormTest, ATasksDecoderAndStreamsCanBeChosen) {
    Show();
    AddFiles({Source("clip.mkv", "one.mkv"), Source("twoaudio.mkv", "two.mkv")});
    ASSERT_EQ(GetTaskManager().Count(), 2);
    modals_.shown.clear();
    Select({Model().index(0, 0)}, Model().index(0, 0));
    form_->Menus().mnuTaskDirectShowDecoder->trigger();
    EXPECT_EQ(TaskAt(0)->VideoInfo.decoderKind, TDecoderKind::DirectShow);
    EXPECT_TRUE(desktop_.messages.empty());
    form_->TaskListPopupMenuPopup();
    EXPECT_TRUE(form_->Menus().mnuTaskDirectShowDecoder->isChecked());

    ASSERT_TRUE(WriteMultiStreamsMethod(TMultiStreamsMethod::SelectByUser));
    Select({Model().index(1, 0)}, Model().index(1, 0));
    modals_.Queue([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("cbAudioStream")->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    form_->Menus().mnuSelectStreams->trigger();
    EXPECT_EQ(modals_.shown, QStringList{"TSelectStreamForm"});
    EXPECT_EQ(TaskAt(1)->VideoInfo.decoderKind, TDecoderKind::BuiltIn);
    EXPECT_EQ(TaskAt(1)->AudioStream, 1);
    form_->TaskListPopupMenuPopup();
    EXPECT_TRUE(form_->Menus().mnuTaskBuiltinDecoder->isChecked());
}

// The Estimate Size of the focused task follows each edit in the settings frame as it is made,
// and the frame goes on showing the task being edited.
TEST_F(MainFormTest, TheEstimateFollowsEveryEditOfTheTask) {
    Show();
    AddFiles({Source("clip.avi", "one.avi")});
    const QModelIndex row = Model().index(0, 0);
    const QString before = Text(row, TTaskColumn::EstimateSize);
    auto* lowest = form_->SettingsFrame()->findChild<QAbstractButton*>("btnVQ1");
    ASSERT_NE(lowest, nullptr);
    // The list shows a row again only when its model says the row changed.
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    QTest::mouseClick(lowest, Qt::LeftButton);
    ASSERT_GE(changed.count(), 1);
    const QModelIndex first = changed.first().at(0).value<QModelIndex>();
    const QModelIndex last = changed.first().at(1).value<QModelIndex>();
    EXPECT_LE(first.row(), row.row());
    EXPECT_GE(last.row(), row.row());
    EXPECT_GE(last.column(), static_cast<int>(TTaskColumn::EstimateSize));
    const QString lower = Text(row, TTaskColumn::EstimateSize);
    EXPECT_NE(lower, before);
    EXPECT_EQ(lower, EstimateText(TaskAt(0)->Profile, TaskAt(0)->SourceDuration()));
    auto* title = form_->SettingsFrame()->findChild<QLineEdit*>("edtTitle");
    title->setFocus();
    QTest::keyClicks(title, " trip");
    EXPECT_EQ(TaskAt(0)->Title, "one trip");
    EXPECT_EQ(title->text(), "one trip");
    EXPECT_EQ(form_->SettingsFrame()->Task(), TaskAt(0));
}

// Browse and a path typed into the box and confirmed both make the output folder: every listed
// task that has no folder of its own goes there, new tasks follow, and Open shows it (made when
// missing). A typed path that cannot be used is refused, and the box shows the folder in use.
TEST_F(MainFormTest, TheOutputFolderBoxIsTheFolderUsed) {
    Show();
    auto* edit = form_->findChild<QLineEdit*>("edtOutputPath");
    EXPECT_EQ(edit->text(), Output());
    AddFiles({Source("clip.avi", "one.avi"), Source("clip.mkv", "two.mkv")});
    ASSERT_EQ(GetTaskManager().Count(), 2);
    // The second task's output was put elsewhere by hand: it stays there.
    const QString own = work_.File("own/two.mp4");
    TaskAt(1)->OutputFile = own;
    TaskAt(1)->OwnOutputFolder = true;

    desktop_.folderAnswers.push_back(work_.File("chosen/deeper"));
    form_->findChild<QPushButton*>("btnBrowse")->click();
    EXPECT_EQ(GetSettings().OutputFolder, work_.File("chosen/deeper/"));
    EXPECT_EQ(edit->text(), work_.File("chosen/deeper/"));
    EXPECT_EQ(TaskAt(0)->OutputFile, work_.File("chosen/deeper/one.mp4"));
    EXPECT_EQ(TaskAt(1)->OutputFile, own);
    const QModelIndex first = Model().index(0, static_cast<int>(TTaskColumn::DestFile));
    EXPECT_EQ(Model().data(first, Qt::ToolTipRole).toString(), work_.File("chosen/deeper/one.mp4"));

    // Typed, with a "~", and confirmed with Enter.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "~/Videos/typed");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(GetSettings().OutputFolder, home_.File("Videos/typed/"));
    EXPECT_EQ(edit->text(), home_.File("Videos/typed/"));
    EXPECT_EQ(TaskAt(0)->OutputFile, home_.File("Videos/typed/one.mp4"));
    AddFiles({Source("clip.mp4", "three.mp4")});
    EXPECT_EQ(TaskAt(2)->OutputFile, home_.File("Videos/typed/three.mp4"));

    form_->findChild<QPushButton*>("btnOpen")->click();
    EXPECT_EQ(desktop_.shellOpened, QStringList{home_.File("Videos/typed/")});
    EXPECT_TRUE(QFileInfo(home_.File("Videos/typed")).isDir());

    // A file where a folder should be, and a path that is not a full one, are refused.
    const QString file = work_.Write("a-file", "x");
    for (const QString& typed : {file + "/sub", QString("relative/folder")}) {
        SCOPED_TRACE(typed.toStdString());
        desktop_.messages.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_TRUE(desktop_.messages[0].text.startsWith("The folder " + typed + " cannot be used"))
            << desktop_.messages[0].text.toStdString();
        EXPECT_EQ(edit->text(), home_.File("Videos/typed/"));
        EXPECT_EQ(GetSettings().OutputFolder, home_.File("Videos/typed/"));
        EXPECT_EQ(TaskAt(0)->OutputFile, home_.File("Videos/typed/one.mp4"));
    }
}
