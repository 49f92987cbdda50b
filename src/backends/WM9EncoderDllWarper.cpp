/*
 * Puts a plug-in loaded at run time behind methods that take and return Qt types. The constructor
 * resolves the function pointers, starts the plug-in and takes one handle; the destructor gives
 * that handle back and stops the plug-in. In between, the methods are thin forwards that share the
 * handle and test allFound_ before they use a pointer, so an object whose plug-in is unusable can
 * still be called. Text goes in as UTF-8 and comes back through a fixed-size buffer. Nothing here
 * records what was set or checks the order of calls; that is left to the caller and the plug-in.
 */
#include "backends/WM9EncoderDllWarper.h"

#include <QByteArray>

namespace reelcast {

namespace {
// Returns the bytes by value, so constData() taken from the result holds only until the end of the
// full expression, which is just long enough for the plug-in call it is written in.
QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}
}  // namespace

// The last eight bytes are split two and six by the fourth dash: Data1 0x1A, Data2 2, Data3 3 and
// Data4 0 to 7 give "{0000001A-0002-0003-0001-020304050607}". The zero padding keeps the length
// fixed.
QString GuidToText(const WexmoorGuid& g) {
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                             g.Data4[5], g.Data4[6], g.Data4[7]);
}

WM9EncoderDllWarper::WM9EncoderDllWarper(const char* library) : library_(library) {
    // Starting from the load result means that a library that did not load gets no function noted
    // as missing on top of that.
    bool all = library_.Loaded();
// Resolve stands before "&& all", so the remaining names are still looked up after a miss, but
// only the first miss is noted.
#define REELCAST_RESOLVE(name)                       \
    if (!library_.Resolve(#name, p_##name) && all) { \
        library_.NoteMissing(#name);                 \
        all = false;                                 \
    }
    // The header declares the p_ pointers from this same list, so a function added to it is both
    // declared and required here.
    WEXMOOR_FUNCTIONS(REELCAST_RESOLVE)
#undef REELCAST_RESOLVE
    // A plug-in that cannot start counts as missing.
    allFound_ = all && p_WMV_Init() != 0;
    // With all still true, the only way to get here is that the start call returned 0; a missing
    // function has been noted already and keeps its own message.
    if (all && !allFound_)
        library_.NoteFault(QStringLiteral("it could not start"));
    // Newer plug-ins only: without it the pointer stays null.
    static_cast<void>(library_.Resolve("WMV_GetLastError", p_GetLastError));
    // Looked up apart from the required list, so the result does not change allFound_.
    pieces_.Resolve(library_, "WMV_");
    if (allFound_)
        handle_ = p_WMV_GetHandle();
}

// Runs before the members are destroyed, so library_ still exists while these pointers are called.
WM9EncoderDllWarper::~WM9EncoderDllWarper() {
    // False also when the start call failed, so the stop call is made only after a successful
    // start.
    if (allFound_) {
        // The handle belongs to the running plug-in and has to go back before the plug-in is
        // stopped.
        p_WMV_FreeHandle(handle_);
        p_WMV_Uninit();
    }
}

// Text out of the plug-in through a buffer of the size it writes at most.
#define REELCAST_TEXT(call)            \
    if (!allFound_)                    \
        return {};                     \
    char text[WEXMOOR_TEXT_SIZE] = {}; \
    if (!(call))                       \
        return {};                     \
    text[WEXMOOR_TEXT_SIZE - 1] = 0;   \
    return QString::fromUtf8(text);

// 0 also stands for an unusable plug-in, so a loop over the names simply does not run.
int WM9EncoderDllWarper::GetLanguageCount() {
    return allFound_ ? p_WMV_GetLanguageCount(handle_) : 0;
}
QString WM9EncoderDllWarper::GetLanguageName(int index) {
    // The macro supplies the buffer named text, the guard and the return statements, which is why
    // no semicolon or return appears here. An empty result can mean a failed call as well as an
    // empty name.
    REELCAST_TEXT(p_WMV_GetLanguageName(handle_, index, text))
}
bool WM9EncoderDllWarper::SetLanguage(int language) {
    return allFound_ && p_WMV_SetLanguage(handle_, language);
}
bool WM9EncoderDllWarper::SetUseSMPTEStream(bool use) {
    return allFound_ && p_WMV_SetUseSMPTEStream(handle_, use);
}
int WM9EncoderDllWarper::GetAudioCodecCount() {
    return allFound_ ? p_WMV_GetAudioCodecCount(handle_) : 0;
}
QString WM9EncoderDllWarper::GetAudioCodecName(int index){REELCAST_TEXT(p_WMV_GetAudioCodecName(
    handle_, index, text))} QString WM9EncoderDllWarper::GetAudioCodecGUID(int index) {
    WexmoorGuid guid{};
    // The guard comes first because the pointer may be null when it is false. On failure the text
    // is empty, not the zeroed GUID written out.
    if (!allFound_ || !p_WMV_GetAudioCodecGUID(handle_, index, &guid))
        return {};
    return GuidToText(guid);
}
int WM9EncoderDllWarper::GetAudioFormatCount(int codec) {
    return allFound_ ? p_WMV_GetAudioFormatCount(handle_, codec) : 0;
}
QString WM9EncoderDllWarper::GetAudioFormat(int codec, int format) {
    REELCAST_TEXT(p_WMV_GetAudioFormat(handle_, codec, format, text))
}
bool WM9EncoderDllWarper::SetAudioCodecAndFormat(int codec, int format) {
    return allFound_ && p_WMV_SetAudioCodecAndFormat(handle_, codec, format);
}
bool WM9EncoderDllWarper::SetAudioUseUncompressed(bool use) {
    return allFound_ && p_WMV_SetAudioUseUncompressed(handle_, use);
}
bool WM9EncoderDllWarper::SetAudioBufferWindow(int ms) {
    return allFound_ && p_WMV_SetAudioBufferWindow(handle_, ms);
}
int WM9EncoderDllWarper::GetVideoCodecCount() {
    return allFound_ ? p_WMV_GetVideoCodecCount(handle_) : 0;
}
QString WM9EncoderDllWarper::GetVideoCodecName(int index){REELCAST_TEXT(p_WMV_GetVideoCodecName(
    handle_, index, text))} QString WM9EncoderDllWarper::GetVideoCodecGUID(int index) {
    WexmoorGuid guid{};
    if (!allFound_ || !p_WMV_GetVideoCodecGUID(handle_, index, &guid))
        return {};
    return GuidToText(guid);
}
// False means either that the codec is not VBR or that the plug-in could not be asked; AllFound()
// tells the two apart.
bool WM9EncoderDllWarper::GetVideoIsVBR(int codec) {
    return allFound_ && p_WMV_GetVideoIsVBR(handle_, codec);
}
bool WM9EncoderDllWarper::SetVideoCodec(int codec) {
    return allFound_ && p_WMV_SetVideoCodec(handle_, codec);
}
bool WM9EncoderDllWarper::SetVideoUseUncompressed(bool use) {
    return allFound_ && p_WMV_SetVideoUseUncompressed(handle_, use);
}
int WM9EncoderDllWarper::GetVideoUncompressedFormatCount() {
    return allFound_ ? p_WMV_GetVideoUncompressedFormatCount(handle_) : 0;
}
QString WM9EncoderDllWarper::GetVideoUncompressedFormatName(int index) {
    REELCAST_TEXT(p_WMV_GetVideoUncompressedFormatName(handle_, index, text))
}
bool WM9EncoderDllWarper::SetVideoUncompressedFormat(int index) {
    return allFound_ && p_WMV_SetVideoUncompressedFormat(handle_, index);
}
bool WM9EncoderDllWarper::SetVideoUseVBR(bool use) {
    return allFound_ && p_WMV_SetVideoUseVBR(handle_, use);
}
bool WM9EncoderDllWarper::SetVideoVBRMode(int mode) {
    return allFound_ && p_WMV_SetVideoVBRMode(handle_, mode);
}
bool WM9EncoderDllWarper::SetVideoBufferWindow(int ms) {
    return allFound_ && p_WMV_SetVideoBufferWindow(handle_, ms);
}
bool WM9EncoderDllWarper::SetVideoBitrate(int bps) {
    return allFound_ && p_WMV_SetVideoBitrate(handle_, bps);
}
bool WM9EncoderDllWarper::SetVideoQuality(int quality) {
    return allFound_ && p_WMV_SetVideoQuality(handle_, quality);
}
bool WM9EncoderDllWarper::SetVideoVBRMaxBitrate(int bps) {
    return allFound_ && p_WMV_SetVideoVBRMaxBitrate(handle_, bps);
}
bool WM9EncoderDllWarper::SetVideoVBRMaxBuffer(int ms) {
    return allFound_ && p_WMV_SetVideoVBRMaxBuffer(handle_, ms);
}
bool WM9EncoderDllWarper::SetVideoVBRQuality(int quality) {
    return allFound_ && p_WMV_SetVideoVBRQuality(handle_, quality);
}
bool WM9EncoderDllWarper::SetVideoWidth(int width) {
    return allFound_ && p_WMV_SetVideoWidth(handle_, width);
}
bool WM9EncoderDllWarper::SetVideoHeight(int height) {
    return allFound_ && p_WMV_SetVideoHeight(handle_, height);
}
bool WM9EncoderDllWarper::SetVideoFPS(double fps) {
    return allFound_ && p_WMV_SetVideoFPS(handle_, fps);
}
bool WM9EncoderDllWarper::SetVideoSecsKeyframe(int seconds) {
    return allFound_ && p_WMV_SetVideoSecsKeyframe(handle_, seconds);
}
int WM9EncoderDllWarper::GetUseSystemProfileCount() {
    return allFound_ ? p_WMV_GetUseSystemProfileCount(handle_) : 0;
}
QString WM9EncoderDllWarper::GetUseSystemProfileName(int index) {
    REELCAST_TEXT(p_WMV_GetUseSystemProfileName(handle_, index, text))
}
// The index is passed on even when use is false.
bool WM9EncoderDllWarper::SetUseSystemProfile(bool use, int index) {
    return allFound_ && p_WMV_SetUseSystemProfile(handle_, use, index);
}
bool WM9EncoderDllWarper::SaveProfile(const QString& path) {
    return allFound_ && p_WMV_SaveProfile(handle_, Utf8(path).constData());
}
// The samples are handed over by pointer without a copy, so data must stay valid and hold length
// bytes at least until the call returns.
bool WM9EncoderDllWarper::EncodeSample(bool video, const uint8_t* data, int length, double start) {
    return allFound_ && p_WMV_EncodeSample(handle_, video, data, length, start);
}
bool WM9EncoderDllWarper::SetId3Tag(const QString& title, const QString& artist,
                                    const QString& album, const QString& year,
                                    const QString& comment, const QString& genre) {
    // The six temporary byte arrays live until this whole statement ends, so their pointers are
    // good throughout the call.
    return allFound_ && p_WMV_SetId3Tag(handle_, Utf8(title).constData(), Utf8(artist).constData(),
                                        Utf8(album).constData(), Utf8(year).constData(),
                                        Utf8(comment).constData(), Utf8(genre).constData());
}
bool WM9EncoderDllWarper::SetInputParms(bool video, bool audio, int width, int height, double fps,
                                        int pixelFormat, int sampleRate, int channels) {
    return allFound_ && p_WMV_SetInputParms(handle_, video, audio, width, height, fps, pixelFormat,
                                            sampleRate, channels);
}
bool WM9EncoderDllWarper::SetupDestinationFile(const QString& path) {
    return allFound_ && p_WMV_SetupDestinationFile(handle_, Utf8(path).constData());
}
bool WM9EncoderDllWarper::SetVideoTag(const QString& title, const QString& author,
                                      const QString& rights, const QString& comment,
                                      const QString& extra) {
    return allFound_ && p_WMV_SetVideoTag(handle_, Utf8(title).constData(),
                                          Utf8(author).constData(), Utf8(rights).constData(),
                                          Utf8(comment).constData(), Utf8(extra).constData());
}
bool WM9EncoderDllWarper::BeginEncoding() {
    return allFound_ && p_WMV_BeginEncoding(handle_);
}
bool WM9EncoderDllWarper::EndEncoding() {
    return allFound_ && p_WMV_EndEncoding(handle_);
}
// No length goes along, so nothing here can check that the buffer holds as much as the plug-in
// reads.
bool WM9EncoderDllWarper::EncodeVideoSample(const uint8_t* data, double start) {
    return allFound_ && p_WMV_EncodeVideoSample(handle_, data, start);
}
bool WM9EncoderDllWarper::EncodeAudioSample(const uint8_t* data, int length, double start) {
    return allFound_ && p_WMV_EncodeAudioSample(handle_, data, length, start);
}
uint32_t WM9EncoderDllWarper::GetOutputSize() {
    return allFound_ ? p_WMV_GetOutputSize(handle_) : 0;
}

#undef REELCAST_TEXT

// The plug-in tells a negative errno, 0 for none.
TFailure WM9EncoderDllWarper::WriteFailure(const QString& path) {
    // The pointer needs its own test, since allFound_ can be true without it. A failure of kind
    // None therefore also covers a plug-in that cannot tell.
    return allFound_ && p_GetLastError ? OutputFailure(p_GetLastError(handle_), path) : TFailure{};
}

TContinuation WM9EncoderDllWarper::ContinueEncoding(const QString& path) {
    return allFound_ ? pieces_.ContinueEncoding(handle_, path) : TContinuation::NotPossible;
}

// Complete is also the answer when the plug-in is unusable, so it does not prove that a file was
// written.
TPreviousOutput WM9EncoderDllWarper::PreviousFile() {
    return allFound_ ? pieces_.PreviousFile(handle_) : TPreviousOutput::Complete;
}

bool WM9EncoderDllWarper::SetFileEnd(double seconds) {
    // Unlike the other setters, this one answers true when the plug-in is unusable; false comes
    // only from a call that was really tried.
    return !allFound_ || pieces_.SetFileEnd(handle_, seconds);
}

}  // namespace reelcast
