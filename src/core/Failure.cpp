/*
 * Describes a folder that could not be made as a failure record.
 */
#include "core/Failure.h"

#include <cstdlib>

#include "core/Folders.h"

namespace reelcast {

TFailure FolderFailure(int error, const QString& folder) {
    TFailure f;
    f.Kind = TFailureKind::FolderUncreatable;
    f.Subject = folder;
    // Both -13 and 13 look up 13.
    f.Why = SystemWords(std::abs(error));
    return f;
}

}  // namespace reelcast
