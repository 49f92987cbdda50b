#pragma once

#include <QString>

#include "backends/LibraryLog.h"

namespace reelcast {

// What the program and the command line read before they can convert anything.
enum class TProgramDataResult {
    Loaded,
    ProductInfoMissing,  // no product information file: the installation is broken
    CatalogueUnreadable,
};

// Routes the libraries' log lines as asked, then reads the product information, the profile
// catalogue (with the user's own profiles) and the decoder mode map (the program folder's, with
// the user's copy over it), in that order, stopping at the first that fails. A missing decoder
// mode map leaves its defaults.
// Throws what reading the product information throws.
TProgramDataResult LoadProgramData(TLibraryLogs logs = TLibraryLogs::Silent);

}  // namespace reelcast
