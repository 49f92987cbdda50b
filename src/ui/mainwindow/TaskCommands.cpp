/*
 * Turns the user's commands into changes of the task list and of what is selected in it. Paths
 * from the open dialog, a folder search or a drop pass through AddTasks, which builds the tasks,
 * to AddAndSelect, which hands them to the model and selects them; a merge builds its single task
 * itself and joins at AddAndSelect. Removing and clearing detach the settings frame from its task
 * before the model drops rows. Changed is emitted once the model and selection are in their new
 * state, and a command that returns early does not emit it.
 */
#include "ui/mainwindow/TaskCommands.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QWidget>

#include "core/Desktop.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "ui/addfolder/AddFolderForm.h"
#include "ui/base/Messages.h"
#include "ui/base/ModalDialogs.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/NewTasks.h"
#include "ui/tasklist/OpenDialogFilter.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"

namespace reelcast {

namespace {

QStringList ChooseFiles() {
    return GetDesktop().OpenFileNames(QStringLiteral("Open"), GetSettings().OutputFolder,
                                      OpenDialogFilter());
}

// The profile comes from the settings frame and can be null, which AddTasks checks; the other two
// values are read from the global settings at the moment of the call.
TNewTaskSettings NewTaskSettingsOf(TSettingsFrame& settings) {
    TNewTaskSettings made;
    made.Profile = settings.CurrentProfile();
    made.OutputFolder = GetSettings().OutputFolder;
    made.DecodingMode = GetSettings().UsingDecodingMode;
    return made;
}

// Re-enables the window however the drop ends.
class TWindowWait {
  public:
    explicit TWindowWait(QWidget* window) : window_(window) { window_->setEnabled(false); }
    ~TWindowWait() { window_->setEnabled(true); }
    // A copy would enable the window again when the first of the two was destroyed, while the work
    // still ran.
    TWindowWait(const TWindowWait&) = delete;
    TWindowWait& operator=(const TWindowWait&) = delete;

  private:
    QWidget* window_;
    MyCursor busy_;
};

}  // namespace

TTaskCommands::TTaskCommands(QWidget* window, TTaskListModel& model, TTasksListView& view,
                             TSettingsFrame& settings)
    : QObject(window), window_(window), model_(model), view_(view), settings_(settings) {}

void TTaskCommands::AddTasks(const QStringList& paths) {
    const TNewTaskSettings made = NewTaskSettingsOf(settings_);
    if (!made.Profile)
        return;
    AddAndSelect(MakeConvertTasks(window_, paths, made));
}

void TTaskCommands::AddAndSelect(std::vector<std::unique_ptr<TConvertTaskBase>> tasks) {
    if (tasks.empty())
        return;
    // The new tasks stand at the end, so every row from first on is new. With 3 rows present and 2
    // added, first is row 3 and last is row 4.
    const QModelIndex first = model_.AddTasks(std::move(tasks));
    const int columns = model_.columnCount() - 1;
    const QModelIndex last = model_.index(model_.rowCount() - 1, columns);
    QItemSelection added(first, last);
    // A merge task's items are selected with it.
    for (int row = first.row(); row < model_.rowCount(); ++row) {
        const QModelIndex top = model_.index(row, 0);
        // A selection range covers rows of one parent only, so the children of a merge row need a
        // range of their own.
        if (model_.KindOf(top) == TRowKind::Merge && model_.rowCount(top) > 0)
            added.select(model_.index(0, 0, top),
                         model_.index(model_.rowCount(top) - 1, columns, top));
    }
    // NoUpdate moves the current row without touching the selection; the next call then replaces
    // the whole selection with the new rows.
    view_.selectionModel()->setCurrentIndex(last.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    view_.selectionModel()->select(added, QItemSelectionModel::ClearAndSelect);
    emit Changed();
}

void TTaskCommands::AddFiles() {
    const QStringList files = ChooseFiles();
    // A cancelled dialog gives an empty list; the view takes the focus either way.
    if (!files.isEmpty())
        AddTasks(files);
    view_.setFocus();
}

void TTaskCommands::AddFolder() {
    QStringList found;
    {
        // The block ends the form's life before any message is shown or file read, so the paths
        // are taken out of it first.
        TAddFolderForm form(window_);
        ShowModal(form);
        // Closing the form without searching passes silently; only a search that found nothing
        // gets the message below.
        if (!form.SearchStarted())
            return;
        found = form.FoundPaths();
    }
    if (found.isEmpty()) {
        ShowInformation(QStringLiteral("Has not found Video Files!"));
        return;
    }
    AddTasks(found);
}

void TTaskCommands::MergeFiles() {
    const QStringList files = ChooseFiles();
    if (files.isEmpty())
        return;
    if (files.size() < 2) {
        ShowInformation(QStringLiteral("You need to merge two or more files into one big file"));
        return;
    }
    std::vector<std::unique_ptr<TConvertTaskBase>> merged;
    // Without a merge task the vector stays empty, and AddAndSelect then leaves list and selection
    // alone.
    if (auto merge = MakeMergeTask(window_, files, NewTaskSettingsOf(settings_)))
        merged.push_back(std::move(merge));
    AddAndSelect(std::move(merged));
    view_.setFocus();
}

void TTaskCommands::AddPaths(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // Holds the window disabled until this function returns, after the tasks are in the list.
    TWindowWait wait(window_);
    AddTasks(paths);
}

void TTaskCommands::RemoveSelected() {
    settings_.ShowTask(nullptr);
    const int select = model_.RemoveRows(view_.selectionModel()->selectedRows());
    if (select >= 0 && model_.rowCount() > 0) {
        // The row to select next may lie past the new end: with select 4 and 3 rows left, row 2 is
        // taken.
        const QModelIndex row = model_.index(std::min(select, model_.rowCount() - 1), 0);
        view_.selectionModel()->setCurrentIndex(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    view_.setFocus();
    emit Changed();
}

void TTaskCommands::ClearAll() {
    settings_.ShowTask(nullptr);
    model_.ClearAll();
    emit Changed();
}

void TTaskCommands::MoveUp() {
    const QModelIndex current = view_.currentIndex();
    // A move the model declines, reported as false, emits nothing.
    if (current.isValid() && model_.MoveUp(current))
        emit Changed();
}

void TTaskCommands::MoveDown() {
    const QModelIndex current = view_.currentIndex();
    if (current.isValid() && model_.MoveDown(current))
        emit Changed();
}

void TTaskCommands::SelectAll() {
    view_.selectAll();
    emit Changed();
}

}  // namespace reelcast
