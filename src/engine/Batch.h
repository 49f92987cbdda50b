#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/Settings.h"
#include "engine/BatchSummary.h"
#include "engine/Conversion.h"
#include "engine/ProcessInfo.h"

namespace reelcast {

class TConvertTaskBase;
class TTaskManager;

// Converts the checked tasks of a task manager, up to a number of them at once, each through a
// conversion of its own, in the list's order. Each task runs once a batch: one that converts
// loses its check mark, one that fails or is stopped keeps it, with its outcome in the task. A
// task checked while the batch runs joins it. Pause, Resume and Stop act on every running task.
//
// Main thread only. The tasks may be edited, moved or removed while the batch runs, except those
// it is converting (their outcome says Converting); a task removed anyway is let go when its run
// ends. Destroying a running batch stops every conversion; nothing unfinished is kept.
class TBatch : public QObject {
    Q_OBJECT
  public:
    struct TRunning {
        TConvertTaskBase* Task = nullptr;
        std::unique_ptr<TConversion> Conversion;
        std::unique_ptr<TProcessInfoHelper> Progress;
    };

    explicit TBatch(TTaskManager& manager, QObject* parent = nullptr);
    ~TBatch() override;

    // Conversions at once, 1 to the number of cores; a change counts from the next start.
    void SetSimultaneous(int count);
    int Simultaneous() const { return simultaneous_; }
    static int MostSimultaneous();

    // The program's decoding mode: where it leaves the decoder to the program, a task whose
    // decoder lost part of its source goes once more with the other one.
    void SetDecodingMode(TUsingDecodingMode mode) { mode_ = mode; }
    // Whether each output is read back and checked before its task is called converted.
    void SetVerifyOutputs(bool verify) { verifyOutputs_ = verify; }

    // Begins converting; Ended follows, also when nothing is checked.
    void Start();
    void Pause();
    void Resume();
    bool Paused() const { return paused_; }
    // Stops every running task and starts no more; Ended follows once they have ended.
    void Stop();
    bool Stopping() const { return stopping_; }
    bool Over() const { return over_; }
    // Starts the checked tasks not run yet, as far as there is room.
    void TakeNewTasks();

    // The running tasks, in the order they started.
    const std::vector<std::unique_ptr<TRunning>>& Running() const { return running_; }
    [[nodiscard]] bool IsRunning(const TConvertTaskBase* task) const;
    int TasksStarted() const { return static_cast<int>(run_.size()); }
    // What the batch has to do: the tasks it started and the checked ones still to come.
    int TotalTasks() const;
    // How far the batch has got, 0 to 1: the tasks that ended, and the part of the running ones.
    double Fraction() const;
    const TBatchSummary& Summary() const { return summary_; }
    // The last conversion that started; it stays until the batch goes.
    TConversion* LastConversion() const { return last_.get(); }

  signals:
    void TaskStarted(reelcast::TConvertTaskBase* task);
    // The task's run has ended and its outcome is in it.
    void TaskEnded(reelcast::TConvertTaskBase* task);
    // Every second while tasks run.
    void Ticked();
    // Once, from the event loop, when nothing runs and nothing is left to start.
    void Ended();

  private:
    TConvertTaskBase* NextTask() const;
    [[nodiscard]] bool Listed(const TConvertTaskBase* task) const;
    void Fill();
    // Makes and starts the task's conversion.
    void Launch(TRunning& running);
    void Finish(TConversion* conversion);

    TTaskManager& manager_;
    int simultaneous_ = 1;
    bool started_ = false, paused_ = false, stopping_ = false, over_ = false;
    bool filling_ = false;
    std::vector<std::unique_ptr<TRunning>> running_;
    std::vector<const TConvertTaskBase*> run_;      // every task this batch started
    std::vector<const TConvertTaskBase*> retried_;  // went again with the other decoder
    TUsingDecodingMode mode_ = TUsingDecodingMode::Automatic;
    bool verifyOutputs_ = true;
    int ended_ = 0;
    TBatchSummary summary_;
    std::unique_ptr<TConversion> last_;
    QTimer tick_;
};

}  // namespace reelcast
