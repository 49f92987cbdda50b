#pragma once

#include <QString>

#include "backends/Failure.h"

namespace reelcast {

// Why the source at path cannot be converted when no decoder could read it: it is missing, not a
// regular file, cannot be opened (the system's words), is empty, or holds nothing a decoder knows.
TFailure SourceReadFailure(const QString& path);

}  // namespace reelcast
