#pragma once

#include <QString>

namespace reelcast {

// What the program and the command line read before they can convert anything.
enum class TProgramDataResult {
    Loaded,
    ProductInfoMissing,  // no product information file: the installation is broken
    CatalogueUnreadable,
};

// Reads the product information, the profile catalogue and the decoder mode map from the
// program folder, in that order, stopping at the first that fails. A missing decoder mode map
// leaves its defaults. Throws what reading the product information throws.
TProgramDataResult LoadProgramData();

}  // namespace reelcast
