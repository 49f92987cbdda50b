#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "backends/Failure.h"
#include "backends/PieceHandOff.h"
#include "backends/PluginLibrary.h"
#include "backends/PluginPieces.h"
#include "rathlin/rathlin.h"

namespace reelcast {

// The RealMedia plug-in, loaded by name with every function resolved. When the library or any
// function is missing, every operation answers 0 (false) without calling anything.
class RealEncoderDllWarper {
  public:
    explicit RealEncoderDllWarper(const char* library = "librathlin.so");
    ~RealEncoderDllWarper();
    RealEncoderDllWarper(const RealEncoderDllWarper&) = delete;
    RealEncoderDllWarper& operator=(const RealEncoderDllWarper&) = delete;

    bool AllFound() const { return allFound_; }
    // The plug-in's file name, and why it cannot be used (empty when it can).
    QString LibraryName() const { return library_.Name(); }
    const QString& Problem() const { return library_.Problem(); }
    // Why writing the output at path last failed; None when it never did or the plug-in cannot
    // tell.
    TFailure WriteFailure(const QString& path);
    // Going on into the next piece of a split, where the plug-in can (a newer one); NotPossible
    // from one without the function.
    TContinuation ContinueEncoding(const QString& path);
    // The file before the current one; Complete from a plug-in without the function.
    TPreviousOutput PreviousFile();
    // The length of the current file; true where the plug-in cannot be told.
    [[nodiscard]] bool SetFileEnd(double seconds);
    int32_t Handle() const { return handle_; }
    // Frees any handle and, when the plug-in is complete, makes a fresh one; false without one.
    [[nodiscard]] bool CreateHandle();

    [[nodiscard]] bool SetInputParms(bool video, bool audio, int width, int height, double fps,
                                     int pixelFormat, int sampleRate, int channels);
    [[nodiscard]] bool SetupDestinationFile(const QString& path);
    [[nodiscard]] bool SetupMediaProfile(int videoMode, int audioMode);
    [[nodiscard]] bool SetParamsMode(bool manual);
    [[nodiscard]] bool SetManualSettingsParams(const RathlinManualSettings& settings);
    int GetAvailableAudiencesCount();
    QString GetAvailableAudiencesName(int index);
    [[nodiscard]] bool SetupAudiences(const std::vector<int32_t>& audiences);
    [[nodiscard]] bool SetUse2Pass(bool use);
    [[nodiscard]] bool SetupTag(const QString& title, const QString& author, const QString& rights,
                                const QString& comment, const QString& extra);
    int GetAudioCodecCount();
    QString GetAudioCodecName(int index);
    [[nodiscard]] bool BeginEncoding();
    [[nodiscard]] bool EndEncoding();
    [[nodiscard]] bool EncodeVideoSample(const uint8_t* data, double start, double stop);
    [[nodiscard]] bool EncodeAudioSample(const uint8_t* data, int length, double start,
                                         double stop);
    uint32_t GetOutputSize();
    [[nodiscard]] bool EncodeSample(bool video, const uint8_t* data, int length, double start,
                                    double stop);
    [[nodiscard]] bool StartDo2Pass();

  private:
    void FreeHandle();

    PluginLibrary library_;
    int32_t (*p_GetLastError)(int32_t) = nullptr;
    PluginPieces pieces_;  // newer plug-ins only
    bool allFound_ = false;
#define REELCAST_RATHLIN_POINTER(name) decltype(&::name) p_##name = nullptr;
    RATHLIN_FUNCTIONS(REELCAST_RATHLIN_POINTER)
#undef REELCAST_RATHLIN_POINTER
    int32_t handle_ = 0;
};

}  // namespace reelcast
