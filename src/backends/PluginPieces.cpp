#include "backends/PluginPieces.h"

#include <QByteArray>
#include <string>

namespace reelcast {

void PluginPieces::Resolve(const PluginLibrary& library, const char* prefix) {
    const std::string p = prefix;
    if (!library.Resolve((p + "ContinueEncoding").c_str(), continueEncoding_) ||
        !library.Resolve((p + "HoldsPreviousFile").c_str(), holdsPreviousFile_) ||
        !library.Resolve((p + "SetFileEnd").c_str(), setFileEnd_))
        continueEncoding_ = nullptr;
}

// The exports answer 1 going on, 0 not possible, -1 the file so far failed, -2 the new one could
// not be begun; anything else counts as the file so far failing.
TContinuation PluginPieces::ContinueEncoding(int32_t handle, const QString& path) const {
    if (!continueEncoding_)
        return TContinuation::NotPossible;
    switch (continueEncoding_(handle, path.toUtf8().constData())) {
        case 1:
            return TContinuation::Continued;
        case 0:
            return TContinuation::NotPossible;
        case -2:
            return TContinuation::BeginFailed;
        default:
            return TContinuation::EndFailed;
    }
}

// The exports answer 1 waiting, 0 complete or none, -1 (or anything else) failed.
TPreviousOutput PluginPieces::PreviousFile(int32_t handle) const {
    if (!continueEncoding_)
        return TPreviousOutput::Complete;
    switch (holdsPreviousFile_(handle)) {
        case 0:
            return TPreviousOutput::Complete;
        case 1:
            return TPreviousOutput::Held;
        default:
            return TPreviousOutput::Failed;
    }
}

bool PluginPieces::SetFileEnd(int32_t handle, double seconds) const {
    return !continueEncoding_ || setFileEnd_(handle, seconds) != 0;
}

}  // namespace reelcast
