/*
 * Reads a single-source task's file again with the decoder it was not using, built-in or
 * DirectShow, after a decoding failure that lost part of the source, and keeps the new result only
 * if that read succeeds.
 */
#include "engine/DecoderFallback.h"

#include "engine/ConvertTask.h"

namespace reelcast {

bool SwitchToOtherDecoder(TConvertTaskBase& task, TConvertResult result, const TFailure& failure,
                          TUsingDecodingMode mode) {
    const bool lost = failure.Kind == TFailureKind::StreamMissing ||
                      failure.Kind == TFailureKind::SourceIncomplete ||
                      failure.Kind == TFailureKind::OutputImplausible;
    auto* convert = dynamic_cast<TVideoConvertTask*>(&task);
    if (result != TConvertResult::DecodingFailed || !lost || !convert ||
        mode != TUsingDecodingMode::Automatic)
        return false;
    // Read into a copy, so a failed attempt leaves the task's own info as it was.
    TVideoInfoReader other = convert->VideoInfo;
    const bool builtIn = other.decoderKind == TDecoderKind::BuiltIn;
    if (!other.Read(true, builtIn ? DirectShowOnly : BuiltInOnly))
        return false;
    convert->VideoInfo = other;
    return true;
}

}  // namespace reelcast
