#include "engine/Conversion.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "backends/DirectShowDecoder.h"
#include "core/FreedMemory.h"
#include "core/OutputFile.h"
#include "engine/FailureText.h"
#include "engine/RetiredDecoders.h"
#include "engine/SourceCheck.h"
#include "engine/SourceDecoder.h"
#include "engine/Subtitles.h"
#include "engine/TargetSize.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

namespace {

// Slack for the length a decoder reaches against what the source says it holds.
constexpr double kLengthSlack = 1.0;

// Runs f on context's (the main) thread from its event loop, also when called there: the receiver
// then never runs inside a call of its own, and a destroyed context drops it.
template <typename F>
void Post(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// The split by size of a file whose profile's bit rates say how fast it grows.
std::unique_ptr<TPieceSizeLimit> MakeSizeLimit(int64_t limit, const TProfile& profile) {
    const double bits = (ProfileFlag(profile, "vn") ? 0.0 : ProfileBitrate(profile, "b")) +
                        (ProfileFlag(profile, "an") ? 0.0 : ProfileBitrate(profile, "ab"));
    return std::make_unique<TPieceSizeLimit>(limit, bits / 8);
}

}  // namespace

TConversion::TConversion(const TConvertTaskBase& task, QObject* parent)
    : QObject(parent),
      task_(task.Clone()),
      plan_(PlanConversion(*task_)),
      sizeLimit_(plan_.SizeLimit > 0 ? MakeSizeLimit(plan_.SizeLimit, task_->Profile) : nullptr),
      stage_([this](TConvertResult code, TFailure why) { Fail(code, std::move(why)); },
             [this](const QString& path, const TOutputVerification& verification) {
                 if (IsFirstPassFile(path))
                     return;  // what the first of two passes wrote only taught the encoder
                 if (sizeLimit_)
                     sizeLimit_->Completed(QFileInfo(path).size());
                 std::lock_guard lock(failureLock_);
                 written_ << path;
                 if (verification.Checked())
                     verifications_.push_back(verification);
             },
             [this] { return Failed(); }, [this] { return stopRequested_.load(); }, notices_),
      pieces_([this](double start, double end,
                     Picture* picture) { return WritePicture(start, end, picture); },
              [this](double start, double end, uint8_t* data, int length) {
                  return WriteSound(start, end, data, length);
              },
              [this](double boundary) { return NextPiece(boundary); }, TPieceRun::kHeldBytes,
              [this](int track, double start, double end, uint8_t* data, int length) {
                  return stage_.WriteTrackSound(track, start, end, data, length);
              }) {
    queue_ = std::make_unique<TEncodeQueue>(
        [this](double start, double end, Picture* picture) {
            return EncodePicture(start, end, picture);
        },
        [this](double start, double end, uint8_t* data, int length) {
            return EncodeSound(start, end, data, length);
        },
        [this](int track, double start, double end, uint8_t* data, int length) {
            return EncodeTrackSound(track, start, end, data, length);
        });
    if (task_->TargetSize > 0)
        FitTargetSize();
    notices_.SetHandlers(
        [this](const TEncodedPictures& encoded) {
            emit Encoded(encoded.Count, encoded.End);
            if (encoded.Latest)
                emit PictureEncoded(encoded.Latest);
        },
        nullptr);
}

void TConversion::FitTargetSize() {
    TFailure why = FitToTargetSize(*task_, plan_);
    if (!why.IsSet() && !plan_.Runs.empty() && plan_.Runs.front().Pass == 1) {
        // The passes' statistics and the first pass's file live in a folder of this conversion
        // alone, removed with it whatever the end.
        passFolder_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/reelcast-XXXXXX"));
        if (!passFolder_->isValid()) {
            why.Kind = TFailureKind::Refused;
            why.Why = QStringLiteral("no private folder could be made for the two passes: %1")
                          .arg(passFolder_->errorString());
        }
    }
    if (why.IsSet())
        for (TPlannedRun& run : plan_.Runs)
            run.Refused = why;
}

bool TConversion::IsFirstPassFile(const QString& path) const {
    return passFolder_ &&
           QFileInfo(path).absolutePath() == QDir(passFolder_->path()).absolutePath();
}

TOutputSettings TConversion::SettingsFor(const TPlannedRun& run) const {
    TOutputSettings settings = run.Source->OutputSettings();
    // A merge's file carries the merge's own tags; its items keep their crop and zoom.
    if (run.Source != task_.get())
        settings.Metadata = task_->OutputSettings().Metadata;
    if (task_->KeepSourceTags)
        settings.SourceTags = run.Source->VideoInfo.facts.Tags;
    settings.Subtitles = subtitles_;
    if (run.Pass > 0 && passFolder_) {
        settings.Pass = run.Pass;
        settings.StatsPath = passFolder_->filePath(QStringLiteral("passes.log"));
    }
    return settings;
}

QString TConversion::PathFor(const TPlannedRun& run, int piece) const {
    if (run.Pass == 1 && passFolder_)
        return passFolder_->filePath(QStringLiteral("first-pass.") + task_->Profile.Ext);
    return plan_.PiecePath(*task_, piece);
}

TConversion::~TConversion() {
    notices_.SetHandlers(nullptr, nullptr);
    if (decoder_) {
        stopRequested_ = true;
        queue_->Drop();
        (void)decoder_->Stop();
        if (decoder_->AbandonWhileOpening())
            RetireDecoder(std::move(decoder_));  // its open does not answer; it calls nobody
    }
    decoder_.reset();  // its threads call in here
    queue_.reset();    // before the stage it feeds
    // A piece still being completed tells of itself; nothing else is kept.
    stage_.WaitForClosing();
    // A batch stays as small as its largest task.
    ReturnFreedMemory();
}

void TConversion::Start() {
    if (started_)
        return;
    started_ = running_ = true;
    // What killed runs left in the output folder goes before anything new is written there.
    if (!task_->OutputFile.isEmpty())
        RemoveStaleTemporaries(QFileInfo(task_->OutputFile).path());
    Step();
}

void TConversion::Step() {
    auto done = [this] {
        stage_.Close();
        TConvertResult expected = TConvertResult::Running;
        result_.compare_exchange_strong(expected, TConvertResult::Finished);
        Finish();
    };
    if (stopRequested_) {
        NoteStopped();
        return done();
    }
    if (++run_ >= static_cast<int>(plan_.Runs.size()))
        return done();
    const TPlannedRun& run = CurrentRun();
    if (run.Refused.IsSet()) {
        Fail(TConvertResult::DecodingFailed, run.Refused);
        stage_.Close();
        Finish();
        return;
    }
    piece_ = run.FirstPiece;
    // What the first of two passes writes is thrown away: it is not worth reading back.
    stage_.SetVerify(verifyOutputs_ && !(run.Pass == 1 && passFolder_));
    {
        const TVideoInfoReader& info = run.Source->VideoInfo;
        const double length = info.durationKnown && info.duration > 0 ? info.duration : -1;
        runLength_ = run.End >= 0 && (length < 0 || run.End < length) ? run.End : length;
    }
    stage_.ContinueAt(std::max(0.0, run.Start));
    stage_.SetSource(StreamsOf(*run.Source, PictureDepthFor(task_->Profile)));
    stage_.SetChapters(run.Source->VideoInfo.facts.Chapters);
    ReadSubtitles(run);
    mediaInfoSeen_ = false;
    if (!StartRun()) {
        // The source cannot be decoded now: the task ends here instead of waiting for ever.
        Fail(TConvertResult::DecodingFailed, SourceFailure());
        stage_.Close();
        Finish();
    }
}

bool TConversion::StartRun() {
    const TPlannedRun& run = CurrentRun();
    decoder_.reset();
    runPictures_ = 0;
    runSound_ = 0;
    decoder_ = MakeDecoder(*run.Source, PictureDepthFor(task_->Profile));
    DecoderBase* d = decoder_.get();
    // An output without pictures needs only how far they reach, for the length check.
    d->SetVideoWanted(!ProfileFlag(task_->Profile, "vn"));
    d->SetVideoThreads(DecoderThreadsBeside(task_->Profile));
    d->SetCallbacks(
        [this](const DecodedStreamInfo* info) {
            queue_->Drain();  // what an earlier piece left is in its output
            return MediaInfo(*info);
        },
        [this](double start, double end, Picture* picture) {
            return queue_->PutPicture(start, end, picture);
        },
        [this](double start, double end, uint8_t* data, int length) {
            return queue_->PutSound(start, end, data, length);
        },
        // Not waited for here: the DirectShow decoder ends on the main thread, which must not
        // stall behind a slow encoder.
        [this, d] {
            const double passed = d->PassedVideoEnd();
            queue_->PutEnd([this, passed] {
                // The pictures passed by count as decoded: they were there to be read.
                if (passed >= 0)
                    stage_.NotePassedPictures(passed);
                RunEnded();
            });
        });
    d->SetTrackCallback([this](int track, double start, double end, uint8_t* data, int length) {
        return queue_->PutTrackSound(track, start, end, data, length);
    });
    d->SetDecodeRange(run.Start, run.End);
    return d->StartDecode();
}

bool TConversion::MediaInfo(const DecodedStreamInfo& info) {
    std::lock_guard lock(stage_.Lock());
    mediaInfoSeen_ = true;
    beginWidth_ = info.Stream.Width;
    beginHeight_ = info.Stream.Height;
    beginFormat_ = info.Stream.PixelFormat;
    const TPlannedRun& run = CurrentRun();
    const SourceStreamInfo source = StreamsOf(*run.Source, PictureDepthFor(task_->Profile));
    pieces_.Start(run.Cuts,
                  run.Outputs == TRunOutputs::Joined ? TPieceRun::TOutputs::Joined
                                                     : TPieceRun::TOutputs::Separate,
                  info.HasVideo, info.HasAudio, source.SampleRate, source.Channels);
    std::vector<std::pair<int, int>> further;
    for (const TSoundTrack& t : source.FurtherTracks)
        further.emplace_back(t.SampleRate, t.Channels);
    pieces_.SetFurtherTracks(std::move(further));
    if (run.OpensOutput || !stage_.IsOpen()) {
        if (!stage_.Open(*run.Source, SettingsFor(run), PathFor(run, piece_), run.OutputSource))
            return false;
        LimitPieceLength();
    } else if (run.EndsItem && !stage_.Configure(source, run.Source->Crop, run.Source->ZoomMode)) {
        return false;
    }
    PostBegin(piece_);
    return true;
}

bool TConversion::EncodePicture(double start, double end, Picture* picture) {
    std::lock_guard lock(stage_.Lock());
    ++runPictures_;
    return pieces_.Active() ? pieces_.Picture(start, end, picture)
                            : WritePicture(start, end, picture);
}

bool TConversion::EncodeSound(double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(stage_.Lock());
    runSound_ += std::max(0.0, end - start);
    return pieces_.Active() ? pieces_.Sound(start, end, data, length)
                            : WriteSound(start, end, data, length);
}

bool TConversion::WithinSource() {
    if (!FarBeyondLength(stage_.DecodedEnd(), RunSpan(runLength_)))
        return true;
    TFailure f;
    f.Kind = TFailureKind::OutputImplausible;
    f.Subject = CurrentRun().Source->VideoInfo.Path();
    f.Why = JumpedTimelineWhy(RunSpan(runLength_));
    Fail(TConvertResult::DecodingFailed, f);
    return false;
}

bool TConversion::EncodeTrackSound(int track, double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(stage_.Lock());
    return pieces_.Active() ? pieces_.TrackSound(track, start, end, data, length)
                            : stage_.WriteTrackSound(track, start, end, data, length);
}

bool TConversion::WritePicture(double start, double end, Picture* picture) {
    if (!stage_.WritePicture(start, end, picture) || !WithinSource())
        return false;
    CheckSize();
    return true;
}

bool TConversion::WriteSound(double start, double end, uint8_t* data, int length) {
    if (!stage_.WriteSound(start, end, data, length) || !WithinSource())
        return false;
    CheckSize();
    return true;
}

void TConversion::CheckSize() {
    if (!sizeLimit_ || !stage_.IsOpen() || pieces_.Waiting())
        return;
    TPieceSizeLimit::TState state;
    state.Size = stage_.OutputSize();
    state.Written = stage_.WrittenSeconds();
    stage_.StillToCome(state.Behind, state.Held);
    if (!sizeLimit_->ShouldEnd(state))
        return;
    // The decoder brings one stream ahead of the other (its pictures wait in frame threads, a
    // file may interleave its sound early): the file ends where the one ahead has got, so both
    // go on in the next file from the same moment of the source.
    if (pieces_.AddBoundary(stage_.DecodedEnd()))
        sizeLimit_->Cut(state);
}

bool TConversion::NextPiece(double boundary) {
    const TPlannedRun& run = CurrentRun();
    if (run.Outputs == TRunOutputs::Joined) {
        // The file goes on: the run's times already follow each other.
        ++piece_;
        PostBegin(piece_);
        return true;
    }
    WriteChapters(boundary);
    const TContinuation c = stage_.ContinueInto(plan_.PiecePath(*task_, piece_ + 1));
    if (c != TContinuation::Continued && (c != TContinuation::NotPossible || !stage_.EndPiece()))
        return false;
    stage_.StartPieceAt(boundary);
    ++piece_;
    PostBegin(piece_);
    if (c != TContinuation::Continued &&
        !stage_.Open(*run.Source, SettingsFor(run), PathFor(run, piece_), run.OutputSource))
        return false;
    LimitPieceLength();
    return true;
}

void TConversion::ReadSubtitles(const TPlannedRun& run) {
    // A file keeps the tracks it was opened with; a later item of a merge fills them as it has.
    std::vector<std::shared_ptr<const TSubtitleTrack>> tracks;
    for (const int index : KeptSubtitles(*run.Source))
        if (auto track = ReadSubtitleTrack(run.Source->VideoInfo.Path(), index))
            tracks.push_back(std::move(track));
    if (!stage_.IsOpen())
        subtitles_ = tracks;
    stage_.SetSubtitles(std::move(tracks), run.End);
}

void TConversion::WriteChapters(double portionEnd) {
    // Chapters are what a file may go without: one it cannot take leaves it as it is.
    static_cast<void>(stage_.WriteChapters(portionEnd));
}

void TConversion::LimitPieceLength() {
    const TPlannedRun& run = CurrentRun();
    const size_t k = static_cast<size_t>(piece_ - run.FirstPiece);
    if (k < run.PieceLengths.size() && run.PieceLengths[k] > 0)
        stage_.LimitLength(run.PieceLengths[k]);
}

void TConversion::RunEnded() {
    const TPlannedRun& run = CurrentRun();
    {
        std::lock_guard lock(stage_.Lock());
        // What waits for a boundary goes on into its pieces; a stop throws it away.
        if (!stopRequested_ && !Failed() && mediaInfoSeen_)
            (void)pieces_.Finish();
        pieces_.Clear();
        if (!stopRequested_ && !Failed() && mediaInfoSeen_)
            WriteChapters(run.End >= 0 ? run.End : run.Source->VideoInfo.duration);
        if (!run.EndsItem)
            stage_.NoteRunEnd();
    }
    if (!mediaInfoSeen_ && !stopRequested_) {
        // This run could not be decoded: the task ends here.
        Fail(TConvertResult::DecodingFailed, SourceFailure());
        stage_.Close();
        Finish();
        return;
    }
    if (stopRequested_)
        NoteStopped();
    else
        CheckDecodedLength(run.End);
    // A failure to carry the merged file on fails the task.
    if (run.EndsItem && mediaInfoSeen_ && !Failed())
        (void)stage_.EndItem();
    if (Failed()) {
        // Nothing more of a failed task is made; a merge missing part of an item is no merge.
        stage_.Close();
        Finish();
        return;
    }
    if (stopRequested_ || run.ClosesOutput)
        stage_.Close();
    Post(this, [this] { Step(); });
}

void TConversion::Finish() {
    stage_.WaitForClosing();  // every output of the run has its final name before the end is told
    Post(this, [this] {
        notices_.Flush();
        Ended();
    });
}

void TConversion::Ended() {
    if (!running_)
        return;
    running_ = false;
    const TFailure failure = Failure();
    const TConvertResult result = result_;
    TTaskOutcome outcome;
    if (Succeeded(result, failure))
        outcome.Kind = TOutcomeKind::Converted;
    else if (failure.Kind == TFailureKind::Stopped)
        outcome.Kind = TOutcomeKind::Stopped;
    else
        outcome.Kind = TOutcomeKind::Failed;
    if (outcome.Kind != TOutcomeKind::Converted)
        outcome.Reason = OutcomeText(result, failure);
    {
        std::lock_guard lock(failureLock_);
        outcome.Outputs = written_;
        outcome.Verifications = verifications_;
    }
    outcome.Notes = stage_.Notes();
    outcome_ = outcome;
    task_->Outcome = std::move(outcome);
    emit Finished(result, failure);
}

void TConversion::Stop() {
    if (!running_)
        return;
    stopRequested_ = true;
    queue_->Drop();  // a decoder waiting for room in the queue hears the stop at once
    if (decoder_)
        (void)decoder_->Stop();
    // A decoder still waiting in the open of its source may wait for minutes: the run ends
    // without it, and it goes once the open returns.
    if (decoder_ && decoder_->AbandonWhileOpening()) {
        RetireDecoder(std::move(decoder_));
        NoteStopped();
        stage_.Close();
        Finish();
    }
}

void TConversion::Pause() {
    if (running_ && decoder_)
        (void)decoder_->Pause();
}

void TConversion::Resume() {
    if (running_ && decoder_ && decoder_->GetState() == DecoderPaused)
        (void)decoder_->StartDecode();
}

bool TConversion::Paused() {
    return running_ && decoder_ && decoder_->GetState() == DecoderPaused;
}

double TConversion::ConvertedSeconds() {
    double position = 0;
    if (decoder_ && !decoder_->GetPosition(&position))
        position = 0;
    return plan_.ConvertedSeconds(run_, position);
}

std::unique_ptr<TProcessInfoHelper> TConversion::CreateProcessInfo() {
    return std::make_unique<TProcessInfoHelper>([this] { return TotalSeconds(); },
                                                [this] { return ConvertedSeconds(); });
}

TFailure TConversion::Failure() const {
    std::lock_guard lock(failureLock_);
    return failure_;
}

void TConversion::Fail(TConvertResult code, TFailure why) {
    TConvertResult expected = TConvertResult::Running;
    if (!result_.compare_exchange_strong(expected, code))
        return;
    std::lock_guard lock(failureLock_);
    failure_ = std::move(why);
}

void TConversion::NoteStopped() {
    std::lock_guard lock(failureLock_);
    if (!failure_.IsSet() && !Failed())
        failure_.Kind = TFailureKind::Stopped;
}

bool TConversion::Failed() const {
    const TConvertResult r = result_;
    return r != TConvertResult::Running && r != TConvertResult::Finished;
}

TFailure TConversion::SourceFailure() {
    const TPlannedRun& run = CurrentRun();
    TFailure f = SourceReadFailure(run.Source->VideoInfo.Path());
    // A file that opens but will not decode: what the decoders said is not known here.
    if (f.Kind == TFailureKind::SourceUndecodable)
        f.Why.clear();
    return f;
}

void TConversion::CheckDecodedLength(double runEnd) {
    if (stopRequested_ || Failed())
        return;
    const TPlannedRun& run = CurrentRun();
    const TVideoInfoReader& info = run.Source->VideoInfo;
    TFailure f;
    f.Subject = info.Path();
    if (decoder_ && decoder_->SourceShrank()) {
        f.Kind = TFailureKind::SourceShrank;
        Fail(TConvertResult::DecodingFailed, f);
        return;
    }
    double expected = info.durationKnown && info.duration > 0 ? info.duration : -1;
    if (runEnd >= 0 && (expected < 0 || runEnd < expected))
        expected = runEnd;
    double decoded = 0;
    {
        std::lock_guard lock(stage_.Lock());
        decoded = stage_.DecodedEnd();
    }
    if (expected > 0 && decoded < expected - kLengthSlack) {
        f.Kind = TFailureKind::SourceIncomplete;
        f.Decoded = decoded;
        f.Expected = expected;
        Fail(TConvertResult::DecodingFailed, f);
        return;
    }
    CheckDecodedStreams(expected);
}

void TConversion::CheckDecodedStreams(double runEnd) {
    const TPlannedRun& run = CurrentRun();
    const SourceStreamInfo source = StreamsOf(*run.Source, PictureDepthFor(task_->Profile));
    const double length = runEnd > 0 ? runEnd - std::max(0.0, run.Start) : -1;
    TFailure f;
    f.Kind = TFailureKind::StreamMissing;
    f.Subject = run.Source->VideoInfo.Path();
    // Only what a run of any length must bring: a second of a stream the source has.
    const bool longEnough = length < 0 || length >= 1;
    const bool pictures = !ProfileFlag(task_->Profile, "vn") && source.HasVideo();
    const bool sound = !ProfileFlag(task_->Profile, "an") && source.HasAudio();
    const int64_t delivered = runPictures_;
    const TRunSpan span = RunSpan(runEnd);
    double videoEnd = 0, audioEnd = 0;
    {
        std::lock_guard lock(stage_.Lock());
        videoEnd = stage_.LastVideoEnd();
        audioEnd = stage_.LastAudioEnd();
    }
    if (const QString jumped = JumpedTimelineWhy(span); !jumped.isEmpty()) {
        f.Kind = TFailureKind::OutputImplausible;
        f.Why = jumped;
    } else if (pictures && longEnough && delivered == 0) {
        f.Why = QStringLiteral("no picture came from the decoder, though the source has pictures");
    } else if (sound && longEnough && runSound_ <= 0) {
        f.Why = QStringLiteral("no sound came from the decoder, though the source has sound");
    } else if (pictures && length > 0 && source.FrameRate > 0) {
        const double expectedPictures = length * source.FrameRate;
        // Far fewer: a variable rate gives fewer, never a third; a still picture is one.
        if (expectedPictures >= 30 && delivered > 1 && delivered < expectedPictures / 3)
            f.Why = QStringLiteral("the decoder gave %1 of about %2 pictures")
                        .arg(delivered)
                        .arg(std::lround(expectedPictures));
    }
    if (f.Why.isEmpty() && pictures && delivered > 1)
        f.Why = ShortStreamWhy(videoEnd, span, QStringLiteral("pictures"));
    if (f.Why.isEmpty() && sound && runSound_ > 0)
        f.Why = ShortStreamWhy(audioEnd, span, QStringLiteral("sound"));
    // The graph counts what it read against what it gave.
    if (const auto* graph = dynamic_cast<const DirectShowDecoder*>(decoder_.get());
        graph && f.Why.isEmpty()) {
        const DSDeliveryReport& r = graph->DeliveryReport();
        if (pictures && (r.shortfall & DSShortPictures))
            f.Why = r.pictures > 0
                        ? QStringLiteral("the decoder gave %1 of %2 pictures")
                              .arg(r.pictures)
                              .arg(r.pictures_read)
                        : QStringLiteral(
                              "no picture came from the decoder, though the source has pictures");
        else if (sound && (r.shortfall & DSShortSound))
            f.Why =
                r.sound > 0
                    ? QStringLiteral("the decoder gave %1 s of %2 s of sound")
                          .arg(r.sound, 0, 'f', 1)
                          .arg(r.sound_read, 0, 'f', 1)
                    : QStringLiteral("no sound came from the decoder, though the source has sound");
    }
    if (!f.Why.isEmpty())
        Fail(TConvertResult::DecodingFailed, f);
}

TRunSpan TConversion::RunSpan(double runEnd) {
    const TPlannedRun& run = CurrentRun();
    TRunSpan span;
    span.Start = std::max(0.0, run.Start);
    span.Length = runEnd;
    span.Reached = stage_.DecodedEnd();
    span.Pictures = runPictures_;
    span.FrameRate = StreamsOf(*run.Source, PictureDepthFor(task_->Profile)).FrameRate;
    span.Sound = runSound_;
    return span;
}

void TConversion::PostBegin(int piece) {
    const int w = beginWidth_, h = beginHeight_, format = beginFormat_;
    Post(this, [=, this] { emit Began(piece, w, h, format); });
}

}  // namespace reelcast
