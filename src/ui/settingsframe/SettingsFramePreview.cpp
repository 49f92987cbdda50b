// The preview area above the simple page: the task's source as the output will look, played by
// the task's controller, with its position, sound and snapshots.
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/Desktop.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/PictureImages.h"
#include "engine/Playback.h"
#include "profiles/TimeUtils.h"
#include "ui/base/Messages.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OutputPreviewHelper.h"
#include "ui/resources/FixedPictures.h"
#include "ui/resources/ResourceForm.h"
#include "ui/settingsframe/PreviewIcons.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/settingsframe/SnapshotName.h"

namespace reelcast {

namespace {

// Builds the preview area and drives its playback. StartOrPausePreview makes a TPlayback and a
// TOutputPreviewHelper for each fresh start, and the playback's signals carry the decoded pictures
// to the helper, which was given PreviewImage to show them in. PreviewTimer polls the playback
// every 200 ms, moves the slider and the time text, and calls StopPreview once the playback has
// stopped. UpdatePreviewControls derives the buttons and the idle picture from the playback's
// state. Code that moves TrackBar later blocks its signals, because TrackBarChange takes a change
// of value as a wish to seek.
constexpr int kPreviewPanelHeight = 283;
constexpr int kPreviewTimerMs = 200;

// Without a resource form the icon is empty, and the button is left with its tool tip and
// accessible name.
QIcon PreviewIcon(TPreviewButtonImage image) {
    const TResourceForm* resources = ResourceForm();
    return resources ? resources->PreviewButtonImageList.Icon(static_cast<int>(image)) : QIcon();
}

QToolButton* PreviewButton(QWidget* parent, const char* name, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(14, 15));
    return button;
}

// Hundredths of a second, truncated, as the slider counts.
int Hundredths(double seconds) {
    // 12.345 seconds become 1234. NaN, infinity, zero and negative values give 0. Large values are
    // capped at the largest int before the cast, because casting a double outside the range of int
    // is undefined.
    const double v = seconds * 100;
    return std::isfinite(v) && v > 0 ? static_cast<int>(std::min(v, 2147483647.0)) : 0;
}

QString TimeLine(double position, double duration) {
    return SecondsToText(position) + QStringLiteral(" / ") + SecondsToText(duration);
}

}  // namespace

// Values are set before the signals are connected, so no slot runs while the panel is half made.
// PreviewTimer is created near the end, and StopPreview and UpdatePreviewControls return at once
// while it is null. The play button gets no icon here; UpdatePreviewControls sets it.
QWidget* TSettingsFrame::CreatePreviewPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PreviewPanel"));
    panel->setFixedHeight(kPreviewPanelHeight);

    PreviewImagePanel = new QWidget(panel);
    PreviewImagePanel->setObjectName(QStringLiteral("PreviewImagePanel"));
    // The selector by name keeps the black background from spreading to the child widgets.
    PreviewImagePanel->setStyleSheet(QStringLiteral("#PreviewImagePanel { background: black; }"));
    PreviewImagePanel->setAttribute(Qt::WA_StyledBackground);
    PreviewImage = new TImageView(PreviewImagePanel);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->SetBackground(Qt::black);
    auto* imageLayout = new QVBoxLayout(PreviewImagePanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(PreviewImage);

    auto* trackPanel = new QWidget(panel);
    trackPanel->setObjectName(QStringLiteral("PreviewTrackbarPanel"));
    lblTime = new QLabel(trackPanel);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TrackBar = new QSlider(Qt::Horizontal, trackPanel);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setAccessibleName(QStringLiteral("Position"));
    TrackBar->setRange(0, 100);
    auto* trackLayout = new QVBoxLayout(trackPanel);
    trackLayout->setContentsMargins(8, 2, 8, 0);
    trackLayout->setSpacing(0);
    trackLayout->addWidget(lblTime);
    trackLayout->addWidget(TrackBar);

    auto* buttonPanel = new QWidget(panel);
    buttonPanel->setObjectName(QStringLiteral("PreviewButtonPanel"));
    btnPlay = PreviewButton(buttonPanel, "btnPlay", QStringLiteral("Play"));
    btnStop = PreviewButton(buttonPanel, "btnStop", QStringLiteral("Stop"));
    btnStop->setIcon(PreviewIcon(TPreviewButtonImage::Stop));
    btnMute = PreviewButton(buttonPanel, "btnMute", QStringLiteral("Mute"));
    tbVolume = new QSlider(Qt::Horizontal, buttonPanel);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    tbVolume->setToolTip(QStringLiteral("Volume"));
    tbVolume->setAccessibleName(QStringLiteral("Volume"));
    tbVolume->setRange(0, 100);
    tbVolume->setValue(100);
    tbVolume->setMaximumWidth(90);
    btnSnapshot = PreviewButton(buttonPanel, "btnSnapshot", QStringLiteral("Snapshot"));
    btnSnapshot->setIcon(PreviewIcon(TPreviewButtonImage::Snapshot));
    btnPopSnapshotMenu =
        PreviewButton(buttonPanel, "btnPopSnapshotMenu", QStringLiteral("Snapshot Options"));
    btnPopSnapshotMenu->setArrowType(Qt::DownArrow);
    btnPopSnapshotMenu->setPopupMode(QToolButton::InstantPopup);
    SnapshotPopupMenu = new QMenu(btnPopSnapshotMenu);
    SnapshotPopupMenu->setObjectName(QStringLiteral("SnapshotPopupMenu"));
    SnapshotPopupMenu->addAction(QStringLiteral("Open Snapshot Folder"), this,
                                 &TSettingsFrame::OpenSnapshotFolderClick);
    SnapshotPopupMenu->addAction(QStringLiteral("Change Snapshot Folder"), this,
                                 &TSettingsFrame::ChangeSnapshotFolderClick);
    SnapshotPopupMenu->addSeparator();
    // An action group is exclusive by default, so one format is checked at a time and
    // btnSnapshotClick need only ask actSaveJpeg.
    auto* formats = new QActionGroup(SnapshotPopupMenu);
    actSaveJpeg = SnapshotPopupMenu->addAction(QStringLiteral("Save as JPEG Image File(*.jpg)"));
    actSaveBmp = SnapshotPopupMenu->addAction(QStringLiteral("Save as Bitmap File(*.bmp)"));
    for (QAction* action : {actSaveJpeg, actSaveBmp}) {
        action->setCheckable(true);
        formats->addAction(action);
    }
    actSaveJpeg->setChecked(true);
    btnPopSnapshotMenu->setMenu(SnapshotPopupMenu);
    // Needs btnMute and tbVolume, and gives the mute button the icon it was created without.
    SetMuteLook();

    auto* buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(6, 0, 6, 2);
    buttons->setSpacing(2);
    buttons->addWidget(btnPlay);
    buttons->addWidget(btnStop);
    buttons->addStretch(1);
    buttons->addWidget(btnMute);
    buttons->addWidget(tbVolume);
    buttons->addSpacing(8);
    buttons->addWidget(btnSnapshot);
    buttons->addWidget(btnPopSnapshotMenu);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(PreviewImagePanel, 1);
    layout->addWidget(trackPanel);
    layout->addWidget(buttonPanel);

    PreviewTimer = new QTimer(this);
    PreviewTimer->setInterval(kPreviewTimerMs);
    connect(PreviewTimer, &QTimer::timeout, this, &TSettingsFrame::PreviewTimerTimer);
    connect(btnPlay, &QToolButton::clicked, this, &TSettingsFrame::StartOrPausePreview);
    connect(btnStop, &QToolButton::clicked, this, &TSettingsFrame::StopPreview);
    connect(btnMute, &QToolButton::clicked, this, &TSettingsFrame::btnMuteClick);
    connect(btnSnapshot, &QToolButton::clicked, this, &TSettingsFrame::btnSnapshotClick);
    connect(TrackBar, &QSlider::valueChanged, this, &TSettingsFrame::TrackBarChange);
    connect(tbVolume, &QSlider::valueChanged, this, &TSettingsFrame::tbVolumeChange);

    LoadIdlePicture();
    return panel;
}

void TSettingsFrame::LoadIdlePicture() {
    const TResourceForm* resources = ResourceForm();
    if (!resources)
        return;
    const QImage picture =
        ReadPictureFile(resources->SkinFolder() + QStringLiteral("Images/PreviewBG.png"));
    // A file that cannot be read leaves PreviewBGImage as it was, so a good picture is not
    // replaced by a null one.
    if (!picture.isNull())
        PreviewBGImage = picture;
}

// The idle picture is only paired with Stretch: it is removed before the scale turns to FitInside,
// and put back after the scale is Stretch again. While playing, the pictures come from the helper.
void TSettingsFrame::ShowPicture(bool playing) {
    if (playing) {
        PreviewImage->SetPicture(QImage());
        PreviewImage->SetScale(TImageScale::FitInside);
    } else {
        PreviewImage->SetScale(TImageScale::Stretch);
        PreviewImage->SetPicture(PreviewBGImage);
    }
}

bool TSettingsFrame::Playing() const {
    return playing_;
}

// One button covers three cases. A playing preview is paused; a missing or stopped playback leads
// to a fresh start; a paused one goes on through Play. The first case is decided by playing_, the
// others by the playback's own state.
void TSettingsFrame::StartOrPausePreview() {
    auto* source = dynamic_cast<TVideoConvertTask*>(Task_);
    if (!source)
        return;
    if (playing_) {
        // The timer keeps running through a pause, so resuming does not have to start it.
        playback_->Pause();
        playing_ = false;
        UpdatePreviewControls();
        return;
    }
    if (!playback_ || playback_->Stopped()) {
        // Made afresh for each start: the task's decoder and streams as they are now.
        preview_ = std::make_unique<TOutputPreviewHelper>(PreviewImage);
        preview_->SetCrop(Task_->Crop);
        preview_->SetZoomMode(Task_->ZoomMode);
        std::int32_t width = 0, height = 0;
        if (Task_->GetProfile().GetFrameSize(width, height))
            preview_->SetOutputSize(width, height);  // as the output will be framed
        playback_ = std::make_unique<TPlayback>(*source);
        TOutputPreviewHelper* helper = preview_.get();
        TPlayback* playback = playback_.get();
        // These connections are made before Play, so that Began is not missed. The lambdas hold
        // bare pointers to the helper and the playback, so the helper has to outlive the
        // connections, which end with the playback.
        connect(playback, &TPlayback::Began, this, [helper, playback](int w, int h, int format) {
            helper->SourceAspect = playback->SourceAspect();
            helper->Begin(w, h, format);
        });
        connect(playback, &TPlayback::PictureDecoded, this,
                [helper](const TSharedPicture& picture) { helper->Show(picture); });
        connect(playback, &TPlayback::Ended, this, [helper] { helper->End(); });
        if (!playback_->Play()) {
            // Drops the playback that failed, so the next click makes a new one.
            StopPreview();
            ShowInformation(QStringLiteral("Can not preview this video!"));
            return;
        }
        playback_->SetVolume(muted_ ? 0 : tbVolume->value());
        ShowPicture(true);
        PreviewTimer->start();
    } else if (!playback_->Play()) {
        StopPreview();
        ShowInformation(QStringLiteral("Can not preview this video!"));
        return;
    }
    playing_ = true;
    UpdatePreviewControls();
}

void TSettingsFrame::StopPreview() {
    if (!PreviewTimer)
        return;  // the frame is still being made
    // The playback is the preview's own: a conversion of the task is never touched.
    playback_.reset();
    // The helper goes after the playback, whose connections still point to it until the playback
    // is destroyed.
    preview_.reset();
    // Without a task, UpdatePreviewControls sets the slider and the time back itself.
    if (Task_) {
        {
            const QSignalBlocker block(TrackBar);
            TrackBar->setValue(0);
        }
        PreviewTimer->stop();
        playing_ = false;
        lblTime->setText(TimeLine(0, Task_->SourceDuration()));
    }
    UpdatePreviewControls();
}

void TSettingsFrame::UpdatePreviewControls() {
    if (!PreviewTimer)
        return;
    if (Task_) {
        btnPlay->setEnabled(dynamic_cast<TVideoConvertTask*>(Task_) != nullptr);
        // A paused playback counts as running: stop, snapshot and slider stay enabled and the last
        // picture remains, while the play button shows Play again. Only when neither holds does
        // the idle picture come back.
        const bool previewing = playback_ && playback_->Playing();
        const bool paused = !previewing && playback_ && playback_->Paused();
        const bool running = previewing || paused;
        btnStop->setEnabled(running);
        btnSnapshot->setEnabled(running);
        TrackBar->setEnabled(running);
        btnPlay->setIcon(
            PreviewIcon(previewing ? TPreviewButtonImage::Pause : TPreviewButtonImage::Play));
        if (!running)
            ShowPicture(false);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{TrackBar, btnPlay, btnStop, btnSnapshot})
        w->setEnabled(false);
    btnPlay->setIcon(PreviewIcon(TPreviewButtonImage::Play));
    ShowPicture(false);
    const QSignalBlocker block(TrackBar);
    TrackBar->setValue(0);
    lblTime->setText(TimeLine(0, 0));
}

void TSettingsFrame::SetupPreviewForTask() {
    const double duration = Task_ ? Task_->SourceDuration() : 0;
    const QSignalBlocker block(TrackBar);
    // The maximum is the duration in hundredths, so 90.5 seconds give 9050 and no task gives 0.
    // Lowering it can push the value down and send valueChanged, which is why the blocker stands
    // before it.
    TrackBar->setMaximum(Hundredths(duration));
    TrackBar->setValue(0);
    lblTime->setText(TimeLine(0, duration));
}

void TSettingsFrame::PreviewTimerTimer() {
    if (!Task_ || !playback_)
        return;
    const double position = playback_->Position();
    {
        const QSignalBlocker block(TrackBar);
        // Unblocked, this would make TrackBarChange seek the running playback to its own position,
        // cut to hundredths, at each tick.
        TrackBar->setValue(Hundredths(position));
    }
    lblTime->setText(TimeLine(position, Task_->SourceDuration()));
    // Comes after the last use of the playback, since StopPreview destroys it.
    if (playback_->Stopped())
        StopPreview();  // the source ended
    else
        UpdatePreviewControls();
}

// Turns the slider's value into seconds, 1234 into 12.34, and seeks there. During a pause it does
// nothing, and the next tick sets the slider back to the playback's position.
void TSettingsFrame::TrackBarChange() {
    if (!Task_ || (playback_ && playback_->Paused()))
        return;  // paused: the picture stays where it is
    // The timer rests during the seek and starts again only if it was running, so a change without
    // a preview does not set it going.
    const bool running = PreviewTimer->isActive();
    PreviewTimer->stop();
    const double position = TrackBar->value() * 0.01;
    if (playback_)
        playback_->SetPosition(position);
    if (running)
        PreviewTimer->start();
    lblTime->setText(TimeLine(position, Task_->SourceDuration()));
}

// The playback hears about the sound only while it plays: a stopped one is made afresh, with the
// volume of the moment, at the next start.
void TSettingsFrame::ApplyVolume() {
    if (playback_ && (playback_->Playing() || playback_->Paused()))
        playback_->SetVolume(muted_ ? 0 : tbVolume->value());
}

void TSettingsFrame::tbVolumeChange() {
    ApplyVolume();
}

void TSettingsFrame::btnMuteClick() {
    // Flipped first, since both calls below read it.
    muted_ = !muted_;
    SetMuteLook();
    ApplyVolume();
}

void TSettingsFrame::SetMuteLook() {
    const QString hint = muted_ ? QStringLiteral("Open Sound") : QStringLiteral("Mute");
    btnMute->setToolTip(hint);
    btnMute->setAccessibleName(hint);
    btnMute->setProperty("skin", muted_ ? "Muted" : "NotMuted");
    btnMute->setIcon(SpeakerIcon(muted_, palette().color(QPalette::WindowText)));
    // The slider is only disabled and keeps its value, so ApplyVolume finds the old volume when
    // the muting ends.
    tbVolume->setEnabled(!muted_);
}

void TSettingsFrame::btnSnapshotClick() {
    if (!Task_)
        return;
    const TSnapshotFormat format =
        actSaveJpeg->isChecked() ? TSnapshotFormat::Jpeg : TSnapshotFormat::Bitmap;
    // SnapshotPath is given the slider's value, which is the position in hundredths as of the last
    // tick or seek. The folder is read from the settings anew for each snapshot.
    const QString path =
        SnapshotPath(GetSettings().SnapshotFolder, Task_->OutputFile, TrackBar->value(), format);
    const TResult saved = SaveSnapshot(playback_ ? playback_->Latest() : nullptr, path);
    if (!saved)
        ShowInformation(QStringLiteral("The snapshot could not be saved: %1.")
                            .arg(OutcomeText({}, saved.Failure())));
}

void TSettingsFrame::OpenSnapshotFolderClick() {
    const QString folder = GetSettings().SnapshotFolder;
    // Before the first snapshot the folder may not be there yet.
    if (const TResult made = MakeFolder(folder); !made) {
        ShowInformation(
            QStringLiteral("Cannot create the folder %1: %2.").arg(folder, made.Failure().Why));
        return;
    }
    OpenThroughDesktop(folder);
}

void TSettingsFrame::ChangeSnapshotFolderClick() {
    QString folder =
        GetDesktop().ChooseFolder(QStringLiteral("Select Directory"), GetSettings().SnapshotFolder);
    // An empty path means nothing was chosen. It has to be caught before the slash is added, after
    // which it might no longer be empty.
    if (folder.isEmpty())
        return;
    folder = WithTrailingSlash(folder);
    // A folder that cannot be made would fail every snapshot: the one in use stays.
    if (const TResult made = MakeFolder(folder); !made) {
        ShowInformation(
            QStringLiteral("Cannot create the folder %1: %2.").arg(folder, made.Failure().Why));
        return;
    }
    // Stored only once MakeFolder has succeeded. The next snapshot and OpenSnapshotFolderClick
    // read it from here.
    GetSettings().SnapshotFolder = folder;
}

}  // namespace reelcast
