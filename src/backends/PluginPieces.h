#pragma once

#include <QString>
#include <cstdint>

#include "backends/PieceHandOff.h"
#include "backends/PluginLibrary.h"

namespace reelcast {

// The exports of newer plug-ins that let their encoder go on from one piece of a split into the
// next (`<prefix>ContinueEncoding`, `HoldsPreviousFile`, `SetFileEnd`): all three or none. A
// plug-in without them answers as one that cannot go on.
class PluginPieces {
  public:
    void Resolve(const PluginLibrary& library, const char* prefix);
    // NotPossible from a plug-in without the exports.
    TContinuation ContinueEncoding(int32_t handle, const QString& path) const;
    // Complete from a plug-in without the exports.
    TPreviousOutput PreviousFile(int32_t handle) const;
    // The length of the current file; true where the plug-in cannot be told.
    [[nodiscard]] bool SetFileEnd(int32_t handle, double seconds) const;

  private:
    int32_t (*continueEncoding_)(int32_t, const char*) = nullptr;
    int32_t (*holdsPreviousFile_)(int32_t) = nullptr;
    int32_t (*setFileEnd_)(int32_t, double) = nullptr;
};

}  // namespace reelcast
