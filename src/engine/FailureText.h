#pragma once

#include <QString>

#include "backends/Failure.h"
#include "engine/ConversionResult.h"

namespace reelcast {

// What to tell the user about a task that ended with result and failure, in words that fit after
// the task's name ("clip.avi: no space left on the device"). Empty when the task converted
// everything.
QString OutcomeText(TConvertResult result, const TFailure& failure);

// Whether a task with this outcome made everything it was asked for.
[[nodiscard]] inline bool Succeeded(TConvertResult result, const TFailure& failure) {
    return result == TConvertResult::Finished && !failure.IsSet();
}

}  // namespace reelcast
