#pragma once

#include <memory>

#include "backends/DecoderBase.h"
#include "backends/SourceStreamInfo.h"

namespace reelcast {

class TVideoConvertTask;

// A decoder for the task's source: built-in or DirectShow as the source was read, set to the
// streams chosen for the task.
std::unique_ptr<DecoderBase> MakeDecoder(const TVideoConvertTask& task);

// The picture and sound the task's chosen streams deliver, as the encoder receives them.
SourceStreamInfo StreamsOf(const TVideoConvertTask& task);

}  // namespace reelcast
