#pragma once

#include <QString>

#include "backends/DecoderModeMap.h"

namespace reelcast {

// The decoder table comes in two files: the one shipped in the program folder, and the user's
// copy in the user's configuration folder, read over it, which holds what the user changed.
QString ShippedDecoderModeTablePath();
QString UserDecoderModeTablePath();

// Reads both into the program-wide map; false when neither exists.
[[nodiscard]] bool LoadDecoderModeTables();

// How keeping an edited table went: the file that could not be written (or removed) and the
// errno; no error on success.
struct TDecoderModeSaving {
    QString Path;
    int Error = 0;
};

// Keeps edited for the next start. Where the user's files live beside the program (a build tree)
// the whole table replaces the shipped one, and the user's copy, which it now holds, goes. Where
// they do not (an installation, a folder the user cannot write), the shipped table stays as it is
// and the user's copy holds what edited changes of it: none at all when nothing, which is how
// the shipped table is restored. A file is replaced all at once, never removed first, so a save
// that fails leaves the table that was there.
[[nodiscard]] TDecoderModeSaving SaveDecoderModeTables(const TDecoderModeMap& edited,
                                                       const TDecoderModeMap& shipped);

}  // namespace reelcast
