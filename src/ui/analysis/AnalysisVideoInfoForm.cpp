/*
 * Loads new tasks one by one in a loop driven by events: the first show starts a timer, the timer
 * starts the first read, and each finished read starts the next until none is left. A file that
 * reads well keeps its task and may open the stream dialog; a failed one loses its task and joins
 * a list shown at the end. The loop's position, the shrinking task list and the cancel flag are
 * touched only on the window's thread, so they need no lock.
 */
#include "ui/analysis/AnalysisVideoInfoForm.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "backends/DecoderBase.h"
#include "backends/DecoderModeMap.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "ui/analysis/MediaInfoWorker.h"
#include "ui/analysis/SelectStreamForm.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ElidedLabel.h"
#include "ui/base/ModalDialogs.h"
#include "ui/base/MultiStreamsMethod.h"
#include "ui/dialogs/LoadFailedListForm.h"

namespace reelcast {

namespace {
// A mode no back-end answers to: the file counts as unreadable.
constexpr auto kNoMode = static_cast<TDecoderMode>(0xFF);
}  // namespace

TAnalysisVideoInfoForm::TAnalysisVideoInfoForm(QWidget* owner, TaskList& tasks)
    : TBaseForm(owner),
      Tasks(tasks),
      totalCount_(static_cast<int>(tasks.size())),
      worker_(std::make_unique<TMediaInfoWorker>()),
      lblFileName(new TElidedLabel),
      lblProgress(new QLabel(QStringLiteral("---"))),
      Gauge(new QProgressBar),
      btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      Timer(new QTimer(this)) {
    setObjectName(QStringLiteral("AnalysisVideoInfoForm"));
    setWindowTitle(QStringLiteral("Adding Files:"));

    lblFileName->SetFullText(QStringLiteral("---"));
    QFormLayout* form = MakeFormLayout();
    auto* fileCaption = new QLabel(QStringLiteral("Loading File:"));
    fileCaption->setObjectName(QStringLiteral("lblLoadingFile"));
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    form->addRow(fileCaption, lblFileName);
    auto* progressCaption = new QLabel(QStringLiteral("Progress:"));
    progressCaption->setObjectName(QStringLiteral("lblProgressCaption"));
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    form->addRow(progressCaption, lblProgress);

    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setAccessibleName(QStringLiteral("Progress"));
    // The total is fixed at construction because the task list shrinks as files fail; every task
    // steps the gauge once, read or dropped.
    Gauge->setRange(0, totalCount_);
    Gauge->setValue(0);
    Gauge->setTextVisible(false);

    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &TAnalysisVideoInfoForm::reject);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kRowSpacing);
    layout->addLayout(form);
    layout->addWidget(Gauge);
    // Together with the row spacing this makes one window margin above the button.
    layout->addSpacing(kWindowMargin - kRowSpacing);
    layout->addLayout(buttonRow);
    setMinimumWidth(480);

    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(10);
    // One shot: the first read starts from the event loop, after the show event has been handled.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TAnalysisVideoInfoForm::TimerTimer);
    connect(worker_.get(), &TMediaInfoWorker::Finished, this,
            &TAnalysisVideoInfoForm::FileAnalysed);
}

// Defined here, where the worker and the failed list are complete types; the header only declares
// them.
TAnalysisVideoInfoForm::~TAnalysisVideoInfoForm() = default;

void TAnalysisVideoInfoForm::UseDecodingMode(TUsingDecodingMode mode) {
    switch (mode) {
        case TUsingDecodingMode::BuiltInOnly:
            ForceDecoder = true;
            ForcedMode = BuiltInOnly;
            break;
        case TUsingDecodingMode::DirectShowOnly:
            ForceDecoder = true;
            ForcedMode = DirectShowOnly;
            break;
        // ForcedMode keeps its old value, which ModeFor ignores while ForceDecoder is false.
        case TUsingDecodingMode::Automatic:
            ForceDecoder = false;
            break;
    }
}

void TAnalysisVideoInfoForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    if (!started_)
        Timer->start();
}

void TAnalysisVideoInfoForm::reject() {
    // Until the work is done a cancel only sets a flag and the window stays open. The run then
    // still ends in accept(), so the dialog result does not tell a cancelled run; Cancelled()
    // does.
    if (done_) {
        TBaseForm::reject();
        return;
    }
    cancelled_ = true;
    btnCancel->setEnabled(false);  // taken; the file being read still finishes
}

void TAnalysisVideoInfoForm::TimerTimer() {
    Timer->stop();
    // A window hidden and shown again must not start a second run over the same list.
    if (started_)
        return;
    started_ = true;
    AnalyseNext();
}

TDecoderMode TAnalysisVideoInfoForm::ModeFor(const TVideoConvertTask& task) const {
    // ForcedMode is a public number, so it is checked against the range of modes before the cast.
    if (ForceDecoder)
        return ForcedMode >= BuiltInThenDirectShow && ForcedMode <= DirectShowOnly
                   ? static_cast<TDecoderMode>(ForcedMode)
                   : kNoMode;
    // Looked up here: the worker thread never reads the program-wide map.
    const QString suffix = QFileInfo(task.SourceFile).suffix().toLower();
    // "Clip.MPG" is looked up as ".mpg", a file without a suffix as a null string.
    return static_cast<TDecoderMode>(
        GetDecoderModeMap().GetMode(suffix.isEmpty() ? QString() : u'.' + suffix));
}

void TAnalysisVideoInfoForm::AnalyseNext() {
    // Erasing at index_ spares the tasks already read, which lie before it. Cancelled at index 2
    // of 5, the loop removes three tasks and steps the gauge three times.
    while (index_ < Tasks.size() && cancelled_) {
        Tasks.erase(Tasks.begin() + static_cast<std::ptrdiff_t>(index_));
        StepGauge();
    }
    if (index_ >= Tasks.size()) {
        Finish();
        return;
    }
    const TVideoConvertTask& task = *Tasks[index_];
    // Counts the files begun, failed ones too, so it can run ahead of index_, which counts only
    // the tasks kept.
    ++processed_;
    lblProgress->setText(QStringLiteral("%1 / %2").arg(processed_).arg(totalCount_));
    lblFileName->SetFullText(task.SourceFile);
    busy_.emplace(CursorKind::AppStarting);
    // The worker is idle here: the next file is asked for only once the last one is read.
    static_cast<void>(worker_->Start(task.SourceFile, ModeFor(task)));
}

void TAnalysisVideoInfoForm::FileAnalysed() {
    // The busy cursor goes first, so that it does not stay over the stream dialog.
    busy_.reset();
    TVideoConvertTask& task = *Tasks[index_];
    task.VideoInfo = worker_->Result();
    if (task.VideoInfo.ok) {
        ChooseStreams(task);
        // Only a kept task moves the index. When the second of three fails, the third slides into
        // index 1 and is read next.
        ++index_;
    } else {
        if (!failedForm_)
            failedForm_ = std::make_unique<TLoadFailedListForm>(this);
        // The path is taken before the erase, which destroys the task that the reference points
        // to.
        failedForm_->Add(task.SourceFile, OutcomeText({}, worker_->Failure()));
        Tasks.erase(Tasks.begin() + static_cast<std::ptrdiff_t>(index_));
    }
    StepGauge();
    // No deep recursion: Start only queues the read and returns, and the next result arrives from
    // the event loop.
    AnalyseNext();
}

void TAnalysisVideoInfoForm::ChooseStreams(TVideoConvertTask& task) {
    const TVideoInfoReader& info = task.VideoInfo;
    if (info.videoCount <= 1 && info.audioCount <= 1)
        return;
    // Qualified because the member of the same name hides the free function. No read runs while
    // the dialog is open, so index_ and the task stay put.
    reelcast::ChooseStreams(parentWidget() ? parentWidget() : this, task,
                            ReadMultiStreamsMethod(TMultiStreamsMethod::SelectByUser) ==
                                TMultiStreamsMethod::SelectByUser);
}

void TAnalysisVideoInfoForm::StepGauge() {
    Gauge->setValue(Gauge->value() + 1);
}

void TAnalysisVideoInfoForm::Finish() {
    btnCancel->setText(QStringLiteral("Close"));
    btnCancel->setEnabled(true);
    // From here on the button and Escape really close the window.
    done_ = true;
    // The check runs after a cancelled run too, and its files can create the failed list even when
    // every read went well.
    if (finishCheck_) {
        for (const auto& [path, why] : finishCheck_()) {
            if (!failedForm_)
                failedForm_ = std::make_unique<TLoadFailedListForm>(this);
            failedForm_->Add(path, why);
        }
    }
    if (failedForm_) {
        ShowModal(*failedForm_);
        failedForm_.reset();
    }
    accept();
}

}  // namespace reelcast
