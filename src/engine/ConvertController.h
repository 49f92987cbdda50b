#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/DecoderBase.h"
#include "backends/EncoderObject.h"
#include "backends/Failure.h"
#include "backends/SourceStreamInfo.h"
#include "core/OutputFile.h"
#include "engine/EncodeQueue.h"
#include "engine/EncodedNotices.h"
#include "engine/PieceRun.h"
#include "engine/ProcessInfo.h"

namespace reelcast {

class TConvertTaskBase;
class TConvertController;
struct TSplitSegment;

// How a conversion ended; the first failure is kept.
enum class TConvertResult : uint8_t {
    Running = 0,
    Finished = 1,
    DecodingFailed = 2,
    OutputFailed = 3,
    VideoFailed = 4,
    AudioFailed = 5,
    CloseFailed = 6,
};

// Drives one task from its source to its output files: whole, segment by segment, split by
// size or merged.
//
// Threads: create, call and destroy a controller on the main thread. Decoder callbacks arrive on
// decoder threads; there the controller encodes, and hands every step of the batch to timers on
// the main thread. Everything it tells its owner (the four event handlers, the listeners' Begin,
// ShowFrame and End) is delivered on the main thread through its event loop, never from inside a
// call the owner made, so a handler may touch widgets, stop the controller or start the next task.
// Notices still queued when the controller is destroyed are dropped.
class TConvertController : public QObject {
    Q_OBJECT
  public:
    // An output is being opened: the decoded picture size and format, and the segment (or merge
    // item) index. Comes before the notices of that output's pictures.
    using BeginHandler = std::function<void(int width, int height, int index, int pixelFormat)>;
    // The task is done, whatever its result; comes once per successful Start, after every other
    // notice of the run.
    using FinishHandler = std::function<void()>;
    // Pictures and sound went into the output: counts since the previous notice, not one call
    // per picture.
    using VideoEncodedHandler = TEncodedNotices::PicturesHandler;
    using AudioEncodedHandler = TEncodedNotices::SoundHandler;

    explicit TConvertController(TConvertTaskBase* task);
    ~TConvertController() override;

    // Begins converting the task. False: decoding could not start, Result is DecodingFailed and
    // no finish notice follows.
    bool Start();
    // Any handler may be null. Set them before Start.
    void SetEventHandlers(BeginHandler begin, FinishHandler finish, VideoEncodedHandler video,
                          AudioEncodedHandler audio);
    // The next picture encoded is copied into the following video notice (a preview once a
    // second costs one copy a second).
    void WantEncodedPicture() { Notices.WantPicture(); }
    TEncoderObject* GetEncoder();
    void FreeEncoder();

    // The first of path, path_1, path_2 ... under which no file exists now. Outputs do not rely
    // on it: they reserve their names (TOutputFile), which other running jobs respect too.
    static QString MakeUniqueName(const QString& path);

    virtual bool Convert() = 0;
    virtual bool ConvertSegment(const TSplitSegment& segment) = 0;
    virtual void Stop() = 0;
    virtual bool IsConverting() = 0;
    virtual bool IsPaused() = 0;
    virtual void Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool IsStopped() = 0;
    virtual double GetPosition() = 0;
    virtual double GetDuration() = 0;
    virtual SourceStreamInfo GetSourceStreamInfo() = 0;
    // How much of the task there is to convert, and how much of it is converted, in seconds.
    virtual double TotalSeconds() = 0;
    virtual double ConvertedSeconds() = 0;
    std::unique_ptr<TProcessInfoHelper> CreateProcessInfo();

    TConvertResult ResultCode() const { return Result; }
    // Why the last run failed or was stopped; None when it converted everything.
    TFailure LastFailure() const;
    std::atomic<int> SegmentIndex{0};  // read by decoder threads

  protected:
    // The source being decoded now, as the checks at the end of its decoding need it.
    struct TSourceState {
        QString Path;
        double KnownDuration = -1;  // seconds; -1 when the source does not say
        bool Shrank = false;        // cut or replaced by a shorter file while it was read
    };
    virtual TSourceState CurrentSource() { return {}; }

    // The three handler sets a decoder is given.
    void InstallWholeFileHandlers(DecoderBase& decoder);
    // Gives decoder the media information and end handlers, with its pictures and sound going
    // through the encode queue to EncodePicture and EncodeSound. Both handlers run once
    // everything delivered before them has been encoded; the end handler on the encoding thread
    // when something was still queued.
    void SetQueuedCallbacks(DecoderBase& decoder, DecoderBase::MediaInfoCallback info,
                            DecoderBase::FinishedCallback end);
    // A stop: what waits in the encode queue goes unencoded, and decoding is told to stop.
    void DropQueued() { Queue->Drop(); }
    void InstallSegmentHandlers(DecoderBase& decoder);
    // Sets a result unless one other than 0 was set before.
    void SetResult(TConvertResult code);
    // Sets a failed result with its reason; the first failure is kept.
    void Fail(TConvertResult code, TFailure why);
    // A run that was asked to stop: what it was writing is not kept.
    void NoteStopped();
    bool Failed() const;
    // Why the current source cannot be decoded at all.
    TFailure SourceFailure();
    // Whether decoding reached where the piece ends (-1: the end of the source); a source that
    // shrank or stopped short of its known length fails the run. Call when the decoder has ended.
    bool CheckDecodedLength(double pieceEnd);
    // Any thread: the finish notice, and an output being opened, to the main thread.
    void Finish();
    // The task's outcome from this run's result; main thread.
    void RecordOutcome();
    void PostBegin(int width, int height, int index, int pixelFormat);
    // Opens a fresh output for task under the first free name of wanted, wanted_1 ...; result 3
    // when it cannot. EncoderLock held.
    bool OpenOutput(TConvertTaskBase* task, const QString& wanted);
    // Why the open encoder's last step failed, named after the final output.
    TFailure EncoderFailure();
    // Gives the closed output its final name, or removes it when the run failed or was stopped.
    // EncoderLock held.
    void FinishOutput();
    // Gives output its final name when keep, or removes it.
    void FinishOutput(std::unique_ptr<TOutputFile> output, bool keep);
    static TFailure FailureOf(TEncoderObject* encoder, const TOutputFile* output);
    // Returns once the output being completed in the background has its final name or is gone.
    void WaitForClosing();
    // Ends ClosingEncoder and gives ClosingHeld and ClosingOutput their final names, or removes
    // them.
    void CompleteClosing();
    // CompleteClosing on a thread of its own, or here when there is none to be had.
    void StartClosing();
    // Hands the held output to Closing once the encoder has completed it. EncoderLock held.
    void CommitHeldOutput();
    // Whether writing or completing the held output failed. EncoderLock held.
    bool HeldFailed();
    // A picture or sound block from the decoder: to the output of the piece it belongs to.
    bool EncodePicture(double start, double end, Picture* picture);
    bool EncodeSound(double start, double end, uint8_t* data, int length);
    // A picture or sound block of the current piece into the open output, on the output's time
    // line; by-size splitting closes one file and opens the next here.
    bool WritePicture(double start, double end, Picture* picture);
    bool WriteSound(double start, double end, uint8_t* data, int length);
    // Starts the next piece going into the open output right after what it holds already.
    void ContinueOutputAt(double pieceStart);
    // The source an output is opened for; a merge opens for every stream any item has.
    virtual SourceStreamInfo OutputSourceInfo() { return GetSourceStreamInfo(); }
    void CloseEncoder();
    virtual void OnSegmentTimer();
    // Switches a timer on from any thread.
    static void StartSoon(QTimer& timer);

    TConvertTaskBase* Task;
    QTimer SegmentTimer;
    double VideoTimeOffset = 0, AudioTimeOffset = 0;
    double LastVideoEnd = 0, LastAudioEnd = 0;
    // Where the open output ends so far: the offsets plus the last ends.
    double VideoOutputEnd = 0, AudioOutputEnd = 0;
    std::atomic<bool> StopRequested{false};
    std::atomic<TConvertResult> Result{TConvertResult::Running};
    std::atomic<bool> MediaInfoSeen{false};
    std::unique_ptr<TEncoderObject> Encoder;
    std::unique_ptr<TOutputFile> Output;  // the file Encoder writes
    // The piece before Output, kept: Encoder writes the last of its sound with Output's first.
    std::unique_ptr<TOutputFile> HeldOutput;
    std::thread Closing;  // completes the previous piece's output
    // What Closing completes, handed over before it starts; decided at the hand-over: whether it
    // is kept.
    std::unique_ptr<TEncoderObject> ClosingEncoder;
    std::unique_ptr<TOutputFile> ClosingOutput;
    std::unique_ptr<TOutputFile> ClosingHeld;  // kept when ClosingEncoder completes it
    bool ClosingKeep = false;
    std::recursive_mutex EncoderLock;  // opening, switching and closing against the callbacks
    mutable std::mutex FailureLock;
    TFailure Failure;
    QStringList Written;   // the outputs of this run that got their final names; FailureLock
    bool Running = false;  // between a Start that answered true and its finish notice
    // Segments that follow each other decode in one run; this hands them from output to output.
    TPieceRun Pieces;
    int RunLastSegment = 0;  // the last segment the current decoder run covers
    // The size and format of the pictures being decoded, as the media information gave them.
    int BeginWidth = 0, BeginHeight = 0, BeginFormat = 0;
    // Main thread only.
    BeginHandler OnBegin;
    FinishHandler OnFinish;
    TEncodedNotices Notices{this};
    // Between the decoder's threads and the encoder; made with the controller.
    std::unique_ptr<TEncodeQueue> Queue;

  private:
    // The output of the piece at index of a split.
    QString SegmentPath(int index) const;
    bool OpenSegmentOutput();
    // The current piece of a split by time holds as many frames as its length: its last picture
    // may be nearer the frame at the cut, which is the next piece's. EncoderLock held.
    void LimitPieceLength();
    bool CheckSizeSplit();
    // Carries the open encoder on into the output of the piece at index and hands the finished
    // file to the closing thread for its final name. NotPossible leaves everything as it was;
    // a failure is recorded. EncoderLock held.
    TContinuation ContinueOutput(int index);
    // Hands the open output to a thread of its own that completes it (the encoder's last
    // pictures, the file's index, its final name), so that the next piece is encoded meanwhile.
    // False when the run has failed. EncoderLock held.
    bool EndPiece();
    // The next segment of a run starts at boundary: its own output from there. EncoderLock held.
    bool NextPiece(double boundary);
    // The last of the checked segments from first on that follow each other without a gap, each
    // one fit to be converted.
    int LastOfRun(int first);
};

}  // namespace reelcast
