/* libwexmoor: Windows Media output (ASF with WMV7/WMV8 video and WMA audio), loaded at run time.
 *
 * Every function but WMV_Init, WMV_Uninit and WMV_GetHandle takes a handle from WMV_GetHandle
 * first. Results are 1 for success (or the count asked for) and 0 for failure. Text buffers hold
 * at least WEXMOOR_TEXT_SIZE bytes; longer texts are cut. Strings are UTF-8. */
#ifndef WEXMOOR_WEXMOOR_H
#define WEXMOOR_WEXMOOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Gives programs a C interface for turning raw pictures and PCM sound into a Windows Media file. A
   caller takes a handle, describes its input with WMV_SetInputParms, names the file with
   WMV_SetupDestinationFile, adjusts the settings and then calls WMV_BeginEncoding. From there
   until WMV_EndEncoding the handle accepts samples and refuses changes to its settings.
   WMV_FreeHandle gives the handle back. WEXMOOR_FUNCTIONS lists names for a binder that looks them
   up in the loaded library. */
#define WEXMOOR_TEXT_SIZE 1024

/* The fields add up to 16 bytes without padding (4 + 2 + 2 + 8), the layout of a Windows GUID, so
   they must not be reordered or widened. */
typedef struct WexmoorGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} WexmoorGuid;

/* Keeps the functions visible to a lookup by name even when the library is built with hidden
   symbols by default. */
#define WEXMOOR_API __attribute__((visibility("default")))

WEXMOOR_API int32_t WMV_Init(void);
WEXMOOR_API int32_t WMV_Uninit(void);
WEXMOOR_API int32_t WMV_GetHandle(void);
WEXMOOR_API int32_t WMV_FreeHandle(int32_t handle);
WEXMOOR_API int32_t WMV_GetLanguageCount(int32_t handle);
WEXMOOR_API int32_t WMV_GetLanguageName(int32_t handle, int32_t index, char* text);
WEXMOOR_API int32_t WMV_SetLanguage(int32_t handle, int32_t language);
WEXMOOR_API int32_t WMV_SetUseSMPTEStream(int32_t handle, uint8_t use);
WEXMOOR_API int32_t WMV_GetAudioCodecCount(int32_t handle);
WEXMOOR_API int32_t WMV_GetAudioCodecName(int32_t handle, int32_t index, char* text);
WEXMOOR_API int32_t WMV_GetAudioCodecGUID(int32_t handle, int32_t index, WexmoorGuid* guid);
WEXMOOR_API int32_t WMV_GetAudioFormatCount(int32_t handle, int32_t codec);
WEXMOOR_API int32_t WMV_GetAudioFormat(int32_t handle, int32_t codec, int32_t format, char* text);
WEXMOOR_API int32_t WMV_SetAudioCodecAndFormat(int32_t handle, int32_t codec, int32_t format);
WEXMOOR_API int32_t WMV_SetAudioUseUncompressed(int32_t handle, uint8_t use);
WEXMOOR_API int32_t WMV_SetAudioBufferWindow(int32_t handle, int32_t milliseconds);
WEXMOOR_API int32_t WMV_GetVideoCodecCount(int32_t handle);
WEXMOOR_API int32_t WMV_GetVideoCodecName(int32_t handle, int32_t index, char* text);
WEXMOOR_API int32_t WMV_GetVideoCodecGUID(int32_t handle, int32_t index, WexmoorGuid* guid);
WEXMOOR_API int32_t WMV_GetVideoIsVBR(int32_t handle, int32_t codec);
WEXMOOR_API int32_t WMV_SetVideoCodec(int32_t handle, int32_t codec);
WEXMOOR_API int32_t WMV_SetVideoUseUncompressed(int32_t handle, uint8_t use);
WEXMOOR_API int32_t WMV_GetVideoUncompressedFormatCount(int32_t handle);
WEXMOOR_API int32_t WMV_GetVideoUncompressedFormatName(int32_t handle, int32_t index, char* text);
WEXMOOR_API int32_t WMV_SetVideoUncompressedFormat(int32_t handle, int32_t index);
WEXMOOR_API int32_t WMV_SetVideoUseVBR(int32_t handle, uint8_t use);
WEXMOOR_API int32_t WMV_SetVideoVBRMode(int32_t handle, int32_t mode);
WEXMOOR_API int32_t WMV_SetVideoBufferWindow(int32_t handle, int32_t milliseconds);
WEXMOOR_API int32_t WMV_SetVideoBitrate(int32_t handle, int32_t bits_per_second);
WEXMOOR_API int32_t WMV_SetVideoQuality(int32_t handle, int32_t quality);
WEXMOOR_API int32_t WMV_SetVideoVBRMaxBitrate(int32_t handle, int32_t bits_per_second);
WEXMOOR_API int32_t WMV_SetVideoVBRMaxBuffer(int32_t handle, int32_t milliseconds);
WEXMOOR_API int32_t WMV_SetVideoVBRQuality(int32_t handle, int32_t quality);
WEXMOOR_API int32_t WMV_SetVideoWidth(int32_t handle, int32_t width);
WEXMOOR_API int32_t WMV_SetVideoHeight(int32_t handle, int32_t height);
WEXMOOR_API int32_t WMV_SetVideoFPS(int32_t handle, double fps);
WEXMOOR_API int32_t WMV_SetVideoSecsKeyframe(int32_t handle, int32_t seconds);
WEXMOOR_API int32_t WMV_GetUseSystemProfileCount(int32_t handle);
WEXMOOR_API int32_t WMV_GetUseSystemProfileName(int32_t handle, int32_t index, char* text);
WEXMOOR_API int32_t WMV_SetUseSystemProfile(int32_t handle, uint8_t use, int32_t index);
/* Writes the current settings as text, one "key=value" line each. */
WEXMOOR_API int32_t WMV_SaveProfile(int32_t handle, const char* path);
/* A video (is_video 1: IYUV data) or audio (0: PCM data of length bytes) sample. */
WEXMOOR_API int32_t WMV_EncodeSample(int32_t handle, uint8_t is_video, const uint8_t* data,
                                     int32_t length, double start);
WEXMOOR_API int32_t WMV_SetId3Tag(int32_t handle, const char* title, const char* artist,
                                  const char* album, const char* year, const char* comment,
                                  const char* genre);
WEXMOOR_API int32_t WMV_SetInputParms(int32_t handle, uint8_t video, uint8_t audio, int32_t width,
                                      int32_t height, double fps, int32_t pixel_format,
                                      int32_t sample_rate, int32_t channels);
WEXMOOR_API int32_t WMV_SetupDestinationFile(int32_t handle, const char* path);
WEXMOOR_API int32_t WMV_SetVideoTag(int32_t handle, const char* title, const char* author,
                                    const char* rights, const char* comment, const char* extra);
WEXMOOR_API int32_t WMV_BeginEncoding(int32_t handle);
WEXMOOR_API int32_t WMV_EndEncoding(int32_t handle);
WEXMOOR_API int32_t WMV_EncodeVideoSample(int32_t handle, const uint8_t* data, double start);
WEXMOOR_API int32_t WMV_EncodeAudioSample(int32_t handle, const uint8_t* data, int32_t length,
                                          double start);
WEXMOOR_API uint32_t WMV_GetOutputSize(int32_t handle);
/* Why writing the output last failed: a negative errno, 0 when it never did. Not among the
 * functions every binder needs: older plug-ins lack it. */
WEXMOOR_API int32_t WMV_GetLastError(int32_t handle);
/* Completes the output so far and goes on into a new file at path, its times from 0 and a key
 * frame first, without opening the codecs again: the pieces of a split. 1: going on; 0: not
 * possible for these codecs, nothing changed (end and begin again); -1: completing the file so
 * far failed; -2: it is complete, the new one could not be begun. On -1 and -2 encoding has
 * ended. Newer plug-ins only, as the two below. */
WEXMOOR_API int32_t WMV_ContinueEncoding(int32_t handle, const char* path);
/* The file before the current one, after a WMV_ContinueEncoding: 1 while it still waits for its
 * last sound or pictures, which come with what follows; 0 once it is complete (at the latest
 * after WMV_EndEncoding); -1 when writing or completing it failed. */
WEXMOOR_API int32_t WMV_HoldsPreviousFile(int32_t handle);
/* The length of the current file in seconds, until the next WMV_ContinueEncoding: a picture
 * that would fall on a frame at or past it is left out. 1 accepted. */
WEXMOOR_API int32_t WMV_SetFileEnd(int32_t handle, double seconds);

/* Every exported name, for binders that resolve them at run time. */
#define WEXMOOR_FUNCTIONS(X)                                                                       \
    X(WMV_Init)                                                                                    \
    X(WMV_Uninit) X(WMV_GetHandle) X(WMV_FreeHandle) X(WMV_GetLanguageCount) X(                    \
        WMV_GetLanguageName) X(WMV_SetLanguage) X(WMV_SetUseSMPTEStream) X(WMV_GetAudioCodecCount) \
        X(WMV_GetAudioCodecName) X(WMV_GetAudioCodecGUID) X(WMV_GetAudioFormatCount)               \
            X(WMV_GetAudioFormat) X(WMV_SetAudioCodecAndFormat) X(WMV_SetAudioUseUncompressed) X(  \
                WMV_SetAudioBufferWindow) X(WMV_GetVideoCodecCount) X(WMV_GetVideoCodecName)       \
                X(WMV_GetVideoCodecGUID) X(WMV_GetVideoIsVBR) X(WMV_SetVideoCodec) X(              \
                    WMV_SetVideoUseUncompressed) X(WMV_GetVideoUncompressedFormatCount)            \
                    X(WMV_GetVideoUncompressedFormatName) X(WMV_SetVideoUncompressedFormat) X(     \
                        WMV_SetVideoUseVBR) X(WMV_SetVideoVBRMode) X(WMV_SetVideoBufferWindow)     \
                        X(WMV_SetVideoBitrate) X(WMV_SetVideoQuality) X(WMV_SetVideoVBRMaxBitrate) \
                            X(WMV_SetVideoVBRMaxBuffer) X(WMV_SetVideoVBRQuality)                  \
                                X(WMV_SetVideoWidth) X(WMV_SetVideoHeight) X(WMV_SetVideoFPS)      \
                                    X(WMV_SetVideoSecsKeyframe) X(WMV_GetUseSystemProfileCount)    \
                                        X(WMV_GetUseSystemProfileName) X(WMV_SetUseSystemProfile)  \
                                            X(WMV_SaveProfile) X(WMV_EncodeSample)                 \
                                                X(WMV_SetId3Tag) X(WMV_SetInputParms)              \
                                                    X(WMV_SetupDestinationFile) X(WMV_SetVideoTag) \
                                                        X(WMV_BeginEncoding) X(WMV_EndEncoding)    \
                                                            X(WMV_EncodeVideoSample)               \
                                                                X(WMV_EncodeAudioSample)           \
                                                                    X(WMV_GetOutputSize)

#ifdef __cplusplus
}
#endif

#endif
