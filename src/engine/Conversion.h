#pragma once

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>

#include "backends/DecoderBase.h"
#include "backends/Failure.h"
#include "engine/ConversionPlan.h"
#include "engine/ConversionResult.h"
#include "engine/ConvertTask.h"
#include "engine/EncodeQueue.h"
#include "engine/EncodedNotices.h"
#include "engine/OutputStage.h"
#include "engine/PieceRun.h"
#include "engine/PieceSizeLimit.h"
#include "engine/ProcessInfo.h"
#include "engine/SharedPicture.h"

namespace reelcast {

// One run of one task, made for it and owned by whoever starts it (a batch, a command-line job).
// It converts a copy of the task taken when it is made, so the task itself may be edited, kept
// or removed meanwhile; the outcome is the owner's to put into the task.
//
// The task's plan (ConversionPlan.h) says which decoder runs make which files; the conversion
// drives the runs one after another: decoded pictures and sound go through the encode queue to
// the encoding thread, are cut into the run's pieces (TPieceRun) and written by the output stage,
// which hands each piece's file on to the next and closes them.
//
// Threads: make, call and destroy it on the main thread. What it tells arrives there through its
// signals, from the event loop and never from inside a call the owner made: Began whenever an
// output is opened, before that output's Encoded; Finished exactly once per Start, last, once
// every file of the run has its final name. Destroying a running conversion stops it; nothing
// unfinished is kept.
class TConversion : public QObject {
    Q_OBJECT
  public:
    explicit TConversion(const TConvertTaskBase& task, QObject* parent = nullptr);
    ~TConversion() override;

    // Begins converting; once only. Finished follows also when nothing can begin.
    void Start();
    // Ends the run early; Finished follows with the run stopped.
    void Stop();
    void Pause();
    void Resume();
    // Between Start and Finished.
    bool Running() const { return running_; }
    [[nodiscard]] bool Paused();
    // The next picture encoded comes with PictureEncoded (a preview once a second costs one copy
    // a second).
    void WantPicture() { notices_.WantPicture(); }
    // Whether each output is read back and checked once complete (it is unless told); before
    // Start.
    void SetVerifyOutputs(bool verify) { verifyOutputs_ = verify; }

    // The task as it is converted, and how.
    const TConvertTaskBase& Task() const { return *task_; }
    const TConversionPlan& Plan() const { return plan_; }
    // Seconds to convert, and converted so far.
    double TotalSeconds() const { return plan_.TotalSeconds; }
    double ConvertedSeconds();
    // A progress calculator over this run.
    std::unique_ptr<TProcessInfoHelper> CreateProcessInfo();

    // How the run ended, once Finished has come.
    TConvertResult Result() const { return result_; }
    TFailure Failure() const;
    const TTaskOutcome& Outcome() const { return outcome_; }

  signals:
    // An output is opened (or a joined piece begins): the decoded picture size and format, and
    // the piece (segment, or merge item) index.
    void Began(int piece, int width, int height, int pixelFormat);
    // Pictures went into the output: how many since the last time, and where the output has got
    // to, in seconds.
    void Encoded(int pictures, double outputSeconds);
    void PictureEncoded(const reelcast::TSharedPicture& picture);
    void Finished(reelcast::TConvertResult result, const reelcast::TFailure& failure);

  private:
    // The next run of the plan, or the end; main thread.
    void Step();
    // Starts the decoder of the current run; false when it cannot start.
    [[nodiscard]] bool StartRun();
    // The decoder's notices, on its threads and the encoding thread.
    [[nodiscard]] bool MediaInfo(const DecodedStreamInfo& info);
    [[nodiscard]] bool EncodePicture(double start, double end, Picture* picture);
    [[nodiscard]] bool EncodeSound(double start, double end, uint8_t* data, int length);
    [[nodiscard]] bool WritePicture(double start, double end, Picture* picture);
    [[nodiscard]] bool WriteSound(double start, double end, uint8_t* data, int length);
    [[nodiscard]] bool EncodeTrackSound(int track, double start, double end, uint8_t* data,
                                        int length);
    // What the run's output is made of besides its streams: the task's tags over its source's,
    // and the pass of an encode in two.
    TOutputSettings SettingsFor(const TPlannedRun& run) const;
    // The part of the run's source in the file now ends at portionEnd: its chapters go in.
    void WriteChapters(double portionEnd);
    // Reads the subtitle tracks the run's source keeps, for its output.
    void ReadSubtitles(const TPlannedRun& run);
    // A file reaching the size limit ends where the stream ahead has got.
    void CheckSize();
    // The current piece of the run is complete: the next one begins at boundary.
    [[nodiscard]] bool NextPiece(double boundary);
    // Tells the encoder how long the piece being written is, where the plan says.
    void LimitPieceLength();
    void RunEnded();
    // The run has ended and every file has its final name: Finished, from the event loop.
    void Finish();
    void Ended();

    void Fail(TConvertResult code, TFailure why);
    void NoteStopped();
    [[nodiscard]] bool Failed() const;
    // Why the current source cannot be decoded at all.
    TFailure SourceFailure();
    // Whether decoding reached where the run ends (-1: the end of the source); a source that
    // shrank or stopped short of its known length fails the run.
    void CheckDecodedLength(double runEnd);
    // Whether the decoder brought every stream the output needs and the source has, and about
    // as many pictures as the source holds; a decoder that loses one fails the run naming it.
    void CheckDecodedStreams(double runEnd);
    // The current run's span so far: where it begins, how long the source is for it, what came.
    TRunSpan RunSpan(double runEnd);
    // Fails the run when the time line written has run far beyond the source (a jump of the
    // timestamps); encoding thread, under the stage's lock.
    [[nodiscard]] bool WithinSource();
    void PostBegin(int piece);
    // A task with a size to fit in: its bit rate, and two passes where the encoder takes them.
    void FitTargetSize();
    [[nodiscard]] bool IsFirstPassFile(const QString& path) const;
    QString PathFor(const TPlannedRun& run, int piece) const;
    const TPlannedRun& CurrentRun() const { return plan_.Runs[static_cast<size_t>(run_.load())]; }

    std::unique_ptr<TConvertTaskBase> task_;
    std::vector<std::shared_ptr<const TSubtitleTrack>> subtitles_;  // of the file's first source
    TConversionPlan plan_;
    std::unique_ptr<QTemporaryDir> passFolder_;  // of an encode in two passes
    // A split by size; before the output stage, whose files tell it their sizes to the end.
    std::unique_ptr<TPieceSizeLimit> sizeLimit_;
    TEncodedNotices notices_{this};
    TOutputStage stage_;
    TPieceRun pieces_;
    std::unique_ptr<TEncodeQueue> queue_;
    std::unique_ptr<DecoderBase> decoder_;  // of the current run; main thread

    std::atomic<int> run_{-1};   // the current run of the plan; Step moves it on
    std::atomic<int> piece_{0};  // the piece being written; the encoding thread moves it on
    std::atomic<bool> stopRequested_{false};
    // What the current run's decoder brought: pictures, and seconds of sound.
    std::atomic<int64_t> runPictures_{0};
    std::atomic<double> runSound_{0};
    std::atomic<bool> mediaInfoSeen_{false};
    double runLength_ = -1;  // the current run's end on the source's time line; -1 unknown
    std::atomic<TConvertResult> result_{TConvertResult::Running};
    int beginWidth_ = 0, beginHeight_ = 0, beginFormat_ = 0;
    bool running_ = false;
    bool started_ = false;

    mutable std::mutex failureLock_;
    TFailure failure_;
    QStringList written_;  // the files of this run that got their final names; failureLock_
    std::vector<TOutputVerification> verifications_;  // of written_; failureLock_
    bool verifyOutputs_ = true;
    TTaskOutcome outcome_;
};

}  // namespace reelcast

Q_DECLARE_METATYPE(reelcast::TFailure)
