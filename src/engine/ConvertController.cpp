#include "engine/ConvertController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Desktop.h"
#include "core/FreedMemory.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/TaskLimits.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

namespace {

// Runs f on context's (the main) thread from its event loop, also when called there: the receiver
// then never runs inside a call of its own, and a destroyed context drops it.
template <typename F>
void Post(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace

// ---- the controller ----

TConvertController::TConvertController(TConvertTaskBase* task)
    : Task(task),
      Pieces([this](double start, double end,
                    Picture* picture) { return WritePicture(start, end, picture); },
             [this](double start, double end, uint8_t* data, int length) {
                 return WriteSound(start, end, data, length);
             },
             [this](double boundary) { return NextPiece(boundary); }) {
    SegmentTimer.setInterval(10);
    SegmentTimer.setSingleShot(true);
    connect(&SegmentTimer, &QTimer::timeout, this, [this] { OnSegmentTimer(); });
    Queue = std::make_unique<TEncodeQueue>(
        [this](double start, double end, Picture* picture) {
            return EncodePicture(start, end, picture);
        },
        [this](double start, double end, uint8_t* data, int length) {
            return EncodeSound(start, end, data, length);
        });
}

TConvertController::~TConvertController() {
    // Destroyed before its finish notice: nothing of the unfinished run is kept.
    if (Running && Task->Outcome.Kind == TOutcomeKind::Converting)
        Task->Outcome = {TOutcomeKind::Stopped, QStringLiteral("the conversion was stopped"), {}};
    Queue.reset();  // before the encoder it feeds
    WaitForClosing();
    SegmentTimer.stop();
    FreeEncoder();
    // A batch stays as small as its largest task.
    ReturnFreedMemory();
}

std::unique_ptr<TProcessInfoHelper> TConvertController::CreateProcessInfo() {
    return std::make_unique<TProcessInfoHelper>([this] { return TotalSeconds(); },
                                                [this] { return ConvertedSeconds(); });
}

// A QTimer may be started only from its own thread. The queued call makes that thread do it,
// whichever thread asks.
void TConvertController::StartSoon(QTimer& timer) {
    QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

bool TConvertController::Start() {
    Result = TConvertResult::Running;
    StopRequested = false;
    SegmentIndex = 0;
    VideoTimeOffset = AudioTimeOffset = 0;
    LastVideoEnd = LastAudioEnd = 0;
    VideoOutputEnd = AudioOutputEnd = 0;
    {
        std::lock_guard lock(FailureLock);
        Failure = {};
        Written.clear();
    }
    WaitForClosing();
    Queue->Reopen();
    Pieces.Clear();
    // What killed runs left in the output folder goes before anything new is written there.
    if (!Task->OutputFile.isEmpty())
        RemoveStaleTemporaries(QFileInfo(Task->OutputFile).path());
    Task->Outcome = {TOutcomeKind::Converting, {}, {}};
    Running = true;
    if (Task->SplitInfo.IsSplitActive()) {
        SegmentTimer.start();
        return true;
    }
    MediaInfoSeen = false;
    const bool ok = Convert();
    if (!ok) {
        Fail(TConvertResult::DecodingFailed, SourceFailure());
        CloseEncoder();  // opened when the failure came after the media information
        Running = false;
        RecordOutcome();
    }
    return ok;
}

void TConvertController::SetEventHandlers(BeginHandler begin, FinishHandler finish,
                                          VideoEncodedHandler video, AudioEncodedHandler audio) {
    OnBegin = std::move(begin);
    OnFinish = std::move(finish);
    Notices.SetHandlers(std::move(video), std::move(audio));
}

// The encoder stays the controller's. The pointer is good only until the encoder is reset or
// handed to the closing thread, so EncoderLock has to be held while it is used.
TEncoderObject* TConvertController::GetEncoder() {
    std::lock_guard lock(EncoderLock);
    if (!Encoder)
        Encoder = CreateEncoderObject(Task->Profile.ProfileType);
    return Encoder.get();
}

// Nothing is ended or committed here: a held output destroyed uncommitted is removed from the
// disk.
void TConvertController::FreeEncoder() {
    std::lock_guard lock(EncoderLock);
    Encoder.reset();
    HeldOutput.reset();
}

// Only a running result changes, so Finished set after a failure leaves the failure in place.
void TConvertController::SetResult(TConvertResult code) {
    TConvertResult expected = TConvertResult::Running;
    Result.compare_exchange_strong(expected, code);
}

void TConvertController::Finish() {
    WaitForClosing();  // every output of the run has its final name before the end is told
    Post(this, [this] {
        Notices.Flush();
        Running = false;
        RecordOutcome();
        if (OnFinish)
            OnFinish();
    });
}

void TConvertController::PostBegin(int width, int height, int index, int pixelFormat) {
    Post(this, [=, this] {
        if (OnBegin)
            OnBegin(width, height, index, pixelFormat);
    });
}

void TConvertController::ContinueOutputAt(double pieceStart) {
    // Pictures and sound of the piece keep their places to each other: both start after the
    // longer of the two the output holds.
    const double end = std::max(VideoOutputEnd, AudioOutputEnd);
    VideoTimeOffset = AudioTimeOffset = end - pieceStart;
}

// Ends the open output and gives it its final name, or removes it when the run has failed or been
// stopped. Without an encoder it only waits for the closing thread, so several end paths may call
// it.
void TConvertController::CloseEncoder() {
    std::lock_guard lock(EncoderLock);
    WaitForClosing();
    if (!Encoder)
        return;
    MyCursor busy;  // closing can take a while; a no-op off the main thread
    const bool ended = Encoder->EndEncode();
    // The reason is read from the encoder and the output, so it is taken before either goes.
    if (!ended)
        Fail(TConvertResult::CloseFailed, EncoderFailure());
    // Asked after EndEncode, which may bring the held piece its last sound, and before the encoder
    // is gone.
    const bool heldComplete = Encoder->PreviousOutput() == TPreviousOutput::Complete;
    Encoder.reset();
    FinishOutput(std::move(HeldOutput), heldComplete);
    FinishOutput();
}

// ---- whole file ----

void TConvertController::SetQueuedCallbacks(DecoderBase& decoder,
                                            DecoderBase::MediaInfoCallback info,
                                            DecoderBase::FinishedCallback end) {
    // An output without pictures needs only how far they reach, for the length check.
    decoder.SetVideoWanted(!ProfileFlag(Task->Profile, "vn"));
    decoder.SetVideoThreads(DecoderThreadsBeside(Task->Profile));
    decoder.SetCallbacks(
        [this, info = std::move(info)](const DecodedStreamInfo* stream) {
            Queue->Drain();  // what an earlier piece left is in its output
            return info(stream);
        },
        [this](double start, double end, Picture* picture) {
            return Queue->PutPicture(start, end, picture);
        },
        [this](double start, double end, uint8_t* data, int length) {
            return Queue->PutSound(start, end, data, length);
        },
        // Not waited for here: the DirectShow decoder ends on the main thread, which must not
        // stall behind a slow encoder.
        [this, &decoder, end = std::move(end)] {
            const double passed = decoder.PassedVideoEnd();
            Queue->PutEnd([this, passed, end] {
                if (passed >= 0) {
                    // The pictures passed by count as decoded: they were there to be read.
                    std::lock_guard lock(EncoderLock);
                    LastVideoEnd = std::max(LastVideoEnd, passed);
                }
                end();
            });
        });
}

void TConvertController::InstallWholeFileHandlers(DecoderBase& decoder) {
    SetQueuedCallbacks(
        decoder,
        [this](const DecodedStreamInfo* info) {
            std::lock_guard lock(EncoderLock);
            MediaInfoSeen = true;
            if (!OpenOutput(Task, Task->OutputFile))
                return false;
            PostBegin(info->Stream.Width, info->Stream.Height, 0, info->Stream.PixelFormat);
            return true;
        },
        [this] {
            // The length is checked before the output is closed: a failure recorded here makes
            // CloseEncoder remove the short output instead of naming it.
            if (StopRequested)
                NoteStopped();
            else if (MediaInfoSeen)
                CheckDecodedLength(-1);
            // Closed before Finished is set, because Fail changes only a running result and a
            // failed close would otherwise be lost.
            CloseEncoder();
            // An end without media information: decoding never started.
            if (MediaInfoSeen || StopRequested)
                SetResult(TConvertResult::Finished);
            else
                Fail(TConvertResult::DecodingFailed, SourceFailure());
            Finish();
        });
}

// ---- segments ----

void TConvertController::OnSegmentTimer() {
    // Starts the next decoder run of a split task, or ends the task. After a run that went well,
    // the end handler moves SegmentIndex on and starts the timer again, so one more call than
    // there are runs finishes the task.
    SegmentTimer.stop();
    const TSplitInfo& split = Task->SplitInfo;
    auto done = [this] {
        CloseEncoder();
        SetResult(TConvertResult::Finished);
        Finish();
    };
    if (StopRequested) {
        NoteStopped();
        StopRequested = false;
        done();
        return;
    }
    TSplitSegment segment;
    // A split by size is one run over the source; its end handler leaves SegmentIndex above 0,
    // which says here that it is done.
    if (split.SplitMode == TSplitMode::BySize) {
        if (SegmentIndex != 0)
            return done();
    } else {
        int found = -1;
        for (int i = SegmentIndex; i < static_cast<int>(split.Segments.size()); ++i)
            if (split.Segments[i]->Checked) {
                found = i;
                break;
            }
        if (found < 0)
            return done();
        SegmentIndex = found;
        segment = *split.Segments[found];
        // A decoder asked for a piece that is not there may give the last key frame's pictures.
        if (const QString problem = CheckSegment(segment, CurrentSource().KnownDuration);
            !problem.isEmpty()) {
            TFailure f;
            f.Kind = TFailureKind::Refused;
            f.Why = problem;
            Fail(TConvertResult::DecodingFailed, f);
            CloseEncoder();
            Finish();
            return;
        }
    }
    if (split.SplitMode != TSplitMode::BySize) {
        // Segments that follow each other are one decoder run, handed from output to output.
        RunLastSegment = LastOfRun(SegmentIndex);
        // The run reaches to the end of its last segment: 0-10 and 10-20 are decoded as 0-20, and
        // Pieces cuts at 10.
        segment.EndTime = split.Segments[RunLastSegment]->EndTime;
    }
    const double start = segment.StartTime == -1 ? 0 : segment.StartTime;
    {
        std::lock_guard lock(EncoderLock);
        // The next piece of an open output follows what it holds; a new output starts at 0.
        if (!Encoder)
            VideoOutputEnd = AudioOutputEnd = 0;
        ContinueOutputAt(start);
    }
    MediaInfoSeen = false;
    if (!ConvertSegment(segment)) {
        // The source cannot be decoded now: the task ends here instead of waiting for ever.
        Fail(TConvertResult::DecodingFailed, SourceFailure());
        CloseEncoder();
        Finish();
    }
}

// Gives the last segment that can share the decoder run beginning at first. Each one added must be
// checked, pass CheckSegment and start exactly where the one before ends: with 0-10, 10-20 and
// 30-40, first 0 gives 1. An end below 0 is no time to cut at, so the run stops there.
int TConvertController::LastOfRun(int first) {
    const auto& segments = Task->SplitInfo.Segments;
    const double known = CurrentSource().KnownDuration;
    int last = first;
    for (int k = first + 1; k < static_cast<int>(segments.size()); ++k) {
        const TSplitSegment& before = *segments[k - 1];
        const TSplitSegment& next = *segments[k];
        if (!next.Checked || before.EndTime < 0 || next.StartTime != before.EndTime ||
            !CheckSegment(next, known).isEmpty())
            break;
        last = k;
    }
    return last;
}

bool TConvertController::OpenOutput(TConvertTaskBase* task, const QString& wanted) {
    Encoder.reset();
    HeldOutput.reset();
    Output.reset();
    // A profile that may not be used takes no name either (its extension may lead elsewhere).
    if (const QString problem = CheckProfile(task->Profile); !problem.isEmpty()) {
        TFailure f;
        f.Kind = TFailureKind::Refused;
        f.Why = problem;
        Fail(TConvertResult::OutputFailed, f);
        return false;
    }
    // The name is taken here, for this job alone; the output appears under it only when done.
    auto file = std::make_unique<TOutputFile>();
    if (!file->Reserve(wanted)) {
        Fail(TConvertResult::OutputFailed, ReserveFailure(*file, wanted));
        return false;
    }
    Output = std::move(file);
    TEncoderObject* e = GetEncoder();
    const bool ok = e &&
                    e->Open(task->OutputSettings(), Output->TemporaryPath(), OutputSourceInfo()) &&
                    e->BeginEncode();
    if (!ok) {
        Fail(TConvertResult::OutputFailed, EncoderFailure());
        Encoder.reset();
        Output.reset();
    }
    return ok;
}

QString TConvertController::SegmentPath(int index) const {
    return SegmentOutputPath(*Task, index);
}

bool TConvertController::OpenSegmentOutput() {
    std::lock_guard lock(EncoderLock);
    if (!OpenOutput(Task, SegmentPath(SegmentIndex)))
        return false;
    LimitPieceLength();
    return true;
}

// Tells the encoder how long the current piece is meant to be: a segment from 10 to 20 gives 10. A
// joined output gets no limit, as later pieces follow in it; nor does a split by size or a segment
// whose end is below 0.
void TConvertController::LimitPieceLength() {
    const TSplitInfo& split = Task->SplitInfo;
    if (!Encoder || split.SplitMode == TSplitMode::BySize || split.WholeOne ||
        SegmentIndex >= static_cast<int>(split.Segments.size()))
        return;
    const TSplitSegment& piece = *split.Segments[SegmentIndex];
    const double start = piece.StartTime == -1 ? 0 : piece.StartTime;
    // A length it cannot take leaves the piece as long as its pictures.
    if (piece.EndTime > start)
        Encoder->SetOutputEnd(piece.EndTime - start);
}

// While Pieces is active, it decides which piece a picture belongs to and comes back through the
// callbacks set in the constructor, WritePicture and NextPiece; otherwise the picture is written
// at once.
bool TConvertController::EncodePicture(double start, double end, Picture* picture) {
    std::lock_guard lock(EncoderLock);
    return Pieces.Active() ? Pieces.Picture(start, end, picture)
                           : WritePicture(start, end, picture);
}

bool TConvertController::EncodeSound(double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(EncoderLock);
    return Pieces.Active() ? Pieces.Sound(start, end, data, length)
                           : WriteSound(start, end, data, length);
}

bool TConvertController::WritePicture(double start, double end, Picture* picture) {
    std::lock_guard lock(EncoderLock);
    const double offset = VideoTimeOffset;
    const bool ok = Encoder && Encoder->EncodeVideo(picture, offset + start, offset + end);
    LastVideoEnd = end;
    if (!ok) {
        // This picture may have completed the held piece before failing, or failed it.
        Fail(TConvertResult::VideoFailed,
             HeldFailed() ? FailureOf(Encoder.get(), HeldOutput.get()) : EncoderFailure());
        CommitHeldOutput();
        return false;
    }
    Notices.PictureEncoded(picture, start + offset, end + offset);
    CommitHeldOutput();
    return CheckSizeSplit();
}

bool TConvertController::WriteSound(double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(EncoderLock);
    const double offset = AudioTimeOffset;
    // Sound from before the piece (a key-frame seek starts early) is cut off; sound only
    // stamped a little early is not.
    if (offset + start < -kSoundTimeRounding) {
        const SourceStreamInfo s = GetSourceStreamInfo();
        const int frameBytes = 2 * std::max(1, s.Channels);
        const auto skip =
            static_cast<int64_t>(std::ceil(-(offset + start) * s.SampleRate)) * frameBytes;
        LastAudioEnd = end;
        if (s.SampleRate <= 0 || skip >= length)
            return true;
        data += skip;
        length -= static_cast<int>(skip);
        start = -offset;
    }
    const bool ok = Encoder && Encoder->EncodeAudio(data, length, offset + start, offset + end);
    LastAudioEnd = end;
    if (!ok) {
        // This block may have completed the held piece before failing, or failed it.
        Fail(TConvertResult::AudioFailed,
             HeldFailed() ? FailureOf(Encoder.get(), HeldOutput.get()) : EncoderFailure());
        CommitHeldOutput();
        return false;
    }
    Notices.SoundEncoded(length, start + offset, end + offset);
    CommitHeldOutput();
    return CheckSizeSplit();
}

bool TConvertController::CheckSizeSplit() {
    const TSplitInfo& split = Task->SplitInfo;
    if (split.SplitMode != TSplitMode::BySize || !Encoder || Pieces.Waiting())
        return true;
    const int64_t limit = static_cast<int64_t>(split.SplitSizeMB) << 20;
    if (Encoder->GetOutputSize() < limit)
        return true;
    // The decoder brings one stream ahead of the other (its pictures wait in frame threads, a
    // file may interleave its sound early): the file ends where the one ahead has got, so both
    // go on in the next file from the same moment of the source.
    Pieces.AddBoundary(std::max(LastVideoEnd, LastAudioEnd));
    return true;
}

bool TConvertController::NextPiece(double boundary) {
    if (Task->SplitInfo.WholeOne && Task->SplitInfo.SplitMode != TSplitMode::BySize) {
        // The output goes on: the run's times already follow each other.
        ++SegmentIndex;
        PostBegin(BeginWidth, BeginHeight, SegmentIndex, BeginFormat);
        return true;
    }
    const TContinuation c = ContinueOutput(SegmentIndex + 1);
    if (c != TContinuation::Continued && (c != TContinuation::NotPossible || !EndPiece()))
        return false;
    VideoTimeOffset = AudioTimeOffset = -boundary;
    ++SegmentIndex;
    PostBegin(BeginWidth, BeginHeight, SegmentIndex, BeginFormat);
    if (c == TContinuation::Continued) {
        LimitPieceLength();
        return true;
    }
    return OpenSegmentOutput();
}

void TConvertController::InstallSegmentHandlers(DecoderBase& decoder) {
    SetQueuedCallbacks(
        decoder,
        [this](const DecodedStreamInfo* info) {
            MediaInfoSeen = true;
            PostBegin(info->Stream.Width, info->Stream.Height, SegmentIndex,
                      info->Stream.PixelFormat);
            const TSplitInfo& split = Task->SplitInfo;
            std::lock_guard lock(EncoderLock);
            BeginWidth = info->Stream.Width;
            BeginHeight = info->Stream.Height;
            BeginFormat = info->Stream.PixelFormat;
            std::vector<double> boundaries;
            if (split.SplitMode != TSplitMode::BySize)
                for (int k = SegmentIndex; k < RunLastSegment; ++k)
                    boundaries.push_back(split.Segments[k]->EndTime);
            const SourceStreamInfo s = GetSourceStreamInfo();
            const bool joined = split.WholeOne && split.SplitMode != TSplitMode::BySize;
            Pieces.Start(std::move(boundaries),
                         joined ? TPieceRun::TOutputs::Joined : TPieceRun::TOutputs::Separate,
                         info->HasVideo, info->HasAudio, s.SampleRate, s.Channels);
            const bool newOutput = split.SplitMode == TSplitMode::BySize || !split.WholeOne ||
                                   SegmentIndex == split.FirstCheckedSegment() || !Encoder;
            if (!newOutput)
                return true;
            return OpenSegmentOutput();
        },
        [this] {
            const TSplitInfo& split = Task->SplitInfo;
            {
                std::lock_guard lock(EncoderLock);
                // What waits for a boundary goes on into its pieces; a stop throws it away.
                if (!StopRequested && !Failed() && MediaInfoSeen)
                    Pieces.Finish();
                Pieces.Clear();
                VideoOutputEnd = VideoTimeOffset + LastVideoEnd;
                AudioOutputEnd = AudioTimeOffset + LastAudioEnd;
            }
            if (!MediaInfoSeen && !StopRequested) {
                // This segment could not be decoded: the task ends here.
                Fail(TConvertResult::DecodingFailed, SourceFailure());
                CloseEncoder();
                Finish();
                return;
            }
            if (StopRequested) {
                NoteStopped();
            } else {
                const int index = SegmentIndex;
                const bool pieces = split.SplitMode != TSplitMode::BySize &&
                                    index < static_cast<int>(split.Segments.size());
                CheckDecodedLength(pieces ? split.Segments[index]->EndTime : -1);
            }
            if (Failed()) {
                // Nothing more of a failed task is made.
                CloseEncoder();
                Finish();
                return;
            }
            const bool close = StopRequested || split.SplitMode == TSplitMode::BySize ||
                               !split.WholeOne || SegmentIndex == split.LastCheckedSegment();
            if (close)
                CloseEncoder();
            ++SegmentIndex;
            StartSoon(SegmentTimer);
        });
}

// ---- names ----

QString TConvertController::MakeUniqueName(const QString& path) {
    // Number 0 is tried first, then upwards until nothing exists under the name. The name is not
    // reserved: nothing is created here.
    for (int n = 0;; ++n) {
        const QString candidate = NumberedName(path, n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

}  // namespace reelcast
