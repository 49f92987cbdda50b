#pragma once

#include "backends/Failure.h"
#include "core/Settings.h"
#include "engine/ConversionResult.h"

namespace reelcast {

class TConvertTaskBase;

// Whether a run whose decoder lost part of its source (a stream, or where it ends) may go again
// with the other decoder: the program's decoding mode leaves the choice to the program, the task
// is of one source, and the other decoder reads it. When so, the task is set to the other
// decoder, as it read the source, and true is answered.
[[nodiscard]] bool SwitchToOtherDecoder(TConvertTaskBase& task, TConvertResult result,
                                        const TFailure& failure, TUsingDecodingMode mode);

}  // namespace reelcast
