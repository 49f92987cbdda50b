/*
 * Switches the settings panel between a task's profile and one the frame owns, and reports edits
 * that reach the task. ShowProfile makes each switch: it commits the grid into the leaving
 * profile, swaps the pointers and rebuilds the grid, whose rows point into the profile. That order
 * matters, since a profile must outlive the rows built on it. Profile_ is the one on show in both
 * cases, while ownedProfile_ is filled only when the frame owns it.
 */
#include "ui/settingsframe/SettingsFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include "backends/RealEncoderDllWarper.h"
#include "backends/WM9EncoderDllWarper.h"
#include "core/Desktop.h"
#include "engine/ConvertTask.h"
#include "engine/Playback.h"
#include "profiles/Profile.h"
#include "ui/base/BaseForm.h"
#include "ui/base/ControlNames.h"
#include "ui/dialogs/MetaDataForm.h"
#include "ui/preview/OutputPreviewHelper.h"
#include "ui/settingsframe/SettingsGrid.h"

namespace reelcast {

namespace {

enum TPage { SimplePageIndex = 0, AdvancePageIndex = 1 };

// The busy cursor and no drawing while the frame rebuilds itself.
class TRebuilding {
  public:
    explicit TRebuilding(QWidget* widget) : widget_(widget) {
        GetDesktop().SetBusyCursor(CursorKind::Hourglass);
        widget_->setUpdatesEnabled(false);
    }
    // Undoes both settings when the scope ends, however it is left.
    ~TRebuilding() {
        widget_->setUpdatesEnabled(true);
        GetDesktop().RestoreCursor();
    }
    TRebuilding(const TRebuilding&) = delete;
    TRebuilding& operator=(const TRebuilding&) = delete;

  private:
    QWidget* widget_;
};

}  // namespace

// The controls must exist before the mode handlers and ShowTask use them. The simple mode is run
// last, so the frame starts on that page with the preview panel shown.
TSettingsFrame::TSettingsFrame(QWidget* parent)
    : QWidget(parent),
      WMVEncoder(std::make_unique<WM9EncoderDllWarper>()),
      RealEncoder(std::make_unique<RealEncoderDllWarper>()) {
    ApplySkin(this, SkinOf(TSkinKind::Main));
    CreateControls();
    rbCustomModeClick();
    rbSimpleModeClick();
    ShowTask(nullptr);
}

// Members are destroyed before QWidget deletes its children, so without the empty Build the grid
// would outlast ownedProfile_.
TSettingsFrame::~TSettingsFrame() {
    StopPreview();
    CustomSettingsGrid->Build(nullptr);  // no row points into a profile that goes now
}

void TSettingsFrame::showEvent(QShowEvent* event) {
    if (!named_) {
        NameControls(this);
        named_ = true;
    }
    QWidget::showEvent(event);
}

void TSettingsFrame::BuildGrid(TProfile* profile) {
    CustomSettingsGrid->Build(profile);
}

void TSettingsFrame::CommitGrid() {
    CustomSettingsGrid->Commit();
}

void TSettingsFrame::CommitEdit() {
    if (CustomSettingsGrid->Commit())
        TellProfileEdited();
}

void TSettingsFrame::TellProfileEdited() {
    // Task_ can still be set while the frame shows its own profile, as after ShowProfileFile; such
    // edits do not touch the task.
    if (Task_ && !OwnsProfile_)
        emit TaskEdited();
}

void TSettingsFrame::ShowProfile(std::unique_ptr<TProfile> owned, TProfile* profile) {
    CommitGrid();
    // The profile leaving is destroyed only after no row points into it.
    std::unique_ptr<TProfile> leaving = std::move(ownedProfile_);
    // For a task's profile owned is null and profile belongs to the task; otherwise profile must
    // point to what owned holds.
    ownedProfile_ = std::move(owned);
    Profile_ = profile;
    OwnsProfile_ = ownedProfile_ != nullptr;
    {
        TRebuilding rebuilding(this);
        BuildGrid(Profile_);
        LayOutSimplePage();
    }
    lblProfileName->setText(Profile_ ? Profile_->Name : QString());
    UpdateOwnProfileActions();
}

void TSettingsFrame::ShowTask(TConvertTaskBase* task) {
    StopPreview();
    if (task) {
        Task_ = task;
        ShowProfile(nullptr, &task->GetProfile());
        SyncAll();
        edtTitle->setText(task->Title);
        SetupPreviewForTask();
    } else {
        if (Profile_) {
            // Pending edits go in before the clone, so both the leaving task and the copy have
            // them. Afterwards the grid no longer points into the task's profile.
            CommitGrid();
            auto copy = Profile_->Clone();
            TProfile* shown = copy.get();
            ShowProfile(std::move(copy), shown);
        }
        Task_ = nullptr;
        const QSignalBlocker block(edtTitle);
        edtTitle->clear();
    }
    edtTitle->setEnabled(Task_ != nullptr);
    btnTitleMetadata->setEnabled(Task_ != nullptr);
    RefreshTargetSize();
    UpdatePreviewControls();
}

int TSettingsFrame::Volume() const {
    return tbVolume->value();
}

void TSettingsFrame::RefreshTitle() {
    if (Task_)
        edtTitle->setText(Task_->Title);
}

void TSettingsFrame::ShowProfileFile(const QString& path) {
    auto profile = std::make_unique<TProfile>();
    // A file that does not load shows what was read.
    static_cast<void>(profile->LoadFromFile(path));
    // Taken before the move, which leaves the unique pointer null.
    TProfile* shown = profile.get();
    ShowProfile(std::move(profile), shown);
    SyncAll();
}

TProfile* TSettingsFrame::CurrentProfile() {
    // Commits without emitting TaskEdited, unlike CommitEdit.
    CommitGrid();
    return Profile_;
}

bool TSettingsFrame::CustomMode() const {
    return SettingsPageControl->currentIndex() == AdvancePageIndex;
}

void TSettingsFrame::rbSimpleModeClick() {
    SettingsPageControl->setCurrentIndex(SimplePageIndex);
    PreviewPanel->show();
    // Blocked so that checking the button in code sends no signal back into the mode switch.
    const QSignalBlocker block(rbSimpleMode);
    rbSimpleMode->setChecked(true);
}

void TSettingsFrame::rbCustomModeClick() {
    SettingsPageControl->setCurrentIndex(AdvancePageIndex);
    PreviewPanel->hide();
    {
        const QSignalBlocker block(rbCustomMode);
        rbCustomMode->setChecked(true);
    }
    StopPreview();
}

void TSettingsFrame::edtTitleChange() {
    // Text set from the task's own title compares equal and ends here, so refreshing the field is
    // not reported as an edit.
    if (!Task_ || Task_->Title == edtTitle->text())
        return;
    Task_->Title = edtTitle->text();
    emit TaskEdited();
}

void TSettingsFrame::edtTitleButtonClick() {
    if (!Task_ || !EditTaskMetadata(this, *Task_))
        return;
    edtTitle->setText(Task_->Title);
    emit TaskEdited();  // the output file's name, too
}

}  // namespace reelcast
