#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backends/DecoderModeMap.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "ui/base/BaseForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace reelcast {

class TElidedLabel;
class TLoadFailedListForm;
class TMediaInfoWorker;
class TVideoConvertTask;

// "Adding Files:": reads the media information of new tasks one after another with a progress
// display, drops the tasks whose files cannot be read (listing them at the end), and lets the
// user choose the streams of files with several. The reading runs on a worker thread, so Cancel
// answers at once even while a file is slow to open; the file being read is finished, the rest
// are dropped.
class TAnalysisVideoInfoForm : public TBaseForm {
    Q_OBJECT
  public:
    using TaskList = std::vector<std::unique_ptr<TVideoConvertTask>>;

    // The list stays the caller's; afterwards it holds only the tasks that were read.
    TAnalysisVideoInfoForm(QWidget* owner, TaskList& tasks);
    ~TAnalysisVideoInfoForm() override;

    // Forces a decoder from the settings' choice, or leaves each file the mode the decoder mode
    // map gives it.
    void UseDecodingMode(TUsingDecodingMode mode);

    // What runs once every file is read, before the list of those that cannot be used is shown:
    // the files it gives back, each with why, join that list.
    using TFinishCheck = std::function<std::vector<std::pair<QString, QString>>()>;
    void SetFinishCheck(TFinishCheck check) { finishCheck_ = std::move(check); }

    bool ForceDecoder = false;
    std::int32_t ForcedMode = 0;

    bool Cancelled() const { return cancelled_; }
    int TotalCount() const { return totalCount_; }

    // Cancel, also by Escape or the window's close button: once the work is done it closes.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void TimerTimer();
    // Moves on to the next task to read, dropping the rest once cancelled.
    void AnalyseNext();
    void FileAnalysed();
    // Sets the streams of a file with several, asking the user when the settings say so.
    void ChooseStreams(TVideoConvertTask& task);
    void StepGauge();
    void Finish();
    TDecoderMode ModeFor(const TVideoConvertTask& task) const;

    TaskList& Tasks;
    int totalCount_;
    bool cancelled_ = false;
    bool done_ = false;
    bool started_ = false;
    size_t index_ = 0;
    int processed_ = 0;
    std::unique_ptr<TMediaInfoWorker> worker_;
    std::unique_ptr<TLoadFailedListForm> failedForm_;
    TFinishCheck finishCheck_;
    std::optional<MyCursor> busy_;

    TElidedLabel* lblFileName;
    QLabel* lblProgress;
    QProgressBar* Gauge;
    QPushButton* btnCancel;
    QTimer* Timer;
};

}  // namespace reelcast
