#pragma once

#include <QObject>
#include <memory>

#include "backends/Failure.h"
#include "engine/ConvertController.h"
#include "engine/ConvertTask.h"
#include "engine/ProcessInfo.h"
#include "engine/SharedPicture.h"

namespace reelcast {

// One run of one task, made for it and owned by whoever starts it (a batch, a command-line job).
// It converts a copy of the task taken when it is made, so the task itself may be edited, kept
// or removed meanwhile; the outcome is the owner's to put into the task.
//
// Threads: make, call and destroy it on the main thread. What it tells arrives there through its
// signals, from the event loop and never from inside a call the owner made: Began whenever an
// output is opened, before that output's Encoded; Finished exactly once per Start, last.
// Destroying a running conversion stops it; nothing unfinished is kept.
class TConversion : public QObject {
    Q_OBJECT
  public:
    explicit TConversion(const TConvertTaskBase& task, QObject* parent = nullptr);
    ~TConversion() override;

    // Begins converting. Finished follows also when it cannot begin.
    void Start();
    // Ends the run early; Finished follows with the run stopped.
    void Stop();
    void Pause();
    void Resume();
    // Between Start and Finished.
    bool Running() const { return running_; }
    bool Paused();
    // The next picture encoded comes with PictureEncoded (a preview once a second costs one copy
    // a second).
    void WantPicture();

    // The task as it is converted.
    const TConvertTaskBase& Task() const { return *task_; }
    // Seconds to convert, and converted so far.
    double TotalSeconds();
    double ConvertedSeconds();
    // A progress calculator over this run.
    std::unique_ptr<TProcessInfoHelper> CreateProcessInfo();

    // How the run ended, once Finished has come.
    TConvertResult Result() const;
    TFailure Failure() const;
    const TTaskOutcome& Outcome() const { return task_->Outcome; }

  signals:
    // An output is opened: the decoded picture size and format, and the piece (segment or merge
    // item) index.
    void Began(int piece, int width, int height, int pixelFormat);
    // Pictures went into the output: how many since the last time, and where the output has got
    // to, in seconds.
    void Encoded(int pictures, double outputSeconds);
    void PictureEncoded(const reelcast::TSharedPicture& picture);
    void Finished(reelcast::TConvertResult result, const reelcast::TFailure& failure);

  private:
    void Ended();

    std::unique_ptr<TConvertTaskBase> task_;
    std::unique_ptr<TConvertController> controller_;
    bool running_ = false;
};

}  // namespace reelcast

Q_DECLARE_METATYPE(reelcast::TConvertResult)
Q_DECLARE_METATYPE(reelcast::TFailure)
