#pragma once

#include <memory>
#include <vector>

#include "engine/BatchSummary.h"
#include "engine/Conversion.h"
#include "ui/base/BaseForm.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace reelcast {

class TConvertTaskBase;
class TImageView;
class TOutputPreviewHelper;

// "Encoding...": converts the checked tasks of the task manager one after another, showing the
// batch's and the task's progress, times and speed and, at most once a second, the picture
// being encoded. Pause, Resume and Stop act on the running task. Each task runs once a batch; a
// task that converts loses its check mark, one that fails or is stopped keeps it, with its
// outcome in the task. At the end it opens the folder of the files made, or offers the shutdown
// countdown; a batch with failures first says which tasks failed and why.
//
// Every signal of a conversion arrives on the main thread (see Conversion.h).
class TProcessingForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TProcessingForm(QWidget* owner = nullptr);
    ~TProcessingForm() override;

    // Escape and the window's close button ask to stop, as Stop does; the window closes itself
    // when the batch is over.
    void reject() override;

    int TotalTasks() const { return TotalTasks_; }
    int TasksStarted() const { return TasksStarted_; }
    // The progress of the running task; null between tasks.
    TProcessInfoHelper* ProcessInfo() const { return ProcessInfo_.get(); }
    const TBatchSummary& Summary() const { return summary_; }
    // The run of the task being converted; null before the first.
    TConversion* CurrentConversion() const { return Conversion.get(); }

  signals:
    // A task started or ended: its check mark or its outcome changed.
    void TasksChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void DoTaskTimerTimer();
    bool StartTask(TConvertTaskBase* task);
    void Refresh();
    void ConversionBegan(int index, int width, int height, int pixelFormat);
    void ConversionEncoded(int pictures);
    void ConversionPicture(const TSharedPicture& picture);
    void ConversionFinished();
    void btnPauseClick();
    void btnStopClick();
    void SetPauseButton(bool paused);
    // Ends the window: settings kept, the last controller told nothing more.
    void FormClose();
    // The first checked task this batch has not run yet; null when none is left.
    TConvertTaskBase* NextTask() const;
    // A task's run ended (or never started): its outcome counts, its check mark follows it.
    void TaskEnded(TConvertTaskBase& task);
    // What follows the batch: the summary of failures, the shutdown countdown or the folder of
    // the files made.
    void AfterBatch(bool shutdown);
    // The folder to show for the files made; empty when none was made.
    QString OutputsFolder() const;

    int TotalTasks_ = 0;
    int TasksStarted_ = 0;
    bool StopAll = false;
    TConvertTaskBase* CurrentTask = nullptr;
    std::unique_ptr<TConversion> Conversion;  // the run of CurrentTask
    bool taskRunning_ = false;                // between a successful Start and its finish
    bool asking_ = false;                     // the stop question is open
    bool stepWaiting_ = false;                // the next step came while the question was open
    bool started_ = false;
    bool closed_ = false;
    std::vector<const TConvertTaskBase*> run_;  // the tasks this batch has started
    TBatchSummary summary_;
    std::unique_ptr<TOutputPreviewHelper> OutputPreview;
    std::unique_ptr<TProcessInfoHelper> ProcessInfo_;

    TImageView* PreviewImage;
    QLabel* lblTotalProcess;
    QProgressBar* TotalGauge;
    QLabel* lblCurrentProcess;
    QProgressBar* CurrentGauge;
    QLabel* lblTime1;
    QLabel* lblTime2;
    QLabel* lblFPS;
    QRadioButton* chkShutdown;
    QRadioButton* chkOpenOutputFolder;
    QCheckBox* chkEnablePreview;
    QPushButton* btnPause;
    QPushButton* btnStop;
    QTimer* DoTaskTimer;
};

}  // namespace reelcast
