/*
 * Builds the main window and joins its parts. The constructor makes the model, actions, menus,
 * layout and helpers, and ConnectActions then wires their signals together. A change of focus runs
 * through TasksListFocusedNodeChanged to the format bar and the settings frame, while a change to
 * the tasks ends in RefreshRows, which updates the list and the enabled commands. The shared
 * batch_ pointer tells whether a batch window exists; rows that are busy are kept from edits. The
 * first show hands over the command-line files and any waiting note, and closing deals with the
 * batch before the task list.
 */
#include "ui/mainwindow/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "profiles/Profile.h"
#include "ui/application/StartUp.h"
#include "ui/base/BaseForm.h"
#include "ui/base/ControlNames.h"
#include "ui/base/ModalDialogs.h"
#include "ui/base/WindowPlace.h"
#include "ui/dialogs/DecodingModeSettingsForm.h"
#include "ui/dialogs/MetaDataForm.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"
#include "ui/mainwindow/ConvertCommand.h"
#include "ui/mainwindow/DecoderChoice.h"
#include "ui/mainwindow/EditWindow.h"
#include "ui/mainwindow/OutputFolderPanel.h"
#include "ui/mainwindow/TaskCommands.h"
#include "ui/mainwindow/TaskListKeeper.h"
#include "ui/mainwindow/TaskToolbar.h"
#include "ui/processing/ProcessingForm.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"
#include "ui/update/UpdatePresenter.h"
#include "update/Updater.h"

namespace reelcast {

namespace {

// A floor rather than the final width: CreateLayout takes the larger of this and the frame's
// minimum size hint, so a hint of 280 gives 310 and a hint of 340 gives 340.
constexpr int kSettingsWidth = 310;
// In milliseconds: a note leaves the status line after 15 seconds.
constexpr int kNoteMs = 15000;
// The constructor reads the window's place under this name, and SaveState and closeEvent write it;
// all three must agree or the saved place is not found again.
const QString kPlaceName = QStringLiteral("MainForm");

}  // namespace

// The order of the steps matters. CreateLayout hands the model, actions and menus to the widgets
// it makes, the command helper takes references to those widgets, and ConnectActions needs all of
// them to exist.
TMainForm::TMainForm(const QStringList& filesToAdd, QWidget* parent)
    : QMainWindow(parent), filesToAdd_(filesToAdd) {
    setObjectName(QStringLiteral("MainForm"));
    // The window list and the task bar need a name; the frame draws none of its own.
    setWindowTitle(ApplicationTitle());
    ApplySkin(this, SkinOf(TSkinKind::Main));
    model_ = new TTaskListModel(GetTaskManager(), this);
    actions_ = new TMainActions(this);
    menus_ = MakeMainMenus(this, *actions_);
    CreateLayout();
    commands_ = new TTaskCommands(this, *model_, *TasksList_, *SettingsFrame_);
    decoders_ = new TDecoderChoice(this, *actions_, *model_);
    ConnectActions();
    FormatFrame_->SetProfileChosenHandler(
        [this](QObject* sender, const QString& path) { OnProfileChosen(sender, path); });
    updates_ = std::make_unique<TUpdatePresenter>(*this);
    setMinimumSize(927, 640);
    resize(1100, 720);
    static_cast<void>(RestoreWindowPlace(*this, kPlaceName));  // none yet: the size above
    UpdateActionStates();
}

// The body runs before the base class deletes the child widgets, so the settings frame is still
// there to be told.
TMainForm::~TMainForm() {
    // The edits on show belong to their task, which outlives the window.
    SettingsFrame_->ShowTask(nullptr);
}

// Stacks the format bar above a row of two: the left panel, which takes all spare width, and the
// settings frame, which has a fixed one. The layouts and setCentralWidget give the widgets their
// Qt parents, so the member pointers own nothing.
void TMainForm::CreateLayout() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("MainClient"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FormatFrame_ = new TFormatFrame(client);
    FormatFrame_->setObjectName(QStringLiteral("FormatFrame"));
    column->addWidget(FormatFrame_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    MainLeftPanel = new QWidget(client);
    MainLeftPanel->setObjectName(QStringLiteral("MainLeftPanel"));
    auto* left = new QVBoxLayout(MainLeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    TaskToolPanel = new TTaskToolbar(MainLeftPanel, *actions_, menus_);
    TasksList_ = new TTasksListView(MainLeftPanel);
    TasksList_->SetTaskModel(model_);
    TasksList_->SetBackground(LoadTaskBackground());
    // With this policy a right click emits customContextMenuRequested, which ConnectActions
    // answers by opening the task menu.
    TasksList_->setContextMenuPolicy(Qt::CustomContextMenu);
    OutputPathPanel = new TOutputFolderPanel(MainLeftPanel);
    left->addWidget(TaskToolPanel);
    // The stretch of 1 gives the list the height that the toolbar and the folder panel leave over.
    left->addWidget(TasksList_, 1);
    left->addWidget(OutputPathPanel);
    body->addWidget(MainLeftPanel, 1);

    SettingsFrame_ = new TSettingsFrame(client);
    SettingsFrame_->setObjectName(QStringLiteral("SettingsFrame"));
    // Wide enough for its captions in the desktop's font.
    SettingsFrame_->setFixedWidth(
        std::max(kSettingsWidth, SettingsFrame_->minimumSizeHint().width()));
    body->addWidget(SettingsFrame_);
    column->addLayout(body, 1);
    setCentralWidget(client);

    lblStatusbarText = new QLabel(this);
    lblStatusbarText->setObjectName(QStringLiteral("lblStatusbarText"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(22);
    statusBar()->addWidget(lblStatusbarText, 1);
}

// Runs once, from the constructor; a second call would connect each signal again and run every
// command twice.
void TMainForm::ConnectActions() {
    const TMainActions& a = *actions_;
    TTaskCommands* c = commands_;
    connect(a.actAddFiles, &QAction::triggered, c, &TTaskCommands::AddFiles);
    connect(a.actAddFolder, &QAction::triggered, c, &TTaskCommands::AddFolder);
    connect(a.actMergeFiles, &QAction::triggered, c, &TTaskCommands::MergeFiles);
    connect(a.actRemove, &QAction::triggered, c, &TTaskCommands::RemoveSelected);
    connect(a.actClearAll, &QAction::triggered, c, &TTaskCommands::ClearAll);
    connect(a.actMoveUp, &QAction::triggered, c, &TTaskCommands::MoveUp);
    connect(a.actMoveDown, &QAction::triggered, c, &TTaskCommands::MoveDown);
    connect(a.actSelectAll, &QAction::triggered, c, &TTaskCommands::SelectAll);
    // Adding, removing or moving rows can leave another task focused, or none, so the panels are
    // brought in line after the rows.
    connect(c, &TTaskCommands::Changed, this, [this] {
        RefreshRows();
        TasksListFocusedNodeChanged(TasksList_->currentIndex());
    });
    connect(TasksList_, &TTasksListView::FilesDropped, c, &TTaskCommands::AddPaths);
    // Sizes and names follow an edit at once, not at the next change of focus. Only the rows are
    // shown again: the edit may still be in progress in the settings frame.
    connect(SettingsFrame_, &TSettingsFrame::TaskEdited, model_, &TTaskListModel::RefreshRows);
    // The bar follows the user's own profiles, showing the one just kept where there is one.
    connect(SettingsFrame_, &TSettingsFrame::OwnProfilesChanged, this,
            [this](const QString& chosen) {
                // The bar is rebuilt before the selection, since a profile just kept can be
                // selected only once the bar lists it.
                FormatFrame_->Rebuild();
                if (!chosen.isEmpty())
                    static_cast<void>(FormatFrame_->SelectByProfileFile(chosen));
            });
    // The folder shown is the folder used, for the tasks listed as for those still to come.
    connect(OutputPathPanel, &TOutputFolderPanel::OutputFolderChanged, this,
            [this](const QString& folder) {
                GetTaskManager().MoveOutputsTo(folder);
                RefreshRows();
            });

    connect(a.actEdit, &QAction::triggered, this, &TMainForm::Edit);
    connect(a.actEditMetadata, &QAction::triggered, this, &TMainForm::EditMetadata);
    connect(a.actConvertNow, &QAction::triggered, this, &TMainForm::ConvertNow);
    connect(a.actPreview, &QAction::triggered, SettingsFrame_,
            &TSettingsFrame::StartOrPausePreview);
    connect(a.actStopPreview, &QAction::triggered, SettingsFrame_, &TSettingsFrame::StopPreview);
    connect(a.actDecodingModeSettings, &QAction::triggered, this, [this] {
        TDecodingModeSettingsForm form(this);
        ShowModal(form);
    });

    // Shared by both decoder menu items. Rows being converted are dropped from the selection
    // first: with three rows selected and the second one busy, only the first and third are
    // switched.
    const auto setDecoder = [this](TDecoderKind kind) {
        SettingsFrame_->StopPreview();
        QModelIndexList rows = TasksList_->selectionModel()->selectedRows();
        rows.removeIf([this](const QModelIndex& row) { return model_->IsBusy(row); });
        decoders_->SetTasksDecoder(rows, kind);
        RefreshRows();
    };
    connect(menus_.mnuTaskDirectShowDecoder, &QAction::triggered, this,
            [setDecoder] { setDecoder(TDecoderKind::DirectShow); });
    connect(menus_.mnuTaskBuiltinDecoder, &QAction::triggered, this,
            [setDecoder] { setDecoder(TDecoderKind::BuiltIn); });
    connect(menus_.mnuSelectStreams, &QAction::triggered, this, [this] {
        // The menu item is disabled for a busy row as well, but a task may have become busy since
        // the commands were last updated.
        if (FocusedBusy())
            return;
        SettingsFrame_->StopPreview();
        decoders_->SelectStreams(TasksList_->currentIndex());
        RefreshRows();
    });
    connect(TasksList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TaskListPopupMenuPopup();
        // The point comes in viewport coordinates, so the viewport and not the view itself maps it
        // to the screen. popup returns at once, which is why the check marks are set before it.
        menus_.TaskListPopupMenu->popup(TasksList_->viewport()->mapToGlobal(at));
    });

    connect(TasksList_, &QAbstractItemView::doubleClicked, this, &TMainForm::TasksListDblClick);
    // Qt makes a new selection model when a view is given a model, so these two connections hold
    // for the model set in CreateLayout; replacing it later would mean connecting again.
    connect(TasksList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TasksListFocusedNodeChanged(current); });
    connect(TasksList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::UpdateActionStates);
    // A check box toggled in the list; a task checked while a batch runs joins it.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        UpdateActionStates();
        // The signal's arguments are ignored, so any changed cell leads here, not just a check
        // box. TakeNewTasks therefore has to cope with being called when there is nothing new.
        if (batch_)
            batch_->Batch().TakeNewTasks();
    });
}

// At most one batch window exists at a time. While batch_ is set, the command passes on newly
// checked tasks and brings that window forward instead of making a second one.
void TMainForm::ConvertNow() {
    if (batch_) {
        batch_->Batch().TakeNewTasks();
        batch_->raise();
        batch_->activateWindow();
        return;
    }
    // The qualified name is needed: inside the class, plain ConvertNow means this method, not the
    // function that opens the batch.
    batch_ = reelcast::ConvertNow(this, *SettingsFrame_);
    connect(batch_, &TProcessingForm::TasksChanged, this, [this] {
        RefreshRows();
        // A task that began or ended can or cannot be edited now.
        TasksListFocusedNodeChanged(TasksList_->currentIndex());
    });
    connect(batch_, &TProcessingForm::ProgressChanged, this, &TMainForm::BatchProgress);
    // Over once its window closes: the summary or the folder that follows is not the batch.
    connect(batch_, &QDialog::finished, this, [this] { setWindowTitle(ApplicationTitle()); });
    connect(batch_, &QObject::destroyed, this, [this] {
        // A widget tells of its end before the pointer lets go of it: what runs from here must
        // not reach into the window half destroyed.
        batch_ = nullptr;
        // Should this make the model emit dataChanged, the handler in ConnectActions tests batch_
        // and finds it null, so it leaves the dying window alone.
        RefreshRows();
        TasksListFocusedNodeChanged(TasksList_->currentIndex());
    });
    RefreshRows();
    TasksList_->setFocus();
}

// Puts the percentage first, so that 42 gives "42% — " and then the title, and it stays readable
// where the task bar cuts the text short. The plain title returns when the batch window finishes.
void TMainForm::BatchProgress(int percent) {
    setWindowTitle(QStringLiteral("%1% \u2014 %2").arg(percent).arg(ApplicationTitle()));
}

TProcessingForm* TMainForm::Batch() const {
    return batch_;
}

bool TMainForm::FocusedBusy() const {
    return model_->IsBusy(TasksList_->currentIndex());
}

QString TMainForm::StatusText() const {
    return lblStatusbarText->text();
}

// Before the window shows, a note sits in waitingNote_ and the status bar has none, so the waiting
// one is reported first.
QString TMainForm::NoteText() const {
    return waitingNote_.isEmpty() ? statusBar()->currentMessage() : waitingNote_;
}

// Works once: a later call returns at once and the list stays with the first file.
void TMainForm::KeepTaskList(const QString& file) {
    if (keeper_)
        return;
    keeper_ = new TTaskListKeeper(*model_, GetTaskManager(), file, this);
    connect(keeper_, &TTaskListKeeper::WriteFailed, this,
            [this](const QString& words) { ShowNote(words); });
    const QString restored = keeper_->Restore();
    RefreshRows();
    ShowNote(restored);
}

// While the window is hidden, the note replaces the one already waiting, so just the last is shown
// later. On a visible window an empty note is ignored and leaves the current message standing.
void TMainForm::ShowNote(const QString& note) {
    // A note hides the status text only once both are on screen.
    if (!isVisible())
        waitingNote_ = note;
    else if (!note.isEmpty())
        statusBar()->showMessage(note, kNoteMs);
}

// Asks nothing, unlike closeEvent, so it can run when nobody can answer. Without a keeper only the
// window's place is written.
void TMainForm::SaveState() {
    // Said nowhere: the program is ending without a window to say it in.
    static_cast<void>(SaveWindowPlace(*this, kPlaceName));
    if (keeper_)
        static_cast<void>(keeper_->SaveNow());
}

std::unique_ptr<TStagedUpdate> TMainForm::TakeInstalledUpdate() {
    return updates_->TakeInstalledUpdate();
}

// A null task clears the settings frame but leaves the format bar on its last profile.
void TMainForm::ShowTaskInPanels(TVideoConvertTask* task) {
    if (task)
        // A profile outside the catalogue leaves the format bar as it was.
        static_cast<void>(FormatFrame_->SelectByProfileFile(task->GetProfile().FileName));
    SettingsFrame_->ShowTask(task);
}

void TMainForm::EnableSettingsFor(const QModelIndex& current) {
    // What a batch is converting is shown, not edited.
    SettingsFrame_->setEnabled(!model_->IsBusy(current));
}

// Moving between rows that share one edit target does not load the settings frame again. The
// enabled states are set in either case, because a task can become busy or free while it stays the
// focused one.
void TMainForm::TasksListFocusedNodeChanged(const QModelIndex& current) {
    TVideoConvertTask* target = current.isValid() ? model_->EditTargetOf(current) : nullptr;
    // The settings frame says what it shows: commands may have shown none in between.
    if (target != SettingsFrame_->Task())
        ShowTaskInPanels(target);
    EnableSettingsFor(current);
    UpdateActionStates();
}

void TMainForm::OnProfileChosen(QObject* /*sender*/, const QString& profilePath) {
    // The frame lets go of its task while the profiles are replaced and is given the focused one
    // again afterwards, so it shows the new profile and not the values it held before.
    SettingsFrame_->ShowTask(nullptr);
    const QModelIndex current = TasksList_->currentIndex();
    if (current.isValid()) {
        TProfile profile;
        // What was read, as the settings frame shows it.
        static_cast<void>(profile.LoadFromFile(profilePath));
        // The profile goes to the owning task of every selected row, not just the focused one;
        // tasks being converted keep the profile they started with.
        for (const QModelIndex& row : TasksList_->selectionModel()->selectedRows())
            if (TConvertTaskBase* task = model_->OwningTaskOf(row); task && !task->Busy())
                task->ApplyProfile(profile);
        SettingsFrame_->ShowTask(model_->OwningTaskOf(current));
    } else {
        // With no focused row nothing is applied to a task; the frame shows the profile from its
        // file.
        SettingsFrame_->ShowProfileFile(profilePath);
    }
    RefreshRows();
}

// The usual last step after tasks change. It does not touch the settings frame, so a caller that
// may have changed the focused task or its busy state also calls TasksListFocusedNodeChanged.
void TMainForm::RefreshRows() {
    model_->RefreshRows();
    TasksList_->UpdateLook();
    UpdateActionStates();
}

// Works everything out from the model and the current row and keeps no state of its own, so it can
// be called at any time and as often as needed. Convert Now depends on the checked tasks and not
// on the focus.
void TMainForm::UpdateActionStates() {
    const TMainActions& a = *actions_;
    const bool rows = model_->rowCount() > 0;
    a.actRemove->setEnabled(rows);
    a.actClearAll->setEnabled(rows);
    a.actSelectAll->setEnabled(rows);
    // The move and edit commands are judged by the top row, except for an item of a merged task,
    // which is judged by itself. With a segment focused under the second task, Move Up is enabled
    // if the second task can move up.
    QModelIndex reference = TasksList_->currentIndex();
    if (reference.isValid() && model_->KindOf(reference) != TRowKind::MergedItem)
        reference = model_->TopRowOf(reference);
    const bool focused = rows && reference.isValid();
    const bool editable = focused && !model_->IsBusy(reference);
    a.actEdit->setEnabled(editable);
    a.actEditMetadata->setEnabled(editable);
    a.actMoveUp->setEnabled(focused && model_->CanMoveUp(reference));
    a.actMoveDown->setEnabled(focused && model_->CanMoveDown(reference));
    menus_.mnuTaskDecodingMode->setEnabled(editable);
    menus_.mnuSelectStreams->setEnabled(editable);
    lblStatusbarText->setText(model_->StatusText());
    a.actConvertNow->setEnabled(model_->CheckedCount() > 0);
}

void TMainForm::TasksListDblClick(const QModelIndex& index) {
    if (index.isValid() && index.column() == static_cast<int>(TTaskColumn::DestFile))
        EditMetadata();
}

void TMainForm::EditMetadata() {
    const QModelIndex current = TasksList_->currentIndex();
    TConvertTaskBase* task = current.isValid() ? model_->OwningTaskOf(current) : nullptr;
    // A double click gets here without going through the action, so a disabled action is not
    // enough to keep a busy task from being edited.
    if (!task || task->Busy())
        return;
    if (EditTaskMetadata(this, *task)) {
        SettingsFrame_->RefreshTitle();
        RefreshRows();
    }
    TasksList_->setCurrentIndex(current.siblingAtColumn(0));
}

void TMainForm::Edit() {
    const QModelIndex current = TasksList_->currentIndex();
    if (!current.isValid() || model_->IsBusy(current))
        return;
    // The row may go with the rows made again; its task stays.
    const TRowKind kind = model_->KindOf(current);
    TConvertTaskBase* task = model_->OwningTaskOf(current);
    if (OpenEditWindow(this, *model_, current, *SettingsFrame_)) {
        // Just these two kinds have their child rows made again; for other rows, such as an item
        // of a merged task, showing the rows anew is enough.
        if (kind == TRowKind::Task || kind == TRowKind::Segment)
            model_->RebuildChildRows(task);
        RefreshRows();
    }
}

void TMainForm::TaskListPopupMenuPopup() {
    const QModelIndex current = TasksList_->currentIndex();
    const TVideoConvertTask* task = current.isValid() ? model_->EditTargetOf(current) : nullptr;
    const bool builtIn = task && task->VideoInfo.decoderKind == TDecoderKind::BuiltIn;
    // With no task to edit, both items are unchecked. Any decoder other than the built-in one
    // counts as DirectShow.
    menus_.mnuTaskBuiltinDecoder->setChecked(builtIn);
    menus_.mnuTaskDirectShowDecoder->setChecked(task && !builtIn);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, after being hidden for example,
    // but the first-time work must run once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    FormatFrame_->Setup();
    UpdateActionStates();
    NameControls(this);
    // The zero timer waits until control is back in the event loop, after this show event, when
    // ShowNote finds the window visible. The exchange empties waitingNote_, so NoteText then reads
    // the status bar.
    if (!waitingNote_.isEmpty())
        QTimer::singleShot(0, this, [this] { ShowNote(std::exchange(waitingNote_, {})); });
    if (!filesToAdd_.isEmpty()) {
        // Once the window is on screen, so the analysis window has something to sit on.
        QTimer::singleShot(0, this,
                           [this] { commands_->AddPaths(std::exchange(filesToAdd_, {})); });
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The batch comes first, so that its tasks have ended before the unfinished ones are counted.
    // Declining to stop it skips the second question. Cancelling the second question keeps the
    // window open, but a batch stopped by then stays stopped.
    if ((batch_ && !StopBatchBeforeClosing()) || !KeepTasksBeforeClosing()) {
        event->ignore();
        return;
    }
    SettingsFrame_->StopPreview();
    // The settings file says where to open next time; a file that cannot be written is said
    // when the settings are saved at the end.
    static_cast<void>(SaveWindowPlace(*this, kPlaceName));
    QMainWindow::closeEvent(event);
}

// Only Cancel keeps the window open. A list that cannot be written is reported, and closing still
// goes ahead.
bool TMainForm::KeepTasksBeforeClosing() {
    if (!keeper_)
        return true;
    const int unfinished = keeper_->Unfinished();
    TResult kept = TResult::Success();
    if (unfinished == 0) {
        kept = keeper_->SaveNow();
    } else {
        // The count decides the wording: 1 gives "1 checked task is" with "it", and 3 gives "3
        // checked tasks are" with "them".
        const QString tasks = unfinished == 1
                                  ? QStringLiteral("1 checked task is")
                                  : QStringLiteral("%1 checked tasks are").arg(unfinished);
        const int answer = ShowMessageBox(
            QStringLiteral("%1 not converted yet. Keep %2 in the list for next time?")
                .arg(tasks, unfinished == 1 ? QStringLiteral("it") : QStringLiteral("them")),
            ProductInfo().ApplicationName, mb::YesNoCancel | mb::IconQuestion);
        if (answer == mb::IdCancel)
            return false;
        // No drops the unfinished tasks from the kept list, Yes writes the list as it stands; the
        // result of either is checked below.
        kept = answer == mb::IdNo ? keeper_->ForgetUnfinished() : keeper_->SaveNow();
    }
    if (!kept)
        ShowMessageBox(QStringLiteral("The task list could not be kept in \"%1\": %2.")
                           .arg(keeper_->File(), kept.Failure().Why),
                       ProductInfo().ApplicationName, mb::IconWarning);
    return true;
}

bool TMainForm::StopBatchBeforeClosing() {
    const int answer =
        ShowMessageBox(QStringLiteral("Tasks are being converted. Stop converting and close %1?")
                           .arg(ProductInfo().ApplicationName),
                       ProductInfo().ApplicationName, mb::YesNo | mb::IconQuestion);
    // The batch may end by itself while the question is open, which clears batch_. Closing then
    // goes ahead whatever the answer was; a No with the batch still there returns false.
    if (answer != mb::IdYes || !batch_)
        return !batch_;
    // Nothing unfinished is kept: every running task ends stopped before the window goes.
    QEventLoop wait;
    // Connected before the stop is asked for, so the end of the window cannot be missed. If it is
    // gone by the time StopBeforeClosing returns, the wait is skipped, because a quit that came
    // before exec would not end the loop.
    connect(batch_, &QObject::destroyed, &wait, &QEventLoop::quit);
    batch_->StopBeforeClosing();
    if (batch_)
        wait.exec();
    return true;
}

}  // namespace reelcast
