#include "engine/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "engine/PieceRun.h"
#include "profiles/Profile.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

namespace {

bool IsOutputKind(TFailureKind kind) {
    return kind == TFailureKind::NoSpace || kind == TFailureKind::OutputTooLarge ||
           kind == TFailureKind::NameTooLong || kind == TFailureKind::OutputUnwritable;
}

}  // namespace

TOutputStage::TOutputStage(FailHandler fail, WrittenHandler written, Query failed, Query stopped,
                           TEncodedNotices& notices)
    : fail_(std::move(fail)),
      written_(std::move(written)),
      failed_(std::move(failed)),
      stopped_(std::move(stopped)),
      notices_(notices) {}

TOutputStage::~TOutputStage() {
    WaitForClosing();
    encoder_.reset();
    held_.reset();
}

TFailure TOutputStage::FailureOf(TEncoderObject* encoder, const TOutputFile* output) const {
    TFailure why = encoder ? encoder->LastFailure() : TFailure{};
    if (IsOutputKind(why.Kind) && output)
        why.Subject = output->FinalPath();
    return why;
}

bool TOutputStage::Open(const TConvertTaskBase& task, const TOutputSettings& settings,
                        const QString& wanted, const SourceStreamInfo& source) {
    std::lock_guard lock(lock_);
    encoder_.reset();
    Forget(held_.get());
    Forget(output_.get());
    held_.reset();
    output_.reset();
    // A profile that may not be used takes no name either (its extension may lead elsewhere).
    if (const TResult usable = ProfileUsable(task.Profile); !usable) {
        fail_(TConvertResult::OutputFailed, usable.Failure());
        return false;
    }
    // An output of nothing: the profile's streams are not in the source.
    const bool pictures = !ProfileFlag(task.Profile, "vn") && source.HasVideo();
    const bool sound = !ProfileFlag(task.Profile, "an") && source.HasAudio();
    if (!pictures && !sound) {
        TFailure f;
        f.Kind = TFailureKind::StreamMissing;
        f.Why = ProfileFlag(task.Profile, "vn") ? QStringLiteral("the source has no sound")
                                                : QStringLiteral("the source has no picture");
        fail_(TConvertResult::OutputFailed, f);
        return false;
    }
    // The name is taken here, for this job alone; the output appears under it only when done.
    auto file = std::make_unique<TOutputFile>();
    if (!file->Reserve(wanted)) {
        fail_(TConvertResult::OutputFailed, ReserveFailure(*file, wanted));
        return false;
    }
    output_ = std::move(file);
    content_ = {};
    openedTracks_ = source.FurtherTracks;
    planned_ = {};
    planned_.Pictures = pictures;
    planned_.Sound = sound;
    planned_.SoundTracks = sound ? 1 + static_cast<int>(openedTracks_.size()) : 0;
    encoder_ = CreateEncoderObject(task.Profile.ProfileType);
    const bool ok = encoder_ && encoder_->Open(settings, output_->TemporaryPath(), source) &&
                    encoder_->BeginEncode();
    if (encoder_)
        for (const QString& note : encoder_->Notes())
            if (!notes_.contains(note))
                notes_ << note;
    if (!ok) {
        fail_(TConvertResult::OutputFailed, EncoderFailure());
        encoder_.reset();
        output_.reset();
    }
    return ok;
}

bool TOutputStage::Configure(const SourceStreamInfo& source, const TEdges& crop, TZoomMode zoom) {
    std::lock_guard lock(lock_);
    return encoder_ && encoder_->ConfigureSource(source, crop, zoom);
}

void TOutputStage::LimitLength(double seconds) {
    std::lock_guard lock(lock_);
    // A length it cannot take leaves the piece as long as its pictures.
    if (encoder_ && seconds > 0)
        (void)encoder_->SetOutputEnd(seconds);
    if (seconds > 0)
        pieceEnd_ = seconds - videoOffset_;
}

bool TOutputStage::WritePicture(double start, double end, Picture* picture) {
    std::lock_guard lock(lock_);
    WriteSubtitles(start);
    const double offset = videoOffset_;
    const bool ok = encoder_ && encoder_->EncodeVideo(picture, offset + start, offset + end);
    lastVideoEnd_ = end;
    if (!ok) {
        // This picture may have completed the held piece before failing, or failed it.
        fail_(TConvertResult::VideoFailed,
              HeldFailed() ? FailureOf(encoder_.get(), held_.get()) : EncoderFailure());
        CommitHeld();
        return false;
    }
    ++content_.Pictures;
    if (planned_.PictureStart < 0)
        planned_.PictureStart = offset + start;
    planned_.PictureEnd = std::max(planned_.PictureEnd, offset + end);
    const double frame = encoder_->FrameRate() > 0 ? 1 / encoder_->FrameRate() : end - start;
    planned_.PictureEndLeast = offset + std::min(end, start + frame);
    notices_.PictureEncoded(picture, start + offset, end + offset);
    CommitHeld();
    return true;
}

bool TOutputStage::WriteSound(double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(lock_);
    WriteSubtitles(start);
    const double offset = audioOffset_;
    // Sound from before the piece (a key-frame seek starts early) is cut off; sound only
    // stamped a little early is not.
    if (offset + start < -kSoundTimeRounding) {
        const int frameBytes = 2 * std::max(1, source_.Channels);
        const auto skip =
            static_cast<int64_t>(std::ceil(-(offset + start) * source_.SampleRate)) * frameBytes;
        lastAudioEnd_ = end;
        if (source_.SampleRate <= 0 || skip >= length)
            return true;
        data += skip;
        length -= static_cast<int>(skip);
        start = -offset;
    }
    const bool ok = encoder_ && encoder_->EncodeAudio(data, length, offset + start, offset + end);
    lastAudioEnd_ = end;
    if (!ok) {
        // This block may have completed the held piece before failing, or failed it.
        fail_(TConvertResult::AudioFailed,
              HeldFailed() ? FailureOf(encoder_.get(), held_.get()) : EncoderFailure());
        CommitHeld();
        return false;
    }
    ++content_.SoundBlocks;
    if (planned_.SoundStart < 0)
        planned_.SoundStart = offset + start;
    planned_.SoundEnd = std::max(planned_.SoundEnd, offset + end);
    notices_.SoundEncoded(length, start + offset, end + offset);
    CommitHeld();
    return true;
}

bool TOutputStage::WriteTrackSound(int track, double start, double end, uint8_t* data, int length) {
    std::lock_guard lock(lock_);
    if (track < 1 || track > static_cast<int>(source_.FurtherTracks.size()))
        return true;  // a track this source does not have in the output
    const TSoundTrack& t = source_.FurtherTracks[static_cast<size_t>(track - 1)];
    // The file's track was made for another sound (a later merge item's): it gets none of it
    // rather than sound it would play at the wrong speed.
    if (static_cast<size_t>(track) > openedTracks_.size() ||
        openedTracks_[static_cast<size_t>(track - 1)].SampleRate != t.SampleRate ||
        openedTracks_[static_cast<size_t>(track - 1)].Channels != t.Channels)
        return true;
    const double offset = audioOffset_;
    // As the first track: sound from before the piece is cut off.
    if (offset + start < -kSoundTimeRounding) {
        const int frameBytes = 2 * std::max(1, t.Channels);
        const auto skip =
            static_cast<int64_t>(std::ceil(-(offset + start) * t.SampleRate)) * frameBytes;
        if (t.SampleRate <= 0 || skip >= length)
            return true;
        data += skip;
        length -= static_cast<int>(skip);
        start = -offset;
    }
    if (encoder_ && encoder_->EncodeTrackAudio(track, data, length, offset + start, offset + end))
        return true;
    fail_(TConvertResult::AudioFailed, EncoderFailure());
    return false;
}

QStringList TOutputStage::Notes() const {
    std::lock_guard lock(lock_);
    return notes_;
}

double TOutputStage::WrittenSeconds() const {
    return std::max(source_.HasVideo() ? videoOffset_ + lastVideoEnd_ : 0.0,
                    source_.HasAudio() ? audioOffset_ + lastAudioEnd_ : 0.0);
}

void TOutputStage::StillToCome(double& behind, double& held) {
    std::lock_guard lock(lock_);
    behind = held = 0;
    if (source_.HasVideo() && source_.HasAudio())
        behind = std::abs(lastVideoEnd_ - lastAudioEnd_);
    if (encoder_ && encoder_->FrameRate() > 0)
        held = encoder_->HeldPictures() / encoder_->FrameRate();
}

int64_t TOutputStage::OutputSize() {
    std::lock_guard lock(lock_);
    return encoder_ ? encoder_->GetOutputSize() : 0;
}

void TOutputStage::NotePassedPictures(double seconds) {
    std::lock_guard lock(lock_);
    lastVideoEnd_ = std::max(lastVideoEnd_, seconds);
}

void TOutputStage::ContinueAt(double pieceStart) {
    std::lock_guard lock(lock_);
    // A new file starts at 0.
    if (!encoder_)
        videoOutputEnd_ = audioOutputEnd_ = 0;
    // Pictures and sound of the piece keep their places to each other: both start after the
    // longer of the two the file holds.
    const double end = std::max(videoOutputEnd_, audioOutputEnd_);
    videoOffset_ = audioOffset_ = end - pieceStart;
    portionStart_ = pieceStart;
    RewindSubtitles();
}

void TOutputStage::SetSubtitles(std::vector<std::shared_ptr<const TSubtitleTrack>> tracks,
                                double end) {
    std::lock_guard lock(lock_);
    subtitles_ = std::move(tracks);
    subtitlesEnd_ = end;
    RewindSubtitles();
}

void TOutputStage::RewindSubtitles() {
    nextSubtitle_.assign(subtitles_.size(), 0);
    pieceEnd_ = -1;
}

void TOutputStage::WriteSubtitles(double upTo, double to) {
    if (!encoder_)
        return;
    double end = subtitlesEnd_;
    for (const double limit : {to, pieceEnd_})
        if (limit >= 0)
            end = end >= 0 ? std::min(end, limit) : limit;
    for (size_t i = 0; i < subtitles_.size() && i < nextSubtitle_.size(); ++i) {
        const std::vector<TSubtitleEvent>& events = subtitles_[i]->Events;
        size_t& next = nextSubtitle_[i];
        for (; next < events.size() && events[next].Start < upTo; ++next) {
            const std::vector<TSubtitleEvent> within =
                SubtitlesWithin({events[next]}, portionStart_, end >= 0 ? end : events[next].End,
                                portionStart_ + videoOffset_);
            // Subtitles are what a file may go without: one it cannot take leaves it as it is.
            for (const TSubtitleEvent& e : within)
                static_cast<void>(
                    encoder_->WriteSubtitle(static_cast<int>(i), e.Start, e.End, e.Data));
        }
    }
}

bool TOutputStage::WriteChapters(double portionEnd) {
    std::lock_guard lock(lock_);
    WriteSubtitles(portionEnd, portionEnd);
    if (!encoder_ || chapters_.empty())
        return true;
    return encoder_->AddChapters(
        ChaptersWithin(chapters_, portionStart_, portionEnd, portionStart_ + videoOffset_));
}

void TOutputStage::NoteRunEnd() {
    std::lock_guard lock(lock_);
    videoOutputEnd_ = videoOffset_ + lastVideoEnd_;
    audioOutputEnd_ = audioOffset_ + lastAudioEnd_;
}

bool TOutputStage::EndItem() {
    std::lock_guard lock(lock_);
    const bool pictures = lastVideoEnd_ > 0;
    NoteRunEnd();
    lastVideoEnd_ = lastAudioEnd_ = 0;
    if (!encoder_)
        return true;
    // The item lasts as long as the longer of its streams; the other is carried on to there.
    const double end = std::max(videoOutputEnd_, audioOutputEnd_);
    if (!pictures && !encoder_->PadPictures(end)) {
        fail_(TConvertResult::VideoFailed, EncoderFailure());
        return false;
    }
    if (!encoder_->PadSound(end)) {
        fail_(TConvertResult::AudioFailed, EncoderFailure());
        return false;
    }
    if (!pictures) {
        planned_.PictureStart = std::max(0.0, planned_.PictureStart);
        planned_.PictureEnd = std::max(planned_.PictureEnd, end);
        planned_.PictureEndLeast = end;
    }
    planned_.SoundStart = std::max(0.0, planned_.SoundStart);
    planned_.SoundEnd = std::max(planned_.SoundEnd, end);
    return true;
}

void TOutputStage::Finish(std::unique_ptr<TOutputFile> output, bool keep) {
    if (output && !keep)
        Forget(output.get());
    if (!output || !keep)
        return;  // destroying it removes what was not made final
    if (!output->Commit()) {
        fail_(TConvertResult::CloseFailed, OutputFailure(output->Error(), output->FinalPath()));
        return;
    }
    // Read back under its final name: a format is known by its extension as much as by its
    // content. A wrong file stays where it is for the user to look at.
    const TOutputVerification verification = Verify(*output);
    written_(output->FinalPath(), verification);
    if (verification.Problem.isEmpty())
        return;
    TFailure f;
    f.Kind = TFailureKind::OutputUnverified;
    f.Subject = output->FinalPath();
    f.Why = verification.Problem;
    fail_(TConvertResult::CloseFailed, f);
}

void TOutputStage::Forget(const TOutputFile* output) {
    std::lock_guard lock(sealedLock_);
    sealed_.erase(output);
}

void TOutputStage::Seal() {
    if (!output_)
        return;
    std::lock_guard lock(sealedLock_);
    if (verify_)
        sealed_[output_.get()] = planned_;
    planned_.PictureEnd = planned_.SoundEnd = planned_.PictureEndLeast = 0;
    planned_.PictureStart = planned_.SoundStart = -1;
}

TOutputVerification TOutputStage::Verify(const TOutputFile& output) {
    TPlannedContent planned;
    {
        std::lock_guard lock(sealedLock_);
        const auto found = sealed_.find(&output);
        if (found == sealed_.end()) {
            TOutputVerification unchecked;
            unchecked.Path = output.FinalPath();
            return unchecked;
        }
        planned = found->second;
        sealed_.erase(found);
    }
    return VerifyOutput(output.FinalPath(), planned);
}

bool TOutputStage::CheckContent() {
    if (!Keep())
        return false;
    const QString why = HollowOutputWhy(content_);
    if (why.isEmpty())
        return true;
    TFailure f;
    f.Kind = TFailureKind::OutputImplausible;
    f.Why = why;
    fail_(TConvertResult::DecodingFailed, f);
    return false;
}

void TOutputStage::Close() {
    std::lock_guard lock(lock_);
    WaitForClosing();
    if (!encoder_)
        return;
    static_cast<void>(CheckContent());  // a failure told removes the file below
    MyCursor busy;                      // closing can take a while; a no-op off the main thread
    const bool ended = encoder_->EndEncode();
    if (!ended)
        fail_(TConvertResult::CloseFailed, EncoderFailure());
    const bool heldComplete = encoder_->PreviousOutput() == TPreviousOutput::Complete;
    encoder_.reset();
    Seal();
    Finish(std::move(held_), heldComplete);
    Finish(std::move(output_), Keep());
}

bool TOutputStage::EndPiece() {
    std::lock_guard lock(lock_);
    WaitForClosing();
    if (!encoder_) {
        Seal();
        Finish(std::move(output_), Keep());
        return !failed_();
    }
    // Decided now, as a close here and now would: a stop that comes while the piece is being
    // completed does not take it away.
    static_cast<void>(CheckContent());  // a failure told is in Keep()
    closingKeep_ = Keep();
    content_ = {};
    Seal();
    closingEncoder_ = std::move(encoder_);
    closingOutput_ = std::move(output_);
    closingHeld_ = std::move(held_);
    StartClosing();
    return !failed_();
}

void TOutputStage::StartClosing() {
    try {
        closing_ = std::thread([this] { CompleteClosing(); });
    } catch (const std::system_error&) {
        CompleteClosing();  // no thread to be had: the piece is completed here
    }
}

void TOutputStage::CompleteClosing() {
    // Without an encoder the file was completed already: it only takes its final name here.
    const bool ended = !closingEncoder_ || closingEncoder_->EndEncode();
    if (!ended)
        fail_(TConvertResult::CloseFailed, FailureOf(closingEncoder_.get(), closingOutput_.get()));
    // Kept whatever became of the piece after it, once its last sound is in.
    const bool heldComplete =
        closingEncoder_ && closingEncoder_->PreviousOutput() == TPreviousOutput::Complete;
    closingEncoder_.reset();
    Finish(std::move(closingHeld_), heldComplete);
    Finish(std::move(closingOutput_), closingKeep_ && ended);
}

void TOutputStage::WaitForClosing() {
    // The closing thread takes no lock of the stage's, so it can be waited for under it.
    std::lock_guard lock(lock_);
    if (closing_.joinable())
        closing_.join();
}

bool TOutputStage::HeldFailed() {
    return held_ && encoder_ && encoder_->PreviousOutput() == TPreviousOutput::Failed;
}

void TOutputStage::CommitHeld() {
    if (!held_ || !encoder_)
        return;
    switch (encoder_->PreviousOutput()) {
        case TPreviousOutput::Held:
            return;
        case TPreviousOutput::Failed:
            Forget(held_.get());
            held_.reset();  // the write that failed tells why
            return;
        case TPreviousOutput::Complete:
            break;
    }
    WaitForClosing();
    closingKeep_ = true;
    closingOutput_ = std::move(held_);
    StartClosing();
}

TContinuation TOutputStage::ContinueInto(const QString& wanted) {
    std::lock_guard lock(lock_);
    WaitForClosing();
    if (!encoder_ || !CheckContent())
        return TContinuation::NotPossible;
    auto next = std::make_unique<TOutputFile>();
    if (!next->Reserve(wanted))
        return TContinuation::NotPossible;  // opening it the usual way tells why
    const TContinuation c = encoder_->ContinueInto(next->TemporaryPath());
    const TPreviousOutput previous = encoder_->PreviousOutput();
    switch (c) {
        case TContinuation::NotPossible:
            break;  // the name reserved goes with `next`
        case TContinuation::Continued:
            Seal();
            // A piece held at the cut before was completed by going on again.
            Finish(std::move(held_), true);
            if (previous == TPreviousOutput::Held) {
                held_ = std::move(output_);  // its last sound comes with the next piece's
            } else {
                closingKeep_ = true;
                closingOutput_ = std::move(output_);
                StartClosing();
            }
            output_ = std::move(next);
            content_ = {};
            break;
        case TContinuation::EndFailed:
            fail_(TConvertResult::CloseFailed, FailureOf(encoder_.get(), output_.get()));
            encoder_.reset();
            Seal();
            Finish(std::move(held_), previous == TPreviousOutput::Complete);
            Finish(std::move(output_), Keep());
            break;
        case TContinuation::BeginFailed:
            fail_(TConvertResult::OutputFailed, FailureOf(encoder_.get(), next.get()));
            encoder_.reset();
            Seal();
            // The pieces before are complete and stay, as when a new output cannot be opened.
            Finish(std::move(held_), previous == TPreviousOutput::Complete);
            Finish(std::move(output_), true);
            break;
    }
    return c;
}

}  // namespace reelcast
