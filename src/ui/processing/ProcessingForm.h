#pragma once

#include <map>
#include <memory>

#include "engine/Batch.h"
#include "ui/base/BaseForm.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reelcast {

class TConvertTaskBase;
class TImageView;
class TOutputPreviewHelper;
class TRunningTasksView;
class TSleepInhibitor;

// "Encoding...": converts the checked tasks of the task manager as one batch, as many at once as
// "Simultaneous conversions" says, showing a row for each running task over the batch's progress,
// and for the first of them its times, speed and, at most once a second, the picture being
// encoded. Pause, Resume and Stop act on the whole batch. It does not hold up the main window: a
// task checked there meanwhile joins the batch. At the end it opens the folder of the files made,
// or offers the shutdown countdown; a batch with failures first says which tasks failed and why.
// While the batch converts the machine is kept from sleeping, and its end is told in a desktop
// notification too, for a user who left the machine alone meanwhile.
class TProcessingForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TProcessingForm(QWidget* owner = nullptr);
    ~TProcessingForm() override;

    // Escape and the window's close button ask to stop, as Stop does; the window closes itself
    // when the batch is over.
    void reject() override;
    // Stops the batch without asking, as the program closes: the window goes once every running
    // task has ended, and nothing follows it.
    void StopBeforeClosing();

    int TotalTasks() const { return batch_.TotalTasks(); }
    int TasksStarted() const { return batch_.TasksStarted(); }
    // The progress of the first running task; null when none runs.
    TProcessInfoHelper* ProcessInfo() const;
    const TBatchSummary& Summary() const { return batch_.Summary(); }
    // The first running task's conversion, or the last one that ended; null before the first.
    TConversion* CurrentConversion() const;
    TBatch& Batch() { return batch_; }
    // The batch's progress in whole percent.
    int Percent() const;
    // What keeps the machine awake while the batch converts; null before and after.
    TSleepInhibitor* KeepAwake() const { return keepAwake_.get(); }

  signals:
    // A task started or ended: its check mark or its outcome changed.
    void TasksChanged();
    // The batch has got on (Percent()).
    void ProgressChanged(int percent);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct TBegan {
        int Width = 0, Height = 0, PixelFormat = 0;
    };

    void TaskStarted(TConvertTaskBase* task);
    void TaskEnded(TConvertTaskBase* task);
    void BatchEnded();
    void Refresh();
    // The task whose details and pictures are shown: the first running one.
    TBatch::TRunning* Shown() const;
    // Shows the pictures of the task now first, as its output began.
    void FollowShownTask();
    void btnPauseClick();
    void btnStopClick();
    void StopAll();
    void SetPauseButton(bool paused);
    // Ends the window: settings kept, the batch's runs told nothing more.
    void FormClose();
    // What follows the batch: the summary of failures, the shutdown countdown or the folder of
    // the files made.
    void AfterBatch(bool shutdown);
    // The folder to show for the files made; empty when none was made.
    QString OutputsFolder() const;

    TBatch batch_;
    std::map<const TConversion*, TBegan> began_;
    const TConversion* previewed_ = nullptr;
    bool stopAll_ = false;
    bool closing_ = false;     // the program closes: nothing follows the batch
    bool asking_ = false;      // the stop question is open
    bool endWaiting_ = false;  // the batch ended while the question was open
    bool started_ = false;
    bool closed_ = false;
    std::unique_ptr<TOutputPreviewHelper> OutputPreview;
    std::unique_ptr<TSleepInhibitor> keepAwake_;

    TImageView* PreviewImage;
    QLabel* lblTotalProcess;
    QProgressBar* TotalGauge;
    QLabel* lblSimultaneous;
    QSpinBox* spinSimultaneous;
    QLabel* lblRunningTasks;
    TRunningTasksView* RunningTasks;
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
};

}  // namespace reelcast
