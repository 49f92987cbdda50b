/*
 * Forwards encoding calls to functions looked up at run time in a RealMedia plug-in, turning Qt
 * and C++ arguments into the plain C ones those functions take. The constructor settles allFound_
 * and makes the first encoder handle; the forwarding methods test that flag before using a
 * resolved pointer and pass handle_ along. CreateHandle replaces the handle, so calls made after
 * it work on a new encoder. Functions a plug-in may lack are kept apart, in p_GetLastError and
 * pieces_, and their absence does not clear allFound_.
 */
#include "backends/RealEncoderDllWarper.h"

#include <QByteArray>

namespace reelcast {

// allFound_ has to be set before CreateHandle is called, because CreateHandle makes nothing while
// the flag is false.
RealEncoderDllWarper::RealEncoderDllWarper(const char* library) : library_(library) {
    bool all = library_.Loaded();
// The lookup goes on after a miss, but all turns false at the first one, so a single name is
// noted: with the second and the fifth function absent, the second is reported. When the library
// did not load, all starts false and no name is noted.
#define REELCAST_RESOLVE(name)                       \
    if (!library_.Resolve(#name, p_##name) && all) { \
        library_.NoteMissing(#name);                 \
        all = false;                                 \
    }
    RATHLIN_FUNCTIONS(REELCAST_RESOLVE)
#undef REELCAST_RESOLVE
    allFound_ = all;
    // Newer plug-ins only: without it the pointer stays null.
    static_cast<void>(library_.Resolve("Real_GetLastError", p_GetLastError));
    pieces_.Resolve(library_, "Real_");
    // A plug-in that cannot make an encoder counts as missing, as one that cannot start.
    if (allFound_ && !CreateHandle()) {
        library_.NoteFault(QStringLiteral("it could not make an encoder"));
        // Clearing the flag keeps later calls from reaching the plug-in with handle 0.
        allFound_ = false;
    }
}

// The body runs before the members are destroyed, so library_ still exists while the plug-in frees
// the encoder.
RealEncoderDllWarper::~RealEncoderDllWarper() {
    FreeHandle();
}

void RealEncoderDllWarper::FreeHandle() {
    // Handle 0 stands for no encoder and is not passed on. The flag guards the pointer, which may
    // be null when the plug-in is incomplete.
    if (allFound_ && handle_)
        p_Real_FreeEncoderHandle(handle_);
    // With the handle back at 0, a second call does nothing.
    handle_ = 0;
}

// The old encoder goes first, so this object holds one at a time. A failure leaves handle_ at 0
// but allFound_ as it was; the constructor clears the flag itself, while other callers have to
// heed the result.
bool RealEncoderDllWarper::CreateHandle() {
    FreeHandle();
    if (allFound_)
        handle_ = p_Real_CreateEncoderHandle();
    return handle_ != 0;
}

bool RealEncoderDllWarper::SetInputParms(bool video, bool audio, int width, int height, double fps,
                                         int pixelFormat, int sampleRate, int channels) {
    return allFound_ && p_Real_SetInputParms(handle_, video, audio, width, height, fps, pixelFormat,
                                             sampleRate, channels);
}
bool RealEncoderDllWarper::SetupDestinationFile(const QString& path) {
    // The temporary from toUtf8 lives until the whole expression ends, so the pointer holds for
    // the length of the call but not beyond it.
    return allFound_ && p_Real_SetupDestinationFile(handle_, path.toUtf8().constData());
}
bool RealEncoderDllWarper::SetupMediaProfile(int videoMode, int audioMode) {
    // The plug-in takes the modes as single bytes. Without this test the casts would wrap: 256
    // would arrive as 0 and -1 as 255, both valid-looking modes.
    if (videoMode < 0 || videoMode > 255 || audioMode < 0 || audioMode > 255)
        return false;
    return allFound_ && p_Real_SetupMediaProfile(handle_, static_cast<uint8_t>(videoMode),
                                                 static_cast<uint8_t>(audioMode));
}
bool RealEncoderDllWarper::SetParamsMode(bool manual) {
    return allFound_ && p_Real_SetParamsMode(handle_, manual);
}
bool RealEncoderDllWarper::SetManualSettingsParams(const RathlinManualSettings& settings) {
    return allFound_ && p_Real_SetManualSettingsParams(handle_, &settings);
}
int RealEncoderDllWarper::GetAvailableAudiencesCount() {
    return allFound_ ? p_Real_GetAvailableAudiencesCount(handle_) : 0;
}
QString RealEncoderDllWarper::GetAvailableAudiencesName(int index) {
    if (!allFound_)
        return {};
    char text[RATHLIN_TEXT_SIZE] = {};
    if (!p_Real_GetAvailableAudiencesName(handle_, index, text))
        return {};
    // Ends the text even if the plug-in filled the whole buffer; such a name loses its last byte.
    text[RATHLIN_TEXT_SIZE - 1] = 0;
    return QString::fromUtf8(text);
}
bool RealEncoderDllWarper::SetupAudiences(const std::vector<int32_t>& audiences) {
    // An empty list is refused here, before the plug-in is asked.
    return allFound_ && !audiences.empty() &&
           p_Real_SetupAudiences(handle_, audiences.data(), static_cast<int32_t>(audiences.size()));
}
bool RealEncoderDllWarper::SetUse2Pass(bool use) {
    return allFound_ && p_Real_SetUse2Pass(handle_, use);
}
bool RealEncoderDllWarper::SetupTag(const QString& title, const QString& author,
                                    const QString& rights, const QString& comment,
                                    const QString& extra) {
    return allFound_ && p_Real_SetupTag(handle_, title.toUtf8().constData(),
                                        author.toUtf8().constData(), rights.toUtf8().constData(),
                                        comment.toUtf8().constData(), extra.toUtf8().constData());
}
int RealEncoderDllWarper::GetAudioCodecCount() {
    return allFound_ ? p_Real_GetAudioCodecCount(handle_) : 0;
}
QString RealEncoderDllWarper::GetAudioCodecName(int index) {
    if (!allFound_)
        return {};
    char text[RATHLIN_TEXT_SIZE] = {};
    if (!p_Real_GetAudioCodecName(handle_, index, text))
        return {};
    text[RATHLIN_TEXT_SIZE - 1] = 0;
    return QString::fromUtf8(text);
}
bool RealEncoderDllWarper::BeginEncoding() {
    return allFound_ && p_Real_BeginEncoding(handle_);
}
bool RealEncoderDllWarper::EndEncoding() {
    return allFound_ && p_Real_EndEncoding(handle_);
}
// No length goes with the picture, unlike the sound in EncodeAudioSample, so the caller answers
// for data holding a whole one.
bool RealEncoderDllWarper::EncodeVideoSample(const uint8_t* data, double start, double stop) {
    return allFound_ && p_Real_EncodeVideoSample(handle_, data, start, stop);
}
bool RealEncoderDllWarper::EncodeAudioSample(const uint8_t* data, int length, double start,
                                             double stop) {
    return allFound_ && p_Real_EncodeAudioSample(handle_, data, length, start, stop);
}
uint32_t RealEncoderDllWarper::GetOutputSize() {
    return allFound_ ? p_Real_GetOutputSize(handle_) : 0;
}
bool RealEncoderDllWarper::EncodeSample(bool video, const uint8_t* data, int length, double start,
                                        double stop) {
    return allFound_ && p_Real_EncodeSample(handle_, video, data, length, start, stop);
}
bool RealEncoderDllWarper::StartDo2Pass() {
    return allFound_ && p_Real_StartDo2Pass(handle_);
}

// The plug-in tells a negative errno, 0 for none.
TFailure RealEncoderDllWarper::WriteFailure(const QString& path) {
    // The pointer is tested beside the flag because allFound_ can be true without this function.
    return allFound_ && p_GetLastError ? OutputFailure(p_GetLastError(handle_), path) : TFailure{};
}

TContinuation RealEncoderDllWarper::ContinueEncoding(const QString& path) {
    return allFound_ ? pieces_.ContinueEncoding(handle_, path) : TContinuation::NotPossible;
}

TPreviousOutput RealEncoderDllWarper::PreviousFile() {
    return allFound_ ? pieces_.PreviousFile(handle_) : TPreviousOutput::Complete;
}

bool RealEncoderDllWarper::SetFileEnd(double seconds) {
    // Without a complete plug-in this answers true, unlike the setters above, so a caller does not
    // take the missing function for a failed write.
    return !allFound_ || pieces_.SetFileEnd(handle_, seconds);
}

}  // namespace reelcast
