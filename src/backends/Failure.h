#pragma once

#include <QString>

#include "core/Failure.h"
#include "core/OutputFile.h"
#include "core/Result.h"

namespace reelcast {

// The failure an error of writing the output at path stands for; error is an errno, positive or
// negative (FFmpeg's form). None for 0.
TFailure OutputFailure(int error, const QString& path);

// Why no name could be reserved for the output wanted.
TFailure ReserveFailure(const TOutputFile& file, const QString& wanted);

}  // namespace reelcast
