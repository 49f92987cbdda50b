#pragma once

#include <QString>
#include <cstdint>

#include "backends/Failure.h"
#include "backends/PieceHandOff.h"
#include "backends/PluginLibrary.h"
#include "backends/PluginPieces.h"
#include "wexmoor/wexmoor.h"

namespace reelcast {

// The Windows Media plug-in, loaded by name with every function resolved. When the library or
// any function is missing, every operation answers 0 (false) without calling anything.
class WM9EncoderDllWarper {
  public:
    explicit WM9EncoderDllWarper(const char* library = "libwexmoor.so");
    ~WM9EncoderDllWarper();
    WM9EncoderDllWarper(const WM9EncoderDllWarper&) = delete;
    WM9EncoderDllWarper& operator=(const WM9EncoderDllWarper&) = delete;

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

    int GetLanguageCount();
    QString GetLanguageName(int index);
    [[nodiscard]] bool SetLanguage(int language);
    [[nodiscard]] bool SetUseSMPTEStream(bool use);
    int GetAudioCodecCount();
    QString GetAudioCodecName(int index);
    // The codec's GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; empty on failure.
    QString GetAudioCodecGUID(int index);
    int GetAudioFormatCount(int codec);
    QString GetAudioFormat(int codec, int format);
    [[nodiscard]] bool SetAudioCodecAndFormat(int codec, int format);
    [[nodiscard]] bool SetAudioUseUncompressed(bool use);
    [[nodiscard]] bool SetAudioBufferWindow(int milliseconds);
    int GetVideoCodecCount();
    QString GetVideoCodecName(int index);
    QString GetVideoCodecGUID(int index);
    [[nodiscard]] bool GetVideoIsVBR(int codec);
    [[nodiscard]] bool SetVideoCodec(int codec);
    [[nodiscard]] bool SetVideoUseUncompressed(bool use);
    int GetVideoUncompressedFormatCount();
    QString GetVideoUncompressedFormatName(int index);
    [[nodiscard]] bool SetVideoUncompressedFormat(int index);
    [[nodiscard]] bool SetVideoUseVBR(bool use);
    [[nodiscard]] bool SetVideoVBRMode(int mode);
    [[nodiscard]] bool SetVideoBufferWindow(int milliseconds);
    [[nodiscard]] bool SetVideoBitrate(int bitsPerSecond);
    [[nodiscard]] bool SetVideoQuality(int quality);
    [[nodiscard]] bool SetVideoVBRMaxBitrate(int bitsPerSecond);
    [[nodiscard]] bool SetVideoVBRMaxBuffer(int milliseconds);
    [[nodiscard]] bool SetVideoVBRQuality(int quality);
    [[nodiscard]] bool SetVideoWidth(int width);
    [[nodiscard]] bool SetVideoHeight(int height);
    [[nodiscard]] bool SetVideoFPS(double fps);
    [[nodiscard]] bool SetVideoSecsKeyframe(int seconds);
    int GetUseSystemProfileCount();
    QString GetUseSystemProfileName(int index);
    [[nodiscard]] bool SetUseSystemProfile(bool use, int index);
    [[nodiscard]] bool SaveProfile(const QString& path);
    [[nodiscard]] bool EncodeSample(bool video, const uint8_t* data, int length, double start);
    [[nodiscard]] bool SetId3Tag(const QString& title, const QString& artist, const QString& album,
                                 const QString& year, const QString& comment, const QString& genre);
    [[nodiscard]] bool SetInputParms(bool video, bool audio, int width, int height, double fps,
                                     int pixelFormat, int sampleRate, int channels);
    [[nodiscard]] bool SetupDestinationFile(const QString& path);
    [[nodiscard]] bool SetVideoTag(const QString& title, const QString& author,
                                   const QString& rights, const QString& comment,
                                   const QString& extra);
    [[nodiscard]] bool BeginEncoding();
    [[nodiscard]] bool EndEncoding();
    [[nodiscard]] bool EncodeVideoSample(const uint8_t* data, double start);
    [[nodiscard]] bool EncodeAudioSample(const uint8_t* data, int length, double start);
    uint32_t GetOutputSize();

  private:
    PluginLibrary library_;
    int32_t (*p_GetLastError)(int32_t) = nullptr;
    PluginPieces pieces_;  // newer plug-ins only
    bool allFound_ = false;
    int32_t handle_ = 0;
#define REELCAST_WEXMOOR_POINTER(name) decltype(&::name) p_##name = nullptr;
    WEXMOOR_FUNCTIONS(REELCAST_WEXMOOR_POINTER)
#undef REELCAST_WEXMOOR_POINTER
};

// GUID text as the system writes it: 38 characters, braces, upper-case hexadecimal.
QString GuidToText(const WexmoorGuid& guid);

}  // namespace reelcast
