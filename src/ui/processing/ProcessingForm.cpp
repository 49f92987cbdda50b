/*
 * Runs one batch and shows its progress until the batch ends, then closes itself and does what
 * should follow. The first showing queues the batch's start; from then on the batch's signals
 * drive the window: a task's start hooks up its conversion, ticks refresh the figures, a task's
 * end moves the details to the next first run. Stopping only asks the batch to stop, and the
 * window closes when the batch reports its end. If that end comes while the stop question is open,
 * it is held back until the answer. Flags keep starting, asking and closing from happening twice.
 */
#include "ui/processing/ProcessingForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Desktop.h"
#include "core/ProductInfo.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/TaskManager.h"
#include "profiles/TimeUtils.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/Messages.h"
#include "ui/base/ModalDialogs.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OutputPreviewHelper.h"
#include "ui/processing/BatchSummaryForm.h"
#include "ui/processing/RunningTasksView.h"
#include "ui/processing/ShutDownForm.h"
#include "ui/session/BatchNotice.h"
#include "ui/session/SleepInhibitor.h"

namespace reelcast {

namespace {

constexpr int kPreviewWidth = 235;
constexpr int kPreviewHeight = 176;

// Whole seconds for a clock text: never negative, never past what the text can hold.
QString ClockText(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, gives zero too.
    if (!(seconds > 0))
        return SecondsToText(0);
    constexpr double most = std::numeric_limits<uint32_t>::max();
    // The cap comes before the cast because converting a double beyond the integer's range is
    // undefined; infinity ends at the cap, and 90.7 gives 90.
    return SecondsToText(static_cast<uint32_t>(std::min(seconds, most)));
}

QLabel* MakeLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

}  // namespace

// Builds the window and hands the saved settings to the batch, but starts nothing: that waits for
// the first showEvent. The widgets are made without a parent and get one when the layouts holding
// them are installed.
TProcessingForm::TProcessingForm(QWidget* owner)
    : TBaseForm(owner),
      batch_(GetTaskManager()),
      PreviewImage(new TImageView),
      lblTotalProcess(
          MakeLabel(QStringLiteral("lblTotalProcess"), QStringLiteral("Total Process:"))),
      TotalGauge(new QProgressBar),
      lblSimultaneous(MakeLabel(QStringLiteral("lblSimultaneous"),
                                QStringLiteral("Simultaneous &conversions:"))),
      spinSimultaneous(new QSpinBox),
      lblRunningTasks(
          MakeLabel(QStringLiteral("lblRunningTasks"), QStringLiteral("Running Tasks:"))),
      RunningTasks(new TRunningTasksView),
      lblCurrentProcess(
          MakeLabel(QStringLiteral("lblCurrentProcess"), QStringLiteral("Current Process:"))),
      CurrentGauge(new QProgressBar),
      lblTime1(MakeLabel(QStringLiteral("lblTime1"),
                         QStringLiteral("Elapsed Time: 00:00:00 / Time Remaining: 00:00:00"))),
      lblTime2(MakeLabel(QStringLiteral("lblTime2"),
                         QStringLiteral("Converted Length of the Current File: 00:00:00 / "
                                        "00:00:00"))),
      lblFPS(MakeLabel(QStringLiteral("lblFPS"), QStringLiteral("FPS: 0 fps, Avg 0 fps"))),
      chkShutdown(new QRadioButton(QStringLiteral("&Shutdown Computer When Conversion Completed"))),
      chkOpenOutputFolder(
          new QRadioButton(QStringLiteral("&Open Output Folder When Conversion Completed"))),
      chkEnablePreview(new QCheckBox(QStringLiteral("Enable &Preview"))),
      btnPause(new QPushButton(QStringLiteral("&Pause"))),
      btnStop(new QPushButton(QStringLiteral("&Stop"))) {
    setObjectName(QStringLiteral("ProcessingForm"));
    setWindowTitle(QStringLiteral("Encoding..."));
    // The main window stays usable while the batch runs.
    setModal(false);
    setWindowModality(Qt::NonModal);

    auto* previewPanel = new QFrame;
    previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    // Selecting by object name keeps the black to this frame, so the name set above must match.
    previewPanel->setStyleSheet(QStringLiteral("#PreviewPanel { background: black; }"));
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setAccessibleName(QStringLiteral("Preview"));
    PreviewImage->SetScale(TImageScale::Fit);
    PreviewImage->SetBackground(Qt::black);
    PreviewImage->setFixedSize(kPreviewWidth, kPreviewHeight);
    auto* panelLayout = new QVBoxLayout(previewPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PreviewImage);

    TotalGauge->setObjectName(QStringLiteral("TotalGauge"));
    TotalGauge->setRange(0, 100);
    TotalGauge->setValue(0);
    // No percentage is written on the bar; TaskStarted later puts "Task 1 of 3" there.
    TotalGauge->setFormat(QString());
    lblTotalProcess->setBuddy(TotalGauge);
    CurrentGauge->setObjectName(QStringLiteral("CurrentGauge"));
    CurrentGauge->setRange(0, 100);
    CurrentGauge->setValue(0);
    lblCurrentProcess->setBuddy(CurrentGauge);

    const RCSettings& settings = GetSettings();
    spinSimultaneous->setObjectName(QStringLiteral("spinSimultaneous"));
    spinSimultaneous->setAccessibleName(QStringLiteral("Simultaneous conversions"));
    spinSimultaneous->setRange(1, TBatch::MostSimultaneous());
    // A stored count outside the range is brought into it: 0 becomes 1.
    spinSimultaneous->setValue(
        std::clamp(settings.SimultaneousTasks, 1, TBatch::MostSimultaneous()));
    lblSimultaneous->setBuddy(spinSimultaneous);
    // Told directly, since the spin box is connected only below and its setValue above reached
    // nobody.
    batch_.SetSimultaneous(spinSimultaneous->value());
    batch_.SetDecodingMode(settings.UsingDecodingMode);
    batch_.SetVerifyOutputs(settings.VerifyOutputs);
    // A change made during the batch goes to it at once and is stored straight away, not only when
    // the window closes.
    connect(spinSimultaneous, &QSpinBox::valueChanged, this, [this](int count) {
        batch_.SetSimultaneous(count);
        GetSettings().SimultaneousTasks = count;
    });
    lblRunningTasks->setBuddy(RunningTasks);
    RunningTasks->setFixedHeight(96);

    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    details->addWidget(lblCurrentProcess);
    details->addWidget(CurrentGauge);
    details->addSpacing(kRowSpacing);
    details->addWidget(lblTime1);
    details->addWidget(lblTime2);
    details->addWidget(lblFPS);
    details->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(kWindowMargin);
    top->addWidget(previewPanel, 0, Qt::AlignTop);
    top->addLayout(details, 1);

    auto* simultaneous = new QHBoxLayout;
    simultaneous->addWidget(lblTotalProcess);
    simultaneous->addStretch();
    simultaneous->addWidget(lblSimultaneous);
    simultaneous->addWidget(spinSimultaneous);

    chkShutdown->setObjectName(QStringLiteral("chkShutdown"));
    chkOpenOutputFolder->setObjectName(QStringLiteral("chkOpenOutputFolder"));
    // The group makes the two choices exclusive, so the state of chkShutdown alone tells which one
    // is taken.
    auto* whenDone = new QButtonGroup(this);
    whenDone->addButton(chkShutdown);
    whenDone->addButton(chkOpenOutputFolder);
    chkEnablePreview->setObjectName(QStringLiteral("chkEnablePreview"));
    chkEnablePreview->setChecked(settings.PreviewMovie);
    (settings.Shutdown ? chkShutdown : chkOpenOutputFolder)->setChecked(true);

    auto* options = new QVBoxLayout;
    options->setSpacing(4);
    options->addWidget(chkShutdown);
    options->addWidget(chkOpenOutputFolder);
    options->addWidget(chkEnablePreview);

    btnPause->setObjectName(QStringLiteral("btnPause"));
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnPause->setAutoDefault(false);
    btnStop->setAutoDefault(false);
    connect(btnPause, &QPushButton::clicked, this, &TProcessingForm::btnPauseClick);
    connect(btnStop, &QPushButton::clicked, this, &TProcessingForm::btnStopClick);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(options);
    bottom->addStretch();
    bottom->addWidget(btnPause, 0, Qt::AlignBottom);
    bottom->addWidget(btnStop, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addSpacing(kRowSpacing);
    layout->addWidget(lblRunningTasks);
    layout->addWidget(RunningTasks);
    layout->addSpacing(kRowSpacing);
    layout->addLayout(simultaneous);
    layout->addWidget(TotalGauge);
    layout->addSpacing(kRowSpacing);
    layout->addLayout(bottom);
    resize(642, 440);

    // Connected before the batch can start, so that its first TaskStarted is not missed.
    connect(&batch_, &TBatch::TaskStarted, this, &TProcessingForm::TaskStarted);
    connect(&batch_, &TBatch::TaskEnded, this, &TProcessingForm::TaskEnded);
    connect(&batch_, &TBatch::Ticked, this, &TProcessingForm::Refresh);
    connect(&batch_, &TBatch::Ended, this, &TProcessingForm::BatchEnded);
}

// Destroyed in the middle of a batch, every run ends with it and its task says it was stopped.
TProcessingForm::~TProcessingForm() {
    // The preview goes before the batch, which is destroyed after this body, and before the image
    // view it was given, which goes with the child widgets later still.
    OutputPreview.reset();
}

void TProcessingForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    // A window hidden and shown again gets another show event; the batch must start once only.
    if (!started_) {
        started_ = true;
        // Space and Enter go to Pause, not to a box that changes the batch.
        btnPause->setFocus();
        keepAwake_ =
            std::make_unique<TSleepInhibitor>(DesktopBuses(), QStringLiteral("Converting videos"));
        // From the event loop: whoever showed the window hears every signal of the batch.
        QMetaObject::invokeMethod(&batch_, &TBatch::Start, Qt::QueuedConnection);
    }
}

// The base class is not called, so the window stays open: it ends through FormClose alone.
void TProcessingForm::reject() {
    btnStopClick();
}

// The pointer belongs to the batch's list of runs, so it is fetched anew for each use and not
// kept.
TBatch::TRunning* TProcessingForm::Shown() const {
    const auto& running = batch_.Running();
    return running.empty() ? nullptr : running.front().get();
}

TProcessInfoHelper* TProcessingForm::ProcessInfo() const {
    TBatch::TRunning* shown = Shown();
    return shown ? shown->Progress.get() : nullptr;
}

// Falling back to the last conversion keeps a result at hand between tasks and after the batch.
TConversion* TProcessingForm::CurrentConversion() const {
    TBatch::TRunning* shown = Shown();
    return shown ? shown->Conversion.get() : batch_.LastConversion();
}

int TProcessingForm::Percent() const {
    // Rounded down, so a fraction of 0.999 reads 99 and 100 appears only when the whole is done.
    return static_cast<int>(std::floor(batch_.Fraction() * 100));
}

// Finds the run the batch made for the task and listens to its conversion. Every run is connected,
// not just the first, because a later one moves into the details when those before it end.
void TProcessingForm::TaskStarted(TConvertTaskBase* task) {
    TBatch::TRunning* running = nullptr;
    for (const auto& r : batch_.Running())
        if (r->Task == task)
            running = r.get();
    if (!running)
        return;
    TConversion* c = running->Conversion.get();
    connect(c, &TConversion::Began, this, [this, c](int, int width, int height, int format) {
        // Kept for each conversion, shown or not, so that its preview can begin later without
        // another Began.
        began_[c] = {width, height, format};
        // Without this FollowShownTask would take the conversion as already followed and keep the
        // preview set up for the earlier output's size and format.
        if (c == previewed_)
            previewed_ = nullptr;  // a new output: the preview starts again
        FollowShownTask();
        Refresh();
    });
    connect(c, &TConversion::PictureEncoded, this, [this, c](const TSharedPicture& picture) {
        // Unchecking the box stops the pictures at once, even one asked for before.
        if (c == previewed_ && OutputPreview && chkEnablePreview->isChecked())
            OutputPreview->Show(picture);
    });
    // The button follows the batch's own state, as a task may start after a pause or a resume.
    SetPauseButton(batch_.Paused());
    // The larger of the two is taken so that the text never reads like "Task 4 of 3".
    TotalGauge->setFormat(QStringLiteral("Task %1 of %2")
                              .arg(batch_.TasksStarted())
                              .arg(std::max(batch_.TotalTasks(), batch_.TasksStarted())));
    Refresh();
    emit TasksChanged();
}

// Drops what was kept for the conversion that ended, then turns the details to whichever run is
// first now. The task passed in is not needed: the batch's last conversion identifies the run.
void TProcessingForm::TaskEnded(TConvertTaskBase*) {
    if (TConversion* last = batch_.LastConversion()) {
        // The map is keyed by address, so an entry left behind could be taken for a later
        // conversion made at the same place.
        began_.erase(last);
        if (last == previewed_) {
            previewed_ = nullptr;
            OutputPreview.reset();
            // The last picture starts a frame before the end: a task that ran to its end shows
            // it all.
            if (!stopAll_ && last->Result() == TConvertResult::Finished)
                CurrentGauge->setValue(CurrentGauge->maximum());
        }
    }
    FollowShownTask();
    Refresh();
    emit TasksChanged();
}

// Safe to call at any time: it acts only when the first run is not the one previewed and its
// output has begun. Called from Began and from TaskEnded, it covers both orders, a run that begins
// while first and one that becomes first after it began.
void TProcessingForm::FollowShownTask() {
    TBatch::TRunning* shown = Shown();
    const TConversion* c = shown ? shown->Conversion.get() : nullptr;
    // Already followed, or nothing runs and nothing was followed.
    if (c == previewed_ && (OutputPreview || !c))
        return;
    const auto began = began_.find(c);
    if (!c || began == began_.end())
        return;  // its first output has not begun: its Began follows
    previewed_ = c;
    lblCurrentProcess->setText(QStringLiteral("Current Process: %1").arg(TaskName(*shown->Task)));
    // A new helper for each output, so no kept picture of the previous one can be shown again.
    OutputPreview = std::make_unique<TOutputPreviewHelper>(PreviewImage);
    const TConvertTaskBase& task = shown->Conversion->Task();
    OutputPreview->SetCrop(task.Crop);
    OutputPreview->SetZoomMode(task.ZoomMode);
    int32_t w = 0, h = 0;
    // Zeroed again in case the refused call wrote one of the two.
    if (!task.Profile.GetFrameSize(w, h))
        w = h = 0;
    OutputPreview->SetOutputSize(w, h);
    OutputPreview->Begin(began->second.Width, began->second.Height, began->second.PixelFormat);
}

// Reached from the batch's Ended signal, or from btnStopClick when that signal came while the
// question was open. The choices are read and the notification sent before the window closes; the
// dialogs or the folder come after it.
void TProcessingForm::BatchEnded() {
    keepAwake_.reset();  // nothing converts any more, whatever the window still asks
    if (asking_) {
        endWaiting_ = true;  // the window ends once the question is answered
        return;
    }
    // A stopped batch must not shut the computer down, whatever the box says.
    const bool shutdown = chkShutdown->isChecked() && !stopAll_;
    // A batch the user stopped, or the program ending, has nobody to tell.
    if (!stopAll_ && !closing_ && (Summary().Converted() > 0 || !Summary().Failed().empty()))
        static_cast<void>(TBatchNotice::Send(DesktopBuses(), BatchNoticeText(Summary()),
                                             OutputsFolder(), QCoreApplication::instance()));
    TotalGauge->setValue(TotalGauge->maximum());
    // Sent even for a stopped batch, so listeners see the progress complete.
    emit ProgressChanged(100);
    // Closing only schedules the deletion set by WA_DeleteOnClose, and a nested modal loop does
    // not carry it out, so the members stay usable in AfterBatch.
    FormClose();
    if (!closing_)
        AfterBatch(shutdown);
}

// The folder chosen in the settings wins if at least one output went there; otherwise the first
// output's folder is taken.
QString TProcessingForm::OutputsFolder() const {
    const QStringList& outputs = Summary().Outputs();
    if (outputs.isEmpty())
        return {};
    // The slash is kept, since the chosen folder is compared as text: "/out/a.mp4" gives "/out/".
    // A path without a slash gives an empty text.
    auto folderOf = [](const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); };
    const QString chosen = GetSettings().OutputFolder;
    for (const QString& output : outputs)
        if (folderOf(output) == chosen)
            return chosen;
    return folderOf(outputs.front());
}

// The countdown comes first and carries the failures only as counts; without it failures open the
// summary, even after a stop. Just a batch without failures goes on to open the folder. The
// dialogs take the owner as parent because this window is closed by now.
void TProcessingForm::AfterBatch(bool shutdown) {
    const TBatchSummary& summary = Summary();
    const bool failures = !summary.Failed().empty();
    if (shutdown) {
        TShutDownForm form(parentWidget());
        if (failures)
            form.SetBatchSummary(summary.CountsText());
        ShowModal(form);
        return;
    }
    if (failures) {
        TBatchSummaryForm form(parentWidget(), summary, OutputsFolder());
        ShowModal(form);
        return;
    }
    // A batch the user stopped shows nothing; one that made nothing has nothing to show.
    const QString folder = OutputsFolder();
    if (!stopAll_ && !folder.isEmpty())
        OpenThroughDesktop(folder);
}

void TProcessingForm::Refresh() {
    // A late tick or task end must not write to a window that has closed.
    if (closed_)
        return;
    RunningTasks->ShowTasks(batch_.Running());
    if (TProcessInfoHelper* info = ProcessInfo()) {
        // An estimate outside 0 to 1 is held to the bar's range; 0.457 shows as 45.
        const double fraction = std::clamp(info->Fraction(), 0.0, 1.0);
        CurrentGauge->setValue(static_cast<int>(fraction * 100));
        lblTime1->setText(
            QStringLiteral("Elapsed Time: %1 / Time Remaining: %2")
                .arg(ClockText(info->ElapsedSeconds()), ClockText(info->RemainingSeconds())));
        lblTime2->setText(
            QStringLiteral("Converted Length of the Current File: %1 / %2")
                .arg(ClockText(info->ConvertedSeconds()), ClockText(info->TotalSeconds())));
        lblFPS->setText(QStringLiteral("FPS: %1 fps, Avg %2 fps")
                            .arg(info->CurrentFps())
                            .arg(info->AverageFps()));
    }
    const int percent = Percent();
    // Ticks that do not change the whole percent send no signal.
    if (TotalGauge->value() != percent) {
        TotalGauge->setValue(percent);
        emit ProgressChanged(percent);
    }
    // One picture a second at most: the next one encoded is copied for the preview.
    if (chkEnablePreview->isChecked() && Shown())
        Shown()->Conversion->WantPicture();
}

// The text names what a click will do, not the present state. The accessible name is set apart so
// that it carries no mnemonic ampersand.
void TProcessingForm::SetPauseButton(bool paused) {
    btnPause->setProperty("paused", paused);
    btnPause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    btnPause->setAccessibleName(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void TProcessingForm::btnPauseClick() {
    if (batch_.Over() || batch_.Stopping())
        return;
    if (batch_.Paused())
        batch_.Resume();
    else
        batch_.Pause();
    // Read back from the batch rather than assumed from the click.
    SetPauseButton(batch_.Paused());
}

// Asks with the batch paused. The message box runs its own event loop, so ticks, a second Escape
// or the batch's end can arrive meanwhile; asking_ turns away a second question and makes
// BatchEnded wait.
void TProcessingForm::btnStopClick() {
    if (asking_ || closed_ || batch_.Stopping())
        return;
    // The clock does not count the time the question is open.
    const bool pausedHere = !batch_.Paused();
    batch_.Pause();
    asking_ = true;
    const int answer = ShowMessageBox(QStringLiteral("Are you sure you want to stop converting?"),
                                      ProductInfo().ApplicationName, mb::YesNo | mb::IconQuestion);
    asking_ = false;
    if (answer == mb::IdYes) {
        StopAll();
    } else if (pausedHere) {
        // Only a pause made here is undone: a batch the user had paused stays paused after No.
        batch_.Resume();
    }
    // The flag is cleared before the call, so the delayed end is handled once. asking_ is already
    // false here, or BatchEnded would only put it off again.
    if (std::exchange(endWaiting_, false))
        BatchEnded();
}

void TProcessingForm::StopBeforeClosing() {
    // Set before stopping, so that BatchEnded finds it however soon the batch ends.
    closing_ = true;
    StopAll();
}

void TProcessingForm::StopAll() {
    stopAll_ = true;
    // Each run ends its task; the batch's end takes the window to its end.
    batch_.Stop();
}

// Stores the choices for the next batch and closes the window; a second call does nothing.
void TProcessingForm::FormClose() {
    if (closed_)
        return;
    OutputPreview.reset();
    RCSettings& settings = GetSettings();
    settings.PreviewMovie = chkEnablePreview->isChecked();
    settings.Shutdown = chkShutdown->isChecked();
    settings.SimultaneousTasks = spinSimultaneous->value();
    // Set before done, so that a reject arriving during the closing finds btnStopClick doing
    // nothing instead of asking again.
    closed_ = true;
    QDialog::done(QDialog::Accepted);
}

}  // namespace reelcast
