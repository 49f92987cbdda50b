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

int PluginPieces::ContinueEncoding(int32_t handle, const QString& path) const {
    if (!continueEncoding_)
        return 0;
    const int answer = continueEncoding_(handle, path.toUtf8().constData());
    return answer >= -2 && answer <= 1 ? answer : -1;
}

int PluginPieces::HoldsPreviousFile(int32_t handle) const {
    if (!continueEncoding_)
        return 0;
    const int answer = holdsPreviousFile_(handle);
    return answer >= -1 && answer <= 1 ? answer : -1;
}

bool PluginPieces::SetFileEnd(int32_t handle, double seconds) const {
    return !continueEncoding_ || setFileEnd_(handle, seconds) != 0;
}

}  // namespace reelcast
