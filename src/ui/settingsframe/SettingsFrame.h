#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace reelcast {

class TConvertTaskBase;
class TImageView;
class TOutputPreviewHelper;
class TPlayback;
class TProfile;
class TQualityButton;
class TClickLabel;
class TSettingsGrid;
class WM9EncoderDllWarper;
class RealEncoderDllWarper;

// The controls of one quality row: its caption, "Low", the down button, five steps (tags 0 to 4),
// the up button and "High".
struct TQualityRow {
    QLabel* Caption = nullptr;
    TClickLabel* Low = nullptr;
    TQualityButton* Down = nullptr;
    std::array<TQualityButton*, 5> Steps{};
    QButtonGroup* Group = nullptr;
    TQualityButton* Up = nullptr;
    TClickLabel* High = nullptr;

    // The pressed step, -1 when none is.
    int Pressed() const;
    std::vector<QWidget*> Controls() const;
};

// The right-hand panel of the main window: the output profile of the focused task (edited in
// place) or, with no task focused, a profile of its own that new tasks copy. A simple page of
// title, quality steps, frame size and channels, and a custom page with every parameter in a
// grid; the simple controls work through the grid's rows, and the grid's rows update them.
//
// Whoever owns a task shown here calls ShowTask(nullptr) (or shows another task) before
// destroying it: switching writes the edits into the task that is leaving.
class TSettingsFrame : public QWidget {
    Q_OBJECT
  public:
    explicit TSettingsFrame(QWidget* parent = nullptr);
    ~TSettingsFrame() override;

    // Shows a task's own profile, or (null) keeps an independent copy of the profile on show.
    void ShowTask(TConvertTaskBase* task);
    // Loads a profile file into a profile of the frame's own and shows it; a file that does not
    // load shows whatever was read.
    void ShowProfileFile(const QString& path);
    // Shows the title of the task on show again, after it was changed elsewhere.
    void RefreshTitle();
    // The profile on show with every row written into it; null before the first one.
    TProfile* CurrentProfile();

    void BuildGrid(TProfile* profile);
    void CommitGrid();

    TProfile* Profile() const { return Profile_; }
    bool OwnsProfile() const { return OwnsProfile_; }
    TConvertTaskBase* Task() const { return Task_; }
    TSettingsGrid* Grid() const { return CustomSettingsGrid; }
    [[nodiscard]] bool CustomMode() const;

    // The mode switch, as its radio buttons do it.
    void rbSimpleModeClick();
    void rbCustomModeClick();

    // Preview operations; the preview stops on every switch of task or mode.
    void StartOrPausePreview();
    void StopPreview();
    void UpdatePreviewControls();
    // The preview's volume slider, for windows that play the task too.
    int Volume() const;
    // Whether the preview plays (not paused, not stopped).
    [[nodiscard]] bool Playing() const;
    // The task's source playing in the preview; null while stopped.
    TPlayback* Playback() const { return playback_.get(); }

    // Profiles of one's own (through the desktop's dialogs): the profile on show kept as one
    // under a name and a description asked for, which it then is; profile files read in after
    // the profile rules; the profile on show written anywhere; the own profile on show deleted.
    // Each that changes the catalogue's "My Profiles" reads it again and tells
    // OwnProfilesChanged.
    void SaveAsMyProfile();
    void ImportProfile();
    void ExportProfile();
    void DeleteMyProfile();
    void UpdateOwnProfileActions();
    QPushButton* SaveMyProfileButton() const { return btnSaveMyProfile; }
    QMenu* MyProfilesMenuOf() const { return MyProfilesMenu; }

  signals:
    // The task on show was changed here: a value of its profile (on the simple page or in the
    // grid, at each step or keystroke), its title or its metadata. Emitted once the change is in
    // the task, and only for a change; never for the frame's own profile, nor for showing or
    // switching tasks. It comes from inside the edit, while an editor may still be busy: a
    // receiver reads the task, and shows no other task or profile here.
    void TaskEdited();
    // The catalogue's own profiles were read again; chosen is the file saved or imported last,
    // empty after a delete.
    void OwnProfilesChanged(const QString& chosen);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();
    void CreateOwnProfileButtons(QWidget* panel);
    QWidget* CreateSimplePage();
    QWidget* CreatePreviewPanel();
    void CreateQualityRow(QWidget* panel, TQualityRow& row, const QString& prefix,
                          const QString& caption);
    void ShiftPastCaptions();
    void ShowProfile(std::unique_ptr<TProfile> owned, TProfile* profile);
    void LayOutSimplePage();
    void SetQualityHints();
    QString VideoQualityHint(int step);
    QString AudioQualityHint(int step);
    void FillSimpleList(QComboBox* list, bool rowEnabled, const QString& key);
    void PlaceRows();

    // An edit of the simple page into the profile, told when it changed it.
    void CommitEdit();
    void TellProfileEdited();

    // Simple controls into the grid.
    void cbFrameSizeChange();
    void cbChannelsChange();
    void VideoQualityClick();
    void AudioQualityClick();
    void StepQuality(TQualityRow& row, int delta, bool video);
    // The grid into the simple controls.
    void SyncFromGrid(const QString& key);
    void SyncQuality(TQualityRow& row, const QString& key, bool enabled,
                     const std::array<QString, 5>& values);
    void SyncQualityNumber();
    void SyncFrameSize();
    void SyncChannels();
    void SyncAll();

    void SetupPreviewForTask();
    void LoadIdlePicture();
    // The picture of a playing preview (fitted, never enlarged) or the idle one (stretched).
    void ShowPicture(bool playing);
    void PreviewTimerTimer();
    void TrackBarChange();
    void tbVolumeChange();
    void ApplyVolume();
    void btnMuteClick();
    void SetMuteLook();
    void btnSnapshotClick();
    void OpenSnapshotFolderClick();
    void ChangeSnapshotFolderClick();

    void edtTitleChange();
    // The size the task's output must fit in ("Fit in"), and whether its profile can be fitted.
    QLayout* CreateTargetSizeRow(QWidget* page);
    void spinTargetSizeChange(double megabytes);
    void RefreshTargetSize();
    void edtTitleButtonClick();

    std::unique_ptr<WM9EncoderDllWarper> WMVEncoder;
    std::unique_ptr<RealEncoderDllWarper> RealEncoder;
    TProfile* Profile_ = nullptr;
    std::unique_ptr<TProfile> ownedProfile_;
    bool OwnsProfile_ = false;
    TConvertTaskBase* Task_ = nullptr;
    bool named_ = false;

    QRadioButton* rbSimpleMode = nullptr;
    QRadioButton* rbCustomMode = nullptr;
    QLabel* lblProfileName = nullptr;
    QPushButton* btnSaveMyProfile = nullptr;
    QPushButton* btnMyProfiles = nullptr;
    QMenu* MyProfilesMenu = nullptr;
    QAction* actImportProfile = nullptr;
    QAction* actExportProfile = nullptr;
    QAction* actDeleteProfile = nullptr;
    QWidget* PreviewPanel = nullptr;
    QStackedWidget* SettingsPageControl = nullptr;
    QWidget* SimplePage = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* edtTitle = nullptr;
    QToolButton* btnTitleMetadata = nullptr;
    QWidget* SimpleSettingsPanel = nullptr;
    TQualityRow VQ, AQ;
    QLabel* lblFrameSize = nullptr;
    QComboBox* cbFrameSize = nullptr;
    QLabel* lblChannels = nullptr;
    QComboBox* cbChannels = nullptr;
    QLabel* lblTargetSize = nullptr;
    QDoubleSpinBox* spinTargetSize = nullptr;
    TSettingsGrid* CustomSettingsGrid = nullptr;

    QWidget* PreviewImagePanel = nullptr;
    TImageView* PreviewImage = nullptr;
    QLabel* lblTime = nullptr;
    QSlider* TrackBar = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnMute = nullptr;
    QSlider* tbVolume = nullptr;
    QToolButton* btnSnapshot = nullptr;
    QToolButton* btnPopSnapshotMenu = nullptr;
    QMenu* SnapshotPopupMenu = nullptr;
    QAction* actSaveJpeg = nullptr;
    QAction* actSaveBmp = nullptr;
    QImage PreviewBGImage;
    QTimer* PreviewTimer = nullptr;
    bool playing_ = false;  // the play button's tag
    bool muted_ = false;    // the mute button's tag
    // The task's source playing in the preview, made for each start from stopped, with the
    // helper that draws its pictures as the output will frame them.
    std::unique_ptr<TPlayback> playback_;
    std::unique_ptr<TOutputPreviewHelper> preview_;
};

}  // namespace reelcast
