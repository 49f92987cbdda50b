#include "ui/processing/ProcessingForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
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
#include "ui/base/ModalDialogs.h"
#include "ui/preview/ImageView.h"
#include "ui/preview/OutputPreviewHelper.h"
#include "ui/processing/BatchSummaryForm.h"
#include "ui/processing/ShutDownForm.h"

namespace reelcast {

namespace {

constexpr int kPreviewWidth = 235;
constexpr int kPreviewHeight = 176;

// Whole seconds for a clock text: never negative, never past what the text can hold.
QString ClockText(double seconds) {
    if (!(seconds > 0))
        return SecondsToText(0);
    constexpr double most = std::numeric_limits<uint32_t>::max();
    return SecondsToText(static_cast<uint32_t>(std::min(seconds, most)));
}

QLabel* MakeLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

}  // namespace

TProcessingForm::TProcessingForm(QWidget* owner)
    : TBaseForm(owner),
      TotalTasks_(GetTaskManager().CheckedCount()),
      PreviewImage(new TImageView),
      lblTotalProcess(
          MakeLabel(QStringLiteral("lblTotalProcess"), QStringLiteral("Total Process:"))),
      TotalGauge(new QProgressBar),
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
      btnStop(new QPushButton(QStringLiteral("&Stop"))),
      DoTaskTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("ProcessingForm"));
    setWindowTitle(QStringLiteral("Encoding..."));

    auto* previewPanel = new QFrame;
    previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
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
    TotalGauge->setRange(0, std::max(TotalTasks_, 1));
    TotalGauge->setValue(0);
    TotalGauge->setFormat(QString());
    lblTotalProcess->setBuddy(TotalGauge);
    CurrentGauge->setObjectName(QStringLiteral("CurrentGauge"));
    CurrentGauge->setRange(0, 100);
    CurrentGauge->setValue(0);
    lblCurrentProcess->setBuddy(CurrentGauge);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(6);
    progress->addWidget(lblTotalProcess);
    progress->addWidget(TotalGauge);
    progress->addSpacing(kRowSpacing);
    progress->addWidget(lblCurrentProcess);
    progress->addWidget(CurrentGauge);
    progress->addSpacing(kRowSpacing);
    progress->addWidget(lblTime1);
    progress->addWidget(lblTime2);
    progress->addWidget(lblFPS);
    progress->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(kWindowMargin);
    top->addWidget(previewPanel, 0, Qt::AlignTop);
    top->addLayout(progress, 1);

    chkShutdown->setObjectName(QStringLiteral("chkShutdown"));
    chkOpenOutputFolder->setObjectName(QStringLiteral("chkOpenOutputFolder"));
    auto* whenDone = new QButtonGroup(this);
    whenDone->addButton(chkShutdown);
    whenDone->addButton(chkOpenOutputFolder);
    chkEnablePreview->setObjectName(QStringLiteral("chkEnablePreview"));
    const RCSettings& settings = GetSettings();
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
    layout->setSpacing(kWindowMargin);
    layout->addLayout(top);
    layout->addLayout(bottom);
    resize(642, 258);

    DoTaskTimer->setObjectName(QStringLiteral("DoTaskTimer"));
    DoTaskTimer->setInterval(1);
    DoTaskTimer->setSingleShot(true);
    connect(DoTaskTimer, &QTimer::timeout, this, &TProcessingForm::DoTaskTimerTimer);
}

// Destroyed in the middle of a batch, the run ends with the conversion; nothing of it is kept.
TProcessingForm::~TProcessingForm() = default;

void TProcessingForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    if (!started_) {
        started_ = true;
        DoTaskTimer->start();
    }
}

void TProcessingForm::reject() {
    btnStopClick();
}

void TProcessingForm::DoTaskTimerTimer() {
    DoTaskTimer->stop();
    if (asking_) {
        // The task must stay as the question found it; the step follows the answer.
        stepWaiting_ = true;
        return;
    }
    if (StopAll) {
        FormClose();
        AfterBatch(false);
        return;
    }
    TConvertTaskBase* task = NextTask();
    if (!task) {
        const bool shutdown = chkShutdown->isChecked();
        FormClose();
        AfterBatch(shutdown);
        return;
    }
    ++TasksStarted_;
    TotalGauge->setFormat(QStringLiteral("Task %1 of %2")
                              .arg(TasksStarted_)
                              .arg(std::max(TotalTasks_, TasksStarted_)));
    TotalGauge->setValue(std::min(TasksStarted_, TotalGauge->maximum()));
    if (!StartTask(task))
        DoTaskTimer->start();  // the next task follows
}

TConvertTaskBase* TProcessingForm::NextTask() const {
    for (const auto& task : GetTaskManager().Tasks)
        if (task->Checked && std::find(run_.begin(), run_.end(), task.get()) == run_.end())
            return task.get();
    return nullptr;
}

bool TProcessingForm::StartTask(TConvertTaskBase* task) {
    // The progress of the previous task reads its conversion: it goes first.
    ProcessInfo_.reset();
    Conversion.reset();
    CurrentTask = task;
    run_.push_back(task);
    SetPauseButton(false);
    Conversion = std::make_unique<TConversion>(*task);
    TConversion* c = Conversion.get();
    connect(c, &TConversion::Began, this, &TProcessingForm::ConversionBegan);
    connect(c, &TConversion::Encoded, this,
            [this](int pictures, double) { ConversionEncoded(pictures); });
    connect(c, &TConversion::PictureEncoded, this, &TProcessingForm::ConversionPicture);
    connect(c, &TConversion::Finished, this, &TProcessingForm::ConversionFinished);
    ProcessInfo_ = c->CreateProcessInfo();
    ProcessInfo_->SetOnTick([this] { Refresh(); });
    Refresh();
    ProcessInfo_->StartClock();
    task->Outcome = {TOutcomeKind::Converting, {}, {}};
    taskRunning_ = true;
    c->Start();
    emit TasksChanged();
    return true;
}

void TProcessingForm::TaskEnded(TConvertTaskBase& task) {
    summary_.Add(task);
    if (task.Outcome.Kind == TOutcomeKind::Converted)
        task.Checked = false;
    emit TasksChanged();
}

QString TProcessingForm::OutputsFolder() const {
    const QStringList& outputs = summary_.Outputs();
    if (outputs.isEmpty())
        return {};
    auto folderOf = [](const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); };
    const QString chosen = GetSettings().OutputFolder;
    for (const QString& output : outputs)
        if (folderOf(output) == chosen)
            return chosen;
    return folderOf(outputs.front());
}

void TProcessingForm::AfterBatch(bool shutdown) {
    const bool failures = !summary_.Failed().empty();
    if (shutdown && !StopAll) {
        TShutDownForm form(parentWidget());
        if (failures)
            form.SetBatchSummary(summary_.CountsText());
        ShowModal(form);
        return;
    }
    if (failures) {
        TBatchSummaryForm form(parentWidget(), summary_, OutputsFolder());
        ShowModal(form);
        return;
    }
    // A batch the user stopped shows nothing; one that made nothing has nothing to show.
    const QString folder = OutputsFolder();
    if (!StopAll && !folder.isEmpty())
        GetDesktop().OpenWithShell(folder);
}

void TProcessingForm::Refresh() {
    if (ProcessInfo_) {
        TProcessInfoHelper& info = *ProcessInfo_;
        const double fraction = std::clamp(info.Fraction(), 0.0, 1.0);
        CurrentGauge->setValue(static_cast<int>(fraction * 100));
        lblTime1->setText(
            QStringLiteral("Elapsed Time: %1 / Time Remaining: %2")
                .arg(ClockText(info.ElapsedSeconds()), ClockText(info.RemainingSeconds())));
        lblTime2->setText(
            QStringLiteral("Converted Length of the Current File: %1 / %2")
                .arg(ClockText(info.ConvertedSeconds()), ClockText(info.TotalSeconds())));
        lblFPS->setText(QStringLiteral("FPS: %1 fps, Avg %2 fps")
                            .arg(info.CurrentFps())
                            .arg(info.AverageFps()));
    }
    // One picture a second at most: the next one encoded is copied for the preview.
    if (chkEnablePreview->isChecked() && Conversion)
        Conversion->WantPicture();
}

void TProcessingForm::ConversionBegan(int, int width, int height, int pixelFormat) {
    OutputPreview.reset();
    Refresh();
    OutputPreview = std::make_unique<TOutputPreviewHelper>(PreviewImage);
    OutputPreview->SetCrop(CurrentTask->Crop);
    OutputPreview->SetZoomMode(CurrentTask->ZoomMode);
    int32_t w = 0, h = 0;
    if (!CurrentTask->Profile.GetFrameSize(w, h))
        w = h = 0;
    OutputPreview->SetOutputSize(w, h);
    OutputPreview->Begin(width, height, pixelFormat);
}

void TProcessingForm::ConversionEncoded(int pictures) {
    if (ProcessInfo_)
        ProcessInfo_->CountFrame(pictures);
}

void TProcessingForm::ConversionPicture(const TSharedPicture& picture) {
    // Unchecking the box stops the pictures at once, even one asked for before.
    if (OutputPreview && chkEnablePreview->isChecked())
        OutputPreview->Show(picture);
}

void TProcessingForm::ConversionFinished() {
    taskRunning_ = false;
    CurrentTask->Outcome = Conversion->Outcome();
    TaskEnded(*CurrentTask);
    OutputPreview.reset();
    if (ProcessInfo_)
        ProcessInfo_->StopClock();
    Refresh();
    // The last picture starts a frame before the end: a task that ran to its end shows it all.
    if (!StopAll && Conversion->Result() == TConvertResult::Finished)
        CurrentGauge->setValue(CurrentGauge->maximum());
    DoTaskTimer->start();
}

void TProcessingForm::SetPauseButton(bool paused) {
    btnPause->setProperty("paused", paused);
    btnPause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
}

void TProcessingForm::btnPauseClick() {
    if (!Conversion || !taskRunning_)
        return;
    if (btnPause->property("paused").toBool()) {
        ProcessInfo_->StartClock();
        Conversion->Resume();
        SetPauseButton(false);
    } else {
        ProcessInfo_->StopClock();
        Conversion->Pause();
        SetPauseButton(true);
    }
}

void TProcessingForm::btnStopClick() {
    if (!Conversion || asking_)
        return;
    TConversion* controller = Conversion.get();
    // The clock does not count the time the question is open.
    const bool pausedHere = taskRunning_ && !controller->Paused();
    if (pausedHere) {
        ProcessInfo_->StopClock();
        controller->Pause();
    }
    asking_ = true;
    const int answer = ShowMessageBox(QStringLiteral("Are you sure you want to stop converting?"),
                                      ProductInfo().ApplicationName, mb::YesNo | mb::IconQuestion);
    asking_ = false;
    if (answer == mb::IdYes) {
        StopAll = true;
        // The controller ends the task; its finish notice takes the window to its end.
        if (taskRunning_)
            controller->Stop();
    } else if (pausedHere && taskRunning_) {
        ProcessInfo_->StartClock();
        controller->Resume();
    }
    if (stepWaiting_) {
        stepWaiting_ = false;
        DoTaskTimer->start();
    }
}

void TProcessingForm::FormClose() {
    ProcessInfo_.reset();
    OutputPreview.reset();
    // Whatever the last run still had to tell no longer reaches the window.
    if (Conversion)
        Conversion->disconnect(this);
    RCSettings& settings = GetSettings();
    settings.PreviewMovie = chkEnablePreview->isChecked();
    settings.Shutdown = chkShutdown->isChecked();
    closed_ = true;
    QDialog::done(QDialog::Accepted);
}

}  // namespace reelcast
