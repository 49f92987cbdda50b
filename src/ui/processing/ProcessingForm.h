#pragma once

#include <memory>

#include "engine/ConvertController.h"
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
// being encoded. Pause, Resume and Stop act on the running task. At the end it opens the output
// folder, or offers the shutdown countdown. A task's check mark is cleared when it starts, so a
// task whose decoding cannot start is passed over and the batch goes on.
//
// Every handler it gives a controller arrives on the main thread (see ConvertController.h).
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

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void DoTaskTimerTimer();
    bool StartTask(TConvertTaskBase* task);
    void Refresh();
    void ControllerBegin(int width, int height, int index, int pixelFormat);
    void ControllerVideoEncoded(const TEncodedPictures& encoded);
    void ControllerFinish();
    void btnPauseClick();
    void btnStopClick();
    void SetPauseButton(bool paused);
    // Ends the window: settings kept, the last controller told nothing more.
    void FormClose();

    int TotalTasks_ = 0;
    int TasksStarted_ = 0;
    bool StopAll = false;
    TConvertTaskBase* CurrentTask = nullptr;
    bool taskRunning_ = false;  // between a successful Start and its finish
    bool asking_ = false;       // the stop question is open
    bool stepWaiting_ = false;  // the next step came while the question was open
    bool started_ = false;
    bool closed_ = false;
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
