// How a controller's outputs come and go: reserved under a temporary name, made final only when
// complete, removed when the run fails or is stopped; and why a run failed.
#include <algorithm>
#include <system_error>

#include "core/SourceFile.h"
#include "engine/ConvertController.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/SourceCheck.h"

namespace reelcast {

namespace {

// Slack for the length a decoder reaches against what the source says it holds.
constexpr double kLengthSlack = 1.0;

bool IsOutputKind(TFailureKind kind) {
    return kind == TFailureKind::NoSpace || kind == TFailureKind::OutputTooLarge ||
           kind == TFailureKind::NameTooLong || kind == TFailureKind::OutputUnwritable;
}

}  // namespace

TFailure TConvertController::LastFailure() const {
    std::lock_guard lock(FailureLock);
    return Failure;
}

void TConvertController::Fail(TConvertResult code, TFailure why) {
    TConvertResult expected = TConvertResult::Running;
    if (!Result.compare_exchange_strong(expected, code))
        return;
    std::lock_guard lock(FailureLock);
    Failure = std::move(why);
}

void TConvertController::NoteStopped() {
    std::lock_guard lock(FailureLock);
    if (!Failure.IsSet() && !Failed())
        Failure.Kind = TFailureKind::Stopped;
}

bool TConvertController::Failed() const {
    const TConvertResult r = Result;
    return r != TConvertResult::Running && r != TConvertResult::Finished;
}

TFailure TConvertController::SourceFailure() {
    TFailure f = SourceReadFailure(CurrentSource().Path);
    // A file that opens but will not decode: what the decoders said is not known here.
    if (f.Kind == TFailureKind::SourceUndecodable)
        f.Why.clear();
    return f;
}

bool TConvertController::CheckDecodedLength(double pieceEnd) {
    if (StopRequested || Failed())
        return true;
    const TSourceState source = CurrentSource();
    TFailure f;
    f.Subject = source.Path;
    if (source.Shrank) {
        f.Kind = TFailureKind::SourceShrank;
        Fail(TConvertResult::DecodingFailed, f);
        return false;
    }
    double expected = source.KnownDuration;
    if (pieceEnd >= 0 && (expected < 0 || pieceEnd < expected))
        expected = pieceEnd;
    double decoded = 0;
    {
        std::lock_guard lock(EncoderLock);
        decoded = std::max(LastVideoEnd, LastAudioEnd);
    }
    if (expected <= 0 || decoded >= expected - kLengthSlack)
        return true;
    f.Kind = TFailureKind::SourceIncomplete;
    f.Decoded = decoded;
    f.Expected = expected;
    Fail(TConvertResult::DecodingFailed, f);
    return false;
}

TFailure TConvertController::EncoderFailure() {
    std::lock_guard lock(EncoderLock);
    return FailureOf(Encoder.get(), Output.get());
}

TFailure TConvertController::FailureOf(TEncoderObject* encoder, const TOutputFile* output) {
    TFailure why = encoder ? encoder->LastFailure() : TFailure{};
    if (IsOutputKind(why.Kind) && output)
        why.Subject = output->FinalPath();
    return why;
}

void TConvertController::FinishOutput() {
    FinishOutput(std::move(Output), !Failed() && !StopRequested);
}

void TConvertController::FinishOutput(std::unique_ptr<TOutputFile> output, bool keep) {
    if (!output || !keep)
        return;  // destroying it removes what was not made final
    if (!output->Commit()) {
        Fail(TConvertResult::CloseFailed, OutputFailure(output->Error(), output->FinalPath()));
        return;
    }
    std::lock_guard lock(FailureLock);
    Written << output->FinalPath();
}

void TConvertController::RecordOutcome() {
    TTaskOutcome outcome;
    const TFailure failure = LastFailure();
    if (Succeeded(Result, failure))
        outcome.Kind = TOutcomeKind::Converted;
    else if (failure.Kind == TFailureKind::Stopped)
        outcome.Kind = TOutcomeKind::Stopped;
    else
        outcome.Kind = TOutcomeKind::Failed;
    if (outcome.Kind != TOutcomeKind::Converted)
        outcome.Reason = OutcomeText(Result, failure);
    {
        std::lock_guard lock(FailureLock);
        outcome.Outputs = Written;
    }
    Task->Outcome = std::move(outcome);
}

bool TConvertController::EndPiece() {
    WaitForClosing();
    if (!Encoder) {
        FinishOutput();
        return !Failed();
    }
    // Decided now, as a close here and now would: a stop that comes while the piece is being
    // completed does not take it away.
    ClosingKeep = !Failed() && !StopRequested;
    ClosingEncoder = std::move(Encoder);
    ClosingOutput = std::move(Output);
    ClosingHeld = std::move(HeldOutput);
    StartClosing();
    return !Failed();
}

void TConvertController::StartClosing() {
    try {
        Closing = std::thread([this] { CompleteClosing(); });
    } catch (const std::system_error&) {
        CompleteClosing();  // no thread to be had: the piece is completed here
    }
}

bool TConvertController::HeldFailed() {
    return HeldOutput && Encoder && Encoder->PreviousOutput() == TPreviousOutput::Failed;
}

void TConvertController::CommitHeldOutput() {
    if (!HeldOutput || !Encoder)
        return;
    switch (Encoder->PreviousOutput()) {
        case TPreviousOutput::Held:
            return;
        case TPreviousOutput::Failed:
            HeldOutput.reset();  // the write that failed tells why
            return;
        case TPreviousOutput::Complete:
            break;
    }
    WaitForClosing();
    ClosingKeep = true;
    ClosingOutput = std::move(HeldOutput);
    StartClosing();
}

TContinuation TConvertController::ContinueOutput(int index) {
    WaitForClosing();
    if (!Encoder || Failed() || StopRequested)
        return TContinuation::NotPossible;
    auto next = std::make_unique<TOutputFile>();
    if (!next->Reserve(SegmentPath(index)))
        return TContinuation::NotPossible;  // opening it the usual way tells why
    const TContinuation c = Encoder->ContinueInto(next->TemporaryPath());
    const TPreviousOutput previous = Encoder->PreviousOutput();
    switch (c) {
        case TContinuation::NotPossible:
            break;  // the name reserved goes with `next`
        case TContinuation::Continued:
            // A piece held at the cut before was completed by going on again.
            FinishOutput(std::move(HeldOutput), true);
            if (previous == TPreviousOutput::Held) {
                HeldOutput = std::move(Output);  // its last sound comes with the next piece's
            } else {
                ClosingKeep = true;
                ClosingOutput = std::move(Output);
                StartClosing();
            }
            Output = std::move(next);
            break;
        case TContinuation::EndFailed:
            Fail(TConvertResult::CloseFailed, FailureOf(Encoder.get(), Output.get()));
            Encoder.reset();
            FinishOutput(std::move(HeldOutput), previous == TPreviousOutput::Complete);
            FinishOutput();
            break;
        case TContinuation::BeginFailed:
            Fail(TConvertResult::OutputFailed, FailureOf(Encoder.get(), next.get()));
            Encoder.reset();
            // The pieces before are complete and stay, as when a new output cannot be opened.
            FinishOutput(std::move(HeldOutput), previous == TPreviousOutput::Complete);
            FinishOutput(std::move(Output), true);
            break;
    }
    return c;
}

void TConvertController::CompleteClosing() {
    // Without an encoder the file was completed already: it only takes its final name here.
    const bool ended = !ClosingEncoder || ClosingEncoder->EndEncode();
    if (!ended)
        Fail(TConvertResult::CloseFailed, FailureOf(ClosingEncoder.get(), ClosingOutput.get()));
    // Kept whatever became of the piece after it, once its last sound is in.
    const bool heldComplete =
        ClosingEncoder && ClosingEncoder->PreviousOutput() == TPreviousOutput::Complete;
    ClosingEncoder.reset();
    FinishOutput(std::move(ClosingHeld), heldComplete);
    FinishOutput(std::move(ClosingOutput), ClosingKeep && ended);
}

void TConvertController::WaitForClosing() {
    // The closing thread takes no lock of ours, so it can be waited for under this one.
    std::lock_guard lock(EncoderLock);
    if (Closing.joinable())
        Closing.join();
}

}  // namespace reelcast
