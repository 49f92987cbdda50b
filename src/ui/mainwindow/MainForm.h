#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "ui/mainwindow/MainActions.h"

class QLabel;

namespace reelcast {

class TConvertTaskBase;
class TDecoderChoice;
class TFormatFrame;
class TOutputFolderPanel;
class TProcessingForm;
class TSettingsFrame;
class TStagedUpdate;
class TTaskCommands;
class TTaskListModel;
class TTasksListView;
class TTaskListKeeper;
class TTaskToolbar;
class TUpdatePresenter;
class TVideoConvertTask;

// The program's main window: the format bar across the top, the task list with its toolbar and
// the output folder on the left, the settings of the focused task on the right and the status
// line at the bottom. It joins these parts; the commands live in their own small classes.
class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    // filesToAdd (from the command line) become tasks when the window first shows.
    explicit TMainForm(const QStringList& filesToAdd = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    const TMainActions& Actions() const { return *actions_; }
    const TMainMenus& Menus() const { return menus_; }
    TTasksListView* TasksList() const { return TasksList_; }
    TTaskListModel* TaskModel() const { return model_; }
    TFormatFrame* FormatFrame() const { return FormatFrame_; }
    TSettingsFrame* SettingsFrame() const { return SettingsFrame_; }
    TTaskCommands* Commands() const { return commands_; }
    TDecoderChoice* Decoders() const { return decoders_; }
    // The window of the batch that runs now; null when none does.
    TProcessingForm* Batch() const;
    QString StatusText() const;
    // A passing note of the status line (what came back at start, a list that could not be
    // kept); empty when none shows.
    QString NoteText() const;

    // Keeps the task list in file from now on: the list kept there comes back at once, and the
    // status line says what came back.
    void KeepTaskList(const QString& file);
    // Null until KeepTaskList.
    TTaskListKeeper* Keeper() const { return keeper_; }
    // Writes what would be lost if the program ended now without closing: the task list and
    // where the window is. For a logout or a signal to end.
    void SaveState();

    // The update whose files an update wizard put in place, once; empty when none was.
    std::unique_ptr<TStagedUpdate> TakeInstalledUpdate();

    // What the format bar calls when the user picks a profile.
    void OnProfileChosen(QObject* sender, const QString& profilePath);
    // Enabled commands, the check boxes into the tasks, the status text.
    void UpdateActionStates();
    void RefreshRows();
    // A double click edits the metadata when it lands on the Destination File cell.
    void TasksListDblClick(const QModelIndex& index);
    void EditMetadata();
    // Checks the decoder of the focused row's task in the list's menu, as it opens.
    void TaskListPopupMenuPopup();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateLayout();
    void ConnectActions();
    void TasksListFocusedNodeChanged(const QModelIndex& current);
    void ShowTaskInPanels(TVideoConvertTask* task);
    void EnableSettingsFor(const QModelIndex& current);
    // Asks whether to stop the running batch; true once it has stopped, false to keep it.
    [[nodiscard]] bool StopBatchBeforeClosing();
    // Asks whether the checked tasks not yet converted are kept for next time; false to stay
    // open.
    [[nodiscard]] bool KeepTasksBeforeClosing();
    void FormShow();
    // A passing note in the status line, once the window shows.
    void ShowNote(const QString& note);
    void Edit();
    // "Convert Now!": a batch begins, or the one running takes the newly checked tasks.
    void ConvertNow();
    void BatchProgress(int percent);
    // Whether the focused row's task is being converted, so it cannot be edited.
    [[nodiscard]] bool FocusedBusy() const;

    TTaskListModel* model_;
    TMainActions* actions_;
    TMainMenus menus_{};
    TFormatFrame* FormatFrame_;
    TSettingsFrame* SettingsFrame_;
    TTasksListView* TasksList_;
    TTaskToolbar* TaskToolPanel;
    TOutputFolderPanel* OutputPathPanel;
    QWidget* MainLeftPanel;
    QLabel* lblStatusbarText;
    TTaskCommands* commands_;
    TDecoderChoice* decoders_;
    std::unique_ptr<TUpdatePresenter> updates_;
    TTaskListKeeper* keeper_ = nullptr;
    QString waitingNote_;
    QStringList filesToAdd_;
    QPointer<TProcessingForm> batch_;
    bool shown_ = false;
};

}  // namespace reelcast
