// The edit window's previews: loading a task, playback through the task's controller, and the
// crop and zoom that both previews show at once.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/PictureImages.h"
#include "engine/Playback.h"
#include "engine/SourceDecoder.h"
#include "engine/TaskLimits.h"
#include "ui/base/Messages.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/EditTimes.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OriginalPreviewHelper.h"
#include "ui/preview/OutputPreviewHelper.h"
#include "ui/settingsframe/PreviewIcons.h"

namespace reelcast {

namespace {

// Fills the edit window's controls from a task, plays the task's source and keeps crop and zoom
// the same in the spin boxes, the previews and the output title. Pictures flow from TPlayback's
// signals through Previews() to whichever preview helpers exist. A crop edit goes from the boxes
// to the original preview, which reports to CropChanged, and that passes it to the output preview
// and the title. Controls written from code are mostly wrapped in QSignalBlocker, so that they do
// not act like user input. Release ends it all, and released_ then turns the playback handlers
// into no-ops.
constexpr const char* kZoomItems[kZoomModeCount] = {"Letter Box", "Full", "Pan and Scan", "4:3",
                                                    "16:9"};

QString TimeLine(double position, double duration) {
    return TimeText(position) + QStringLiteral(" / ") + TimeText(duration);
}

}  // namespace

double TAdvanceForm::Duration() const {
    return task_ ? task_->SourceDuration() : 0;
}

// Keeps the pointer, not a copy, so the task must outlive its use here. The old rows go first,
// even for a null task, which leaves the other controls as they were. Playback is not started
// here.
void TAdvanceForm::Load(TConvertTaskBase* task) {
    MyCursor busy;
    FreeFrames();
    task_ = task;
    if (!task_)
        return;
    const double duration = Duration();
    {
        const QSignalBlocker block(TrackBar);
        TrackBar->setRange(0, Hundredths(duration));
        TrackBar->setValue(0);
    }
    lblTime->setText(TimeLine(0, duration));

    const auto* video = dynamic_cast<const TVideoConvertTask*>(task_);
    const SourceStreamInfo source = video ? StreamsOf(*video) : SourceStreamInfo{};
    // Negative sizes become 0, so the spin box ranges below never turn upside down. A task that is
    // not a video task gets a default SourceStreamInfo.
    sourceWidth_ = std::max(source.Width, 0);
    sourceHeight_ = std::max(source.Height, 0);
    sourceAspect_ = source.Look.Aspect;
    lblOriginalTitle->setText(
        QString::asprintf("Original Video (Actual Size: %d x %d)", sourceWidth_, sourceHeight_));

    // The ranges must be set before SetCropBoxes, because a spin box clips a new value to its
    // current range, which may still be that of the previous source. Narrowing the range can
    // itself change the value, hence the blocker.
    for (QSpinBox* box : {edtCropLeft, edtCropRight}) {
        const QSignalBlocker block(box);
        box->setRange(0, sourceWidth_);
    }
    for (QSpinBox* box : {edtCropTop, edtCropBottom}) {
        const QSignalBlocker block(box);
        box->setRange(0, sourceHeight_);
    }
    SetCropBoxes(task_->Crop);
    if (output_)
        output_->SetCrop(CropBoxes());

    {
        // Clearing and refilling a combo box moves its current index, which would signal a zoom
        // change in the middle of the refill.
        const QSignalBlocker zoom(cbZoom);
        cbZoom->clear();
        for (const char* item : kZoomItems)
            cbZoom->addItem(QString::fromLatin1(item));
        cbZoom->setCurrentIndex(
            std::clamp(static_cast<int>(task_->ZoomMode), 0, kZoomModeCount - 1));
    }
    cbDeinterlace->setCurrentIndex(
        std::clamp(static_cast<int>(task_->Deinterlace), 0, cbDeinterlace->count() - 1));
    const TSplitInfo& split = task_->SplitInfo;
    {
        const QSignalBlocker mode(cbSplitMode);
        cbSplitMode->setCurrentIndex(std::clamp(static_cast<int>(split.SplitMode), 0, 2));
    }
    // The mode was set with signals blocked, so the matching panel has to be chosen explicitly.
    ShowModePanel();
    SetPageHeights();
    chkWholeOne->setChecked(split.WholeOne);
    {
        const QSignalBlocker size(edtSplitSize);
        edtSplitSize->setValue(split.SplitSizeMB);
    }
    {
        const QSignalBlocker time(edtSplitTime);
        // A saved length giving more pieces than a task may have is raised to one that does not.
        const double fewest =
            std::isfinite(duration) && duration > 0 ? std::ceil(duration / kMostPieces) : 1.0;
        const double t = std::isfinite(split.SplitTime) ? split.SplitTime : 1;
        // The bounds make the cast to int well defined. The cast drops fractions but cannot fall
        // below fewest, which is whole: a saved 7.9 with fewest 7 gives 7.
        edtSplitTime->setValue(static_cast<int>(std::clamp(std::max(t, fewest), 1.0, 1e9)));
        // Read back from the box, whose own range may have changed the value.
        acceptedSplitTime_ = edtSplitTime->value();
    }
    if (split.SplitMode != TSplitMode::BySize) {
        // Every saved segment gets its row, however many: OK writes back what the rows hold.
        for (const auto& segment : split.Segments)
            AddFrame(segment->StartTime, segment->EndTime);
    }
    // Reads the crop boxes and the zoom box, so it has to come after both are filled.
    UpdateOutputTitle();
    UpdateSummary();
    UpdatePlayButton();
}

QSize TAdvanceForm::OutputSize() const {
    // An override wins over the profile; with neither, the size is 0 x 0.
    if (overrideSize_)
        return *overrideSize_;
    std::int32_t width = 0, height = 0;
    if (task_ && task_->Profile.GetFrameSize(width, height))
        return QSize(width, height);
    return QSize(0, 0);
}

void TAdvanceForm::UpdateOutputTitle() {
    TFrameGeometry g;
    g.SetSourceSize(sourceWidth_, sourceHeight_);
    g.SetSourceAspect(sourceAspect_);
    const QSize size = OutputSize();
    g.SetOutputSize(size.width(), size.height());
    g.SetCrop(CropBoxes());
    // No selection is index -1, which counts as the first mode.
    g.SetMode(static_cast<TZoomMode>(std::max(cbZoom->currentIndex(), 0)));
    g.ComputeGeometry();
    lblOutputTitle->setText(QString::asprintf("Output Video (Actual Size: %d x %d)",
                                              std::max(g.OutputWidth, 0),
                                              std::max(g.OutputHeight, 0)));
}

// Playback.

void TAdvanceForm::MakePreviews() {
    // Helpers are made once and kept for later playbacks. They start from the controls' present
    // state, because changes made before they existed had no helper to reach.
    if (!original_) {
        original_ = std::make_unique<TOriginalPreviewHelper>(OriginalImage);
        original_->SetCrop(CropBoxes());
        // Set after SetCrop, so the starting crop does not come back through CropChanged.
        original_->SetOnCropChanged([this](const TEdges& crop) { CropChanged(crop); });
        original_->SetShowCropArea(chkShowCroppingArea->isChecked());
        original_->Enabled = chkShowOriginal->isChecked();
    }
    if (!output_) {
        output_ = std::make_unique<TOutputPreviewHelper>(OutputImage);
        output_->SetCrop(CropBoxes());
        output_->SetZoomMode(static_cast<TZoomMode>(std::max(cbZoom->currentIndex(), 0)));
        const QSize size = OutputSize();
        output_->SetOutputSize(size.width(), size.height());
        output_->Enabled = chkShowOutput->isChecked();
    }
}

// False for a task that is not a video task, or when Play fails. The signals are connected before
// Play, so that no early Began or picture is missed.
bool TAdvanceForm::StartPlayback() {
    auto* source = dynamic_cast<TVideoConvertTask*>(task_);
    if (!source)
        return false;
    MakePreviews();
    // The task's decoder and streams as they are now.
    playback_ = std::make_unique<TPlayback>(*source);
    TPlayback* playback = playback_.get();
    connect(playback, &TPlayback::Began, this, [this, playback](int w, int h, int format) {
        for (TVideoPreviewHelper* helper : Previews()) {
            // The aspect is handed over before Begin, so the helper already has it when it starts.
            helper->SourceAspect = playback->SourceAspect();
            helper->Begin(w, h, format);
        }
    });
    connect(playback, &TPlayback::PictureDecoded, this, [this](const TSharedPicture& picture) {
        for (TVideoPreviewHelper* helper : Previews())
            helper->Show(picture);
    });
    connect(playback, &TPlayback::Ended, this, [this] {
        for (TVideoPreviewHelper* helper : Previews())
            helper->End();
    });
    if (!playback_->Play())
        return false;
    // Each playback is a new object, so the volume is given again. Muting sends 0 and leaves the
    // slider's value alone.
    playback_->SetVolume(muted_ ? 0 : tbVolume->value());
    PreviewTimer->start();
    return true;
}

// Leaves out helpers not made yet, so callers can loop without null checks.
std::vector<TVideoPreviewHelper*> TAdvanceForm::Previews() const {
    std::vector<TVideoPreviewHelper*> helpers;
    for (TVideoPreviewHelper* helper : {static_cast<TVideoPreviewHelper*>(original_.get()),
                                        static_cast<TVideoPreviewHelper*>(output_.get())})
        if (helper)
            helpers.push_back(helper);
    return helpers;
}

// Restarts from the beginning: stopping resets the slider and time before a new playback is made.
void TAdvanceForm::RunOnceTimerTimer() {
    if (!task_ || released_)
        return;
    StopPlayback();
    (void)StartPlayback();  // a source that will not play leaves the previews empty
    UpdatePlayButton();
}

void TAdvanceForm::btnPlayPauseClick() {
    if (!task_ || released_)
        return;
    // The caption serves as the state: UpdatePlayButton writes "Pause" while playback_ is playing.
    // Otherwise a paused playback resumes where it stood, and anything else starts afresh.
    if (btnPlayPause->text() == QStringLiteral("Pause")) {
        playback_->Pause();
    } else if (playback_ && playback_->Paused()) {
        if (!playback_->Play()) {
            StopPlayback();
            ShowInformation(QStringLiteral("Can not preview this video!"));
        }
    } else if (!StartPlayback()) {
        ShowInformation(QStringLiteral("Can not preview this video!"));
    }
    UpdatePlayButton();
}

// btnPlayPauseClick compares this caption with "Pause", so the text must be changed in both places
// together.
void TAdvanceForm::UpdatePlayButton() {
    if (!task_ || released_) {
        btnPlayPause->setText(QStringLiteral("Play"));
        return;
    }
    if (playback_ && playback_->Playing())
        btnPlayPause->setText(QStringLiteral("Pause"));
    else
        btnPlayPause->setText(QStringLiteral("Play"));
}

void TAdvanceForm::PreviewTimerTimer() {
    if (!task_ || released_ || !playback_)
        return;
    const double position = playback_->Position();
    {
        // Without the blocker, each tick would look like a drag and seek the playback to its own
        // position.
        const QSignalBlocker block(TrackBar);
        TrackBar->setValue(Hundredths(position));
    }
    lblTime->setText(TimeLine(position, Duration()));
    // Playback can stop without a click, at the end of the file for one, so every tick refreshes
    // the caption.
    UpdatePlayButton();
}

void TAdvanceForm::TrackBarChange() {
    if (!task_ || released_)
        return;
    // The timer pauses during the seek so that a tick cannot pull the slider back, and resumes
    // only if it was running.
    const bool running = PreviewTimer->isActive();
    PreviewTimer->stop();
    // The slider counts hundredths of a second: 1250 means 12.5 seconds.
    const double position = TrackBar->value() * 0.01;
    if (playback_)
        playback_->SetPosition(position);
    if (running)
        PreviewTimer->start();
    lblTime->setText(TimeLine(position, Duration()));
}

// Stops the playback but keeps the object; the next StartPlayback replaces it.
void TAdvanceForm::StopPlayback() {
    if (!task_)
        return;
    if (playback_)
        playback_->Stop();
    {
        const QSignalBlocker block(TrackBar);
        TrackBar->setValue(0);
    }
    PreviewTimer->stop();
    lblTime->setText(TimeLine(0, Duration()));
    UpdatePlayButton();
}

void TAdvanceForm::SetMuteLook() {
    // The hint names what a click will do, not the present state.
    const QString hint = muted_ ? QStringLiteral("Open Sound") : QStringLiteral("Mute");
    btnMute->setToolTip(hint);
    btnMute->setAccessibleName(hint);
    btnMute->setProperty("skin", muted_ ? "Muted2" : "NotMuted2");
    btnMute->setIcon(SpeakerIcon(muted_, palette().color(QPalette::WindowText)));
    tbVolume->setEnabled(!muted_);
}

void TAdvanceForm::btnMuteClick() {
    muted_ = !muted_;
    SetMuteLook();
    if (playback_ && !released_)
        playback_->SetVolume(muted_ ? 0 : tbVolume->value());
}

void TAdvanceForm::tbVolumeChange() {
    // While muted nothing is sent; btnMuteClick reads the slider again when the sound returns.
    if (playback_ && !released_ && !muted_)
        playback_->SetVolume(tbVolume->value());
}

void TAdvanceForm::ShowPreview(bool original, bool shown) {
    TVideoPreviewHelper* helper = original ? static_cast<TVideoPreviewHelper*>(original_.get())
                                           : static_cast<TVideoPreviewHelper*>(output_.get());
    // Before the first playback there is no helper to tell; MakePreviews reads the check boxes
    // itself.
    if (helper)
        helper->Enabled = shown;
}

void TAdvanceForm::chkShowOriginalClick() {
    // At least one preview stays shown: clearing the last tick puts it back.
    if (!chkShowOriginal->isChecked() && !chkShowOutput->isChecked())
        chkShowOriginal->setChecked(true);
    ShowPreview(true, chkShowOriginal->isChecked());
    LayoutPreviews();
}

void TAdvanceForm::chkShowOutputClick() {
    if (!chkShowOriginal->isChecked() && !chkShowOutput->isChecked())
        chkShowOutput->setChecked(true);
    ShowPreview(false, chkShowOutput->isChecked());
    LayoutPreviews();
}

void TAdvanceForm::chkShowCroppingAreaClick() {
    if (original_)
        original_->SetShowCropArea(chkShowCroppingArea->isChecked());
}

void TAdvanceForm::chkOutputActualSizeClick() {
    const bool actual = chkOutputActualSize->isChecked();
    OutputImage->SetScale(actual ? TImageScale::FitInside : TImageScale::Fit);
    OutputImage->setAttribute(Qt::WA_OpaquePaintEvent, actual);
    OutputImage->update();
}

// Crop and zoom.

TEdges TAdvanceForm::CropBoxes() const {
    return {edtCropLeft->value(), edtCropTop->value(), edtCropRight->value(),
            edtCropBottom->value()};
}

// Each margin leaves at least one pixel between itself and the opposite one.
void TAdvanceForm::SetCropBoxes(const TEdges& crop) {
    const int w = sourceWidth_, h = sourceHeight_;
    TEdges c;
    // Left and top win over right and bottom. With a width of 1920, left 1900 and right 100, left
    // stays and right is cut to 1920 - 1 - 1900 = 19, leaving one pixel. A source of size 0 gives
    // all zeros.
    c.Left = std::clamp(crop.Left, 0, std::max(w - 1, 0));
    c.Right = std::clamp(crop.Right, 0, std::max(w - 1 - c.Left, 0));
    c.Top = std::clamp(crop.Top, 0, std::max(h - 1, 0));
    c.Bottom = std::clamp(crop.Bottom, 0, std::max(h - 1 - c.Top, 0));
    const std::pair<QSpinBox*, int> boxes[] = {{edtCropLeft, c.Left},
                                               {edtCropTop, c.Top},
                                               {edtCropRight, c.Right},
                                               {edtCropBottom, c.Bottom}};
    for (auto [box, value] : boxes) {
        const QSignalBlocker block(box);
        box->setValue(value);
    }
}

// Limits the crop first, then hands on the boxes' values, not the raw argument. With an original
// preview, the title and output follow through CropChanged; without one, only the title needs
// updating.
void TAdvanceForm::ApplyCrop(const TEdges& crop) {
    SetCropBoxes(crop);
    if (original_)
        original_->SetCrop(CropBoxes());  // tells CropChanged
    else
        UpdateOutputTitle();
}

// Must not call SetCrop on the original preview, which is what reports here, or the two would call
// each other.
void TAdvanceForm::CropChanged(const TEdges& crop) {
    SetCropBoxes(crop);
    if (output_)
        output_->SetCrop(CropBoxes());
    UpdateOutputTitle();
}

// Takes all four boxes, so raising one margin also shrinks the opposite one when they would meet.
void TAdvanceForm::edtCropLeftChange() {
    ApplyCrop(CropBoxes());
}

// Works on the latest picture of the playback, so it does nothing before the first one.
void TAdvanceForm::btnAutoCropClick() {
    if (!task_ || released_)
        return;
    TEdges borders;
    // A picture with nothing in it (or none yet) leaves the crop as it is.
    if (playback_ && DetectBorders(playback_->Latest(), borders))
        ApplyCrop(borders);
}

void TAdvanceForm::btnResetCropClick() {
    ApplyCrop(TEdges{});
}

void TAdvanceForm::cbZoomChange() {
    if (output_ && cbZoom->currentIndex() >= 0)
        output_->SetZoomMode(static_cast<TZoomMode>(cbZoom->currentIndex()));
    UpdateOutputTitle();
}

// Closing.

void TAdvanceForm::Release() {
    if (released_)
        return;
    // Set before anything is torn down, so a handler that runs meanwhile returns early. A second
    // call does nothing.
    released_ = true;
    RunOnceTimer->stop();
    PreviewTimer->stop();
    // The playback goes first: what it still has to tell goes to the previews.
    playback_.reset();
    original_.reset();
    output_.reset();
    FreeFrames();
}

}  // namespace reelcast
