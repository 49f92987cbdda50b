/* librathlin: RealMedia output (RM files with RealVideo 1.0/2.0 video and AC-3 audio), loaded at
 * run time.
 *
 * Every function but Real_CreateEncoderHandle takes a handle from it first. Results are 1 for
 * success (or the count asked for) and 0 for failure. Text buffers hold at least RATHLIN_TEXT_SIZE
 * bytes; longer texts are cut. Strings are UTF-8. */
#ifndef RATHLIN_RATHLIN_H
#define RATHLIN_RATHLIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RATHLIN_TEXT_SIZE 1024

/* The manual settings: used when Real_SetParamsMode chose manual mode. Bitrates in kbit/s. */
typedef struct RathlinManualSettings {
    int32_t vbr;             /* 1: variable bitrate */
    int32_t video_codec;     /* 0 RealVideo 1.0, 1 RealVideo 2.0, 2 RealVideo 2.0 advanced */
    int32_t noise_reduction; /* strength, 0 off */
    int32_t reserved0;
    double frame_rate;
    int32_t vbr_mode; /* with vbr: 0 average bitrate, non-zero quality */
    int32_t bitrate;
    int32_t max_bitrate;
    int32_t avg_bitrate;
    int32_t quality;            /* 0 to 100 */
    int32_t audio_codec;        /* index into Real_GetAudioCodecName's list */
    double max_startup_latency; /* seconds of rate-control buffer */
    double keyframe_interval;   /* pictures between key frames, 0 the encoder's choice */
    int32_t complexity;         /* encoding effort, 0 to 100 */
    uint8_t black_level_prefilter;
    uint8_t audio_limiter;
    uint8_t reserved1[2];
} RathlinManualSettings;

#define RATHLIN_API __attribute__((visibility("default")))

RATHLIN_API int32_t Real_CreateEncoderHandle(void);
RATHLIN_API int32_t Real_FreeEncoderHandle(int32_t handle);
RATHLIN_API int32_t Real_SetInputParms(int32_t handle, uint8_t video, uint8_t audio, int32_t width,
                                       int32_t height, double fps, int32_t pixel_format,
                                       int32_t sample_rate, int32_t channels);
RATHLIN_API int32_t Real_SetupDestinationFile(int32_t handle, const char* path);
/* Video modes: 0 normal, 1 smoothest motion, 2 sharpest image, 3 slide show. Audio: 0 music,
 * 1 voice. */
RATHLIN_API int32_t Real_SetupMediaProfile(int32_t handle, uint8_t video_mode, uint8_t audio_mode);
RATHLIN_API int32_t Real_SetParamsMode(int32_t handle, uint8_t manual);
RATHLIN_API int32_t Real_SetManualSettingsParams(int32_t handle,
                                                 const RathlinManualSettings* settings);
RATHLIN_API int32_t Real_GetAvailableAudiencesCount(int32_t handle);
RATHLIN_API int32_t Real_GetAvailableAudiencesName(int32_t handle, int32_t index, char* text);
RATHLIN_API int32_t Real_SetupAudiences(int32_t handle, const int32_t* audiences, int32_t count);
RATHLIN_API int32_t Real_SetUse2Pass(int32_t handle, uint8_t use);
RATHLIN_API int32_t Real_SetupTag(int32_t handle, const char* title, const char* author,
                                  const char* rights, const char* comment, const char* extra);
RATHLIN_API int32_t Real_GetAudioCodecCount(int32_t handle);
RATHLIN_API int32_t Real_GetAudioCodecName(int32_t handle, int32_t index, char* text);
RATHLIN_API int32_t Real_BeginEncoding(int32_t handle);
RATHLIN_API int32_t Real_EndEncoding(int32_t handle);
RATHLIN_API int32_t Real_EncodeVideoSample(int32_t handle, const uint8_t* data, double start,
                                           double stop);
RATHLIN_API int32_t Real_EncodeAudioSample(int32_t handle, const uint8_t* data, int32_t length,
                                           double start, double stop);
RATHLIN_API uint32_t Real_GetOutputSize(int32_t handle);
/* A video (is_video 1: IYUV data) or audio (0: PCM data of length bytes) sample. */
RATHLIN_API int32_t Real_EncodeSample(int32_t handle, uint8_t is_video, const uint8_t* data,
                                      int32_t length, double start, double stop);
/* Two-pass encoding is not offered: always 0. */
RATHLIN_API int32_t Real_StartDo2Pass(int32_t handle);
/* Why writing the output last failed: a negative errno, 0 when it never did. Not among the
 * functions every binder needs: older plug-ins lack it. */
RATHLIN_API int32_t Real_GetLastError(int32_t handle);
/* Completes the output so far and goes on into a new file at path, its times from 0 and a key
 * frame first, without opening the codecs again: the pieces of a split. 1: going on; 0: not
 * possible for these codecs, nothing changed (end and begin again); -1: completing the file so
 * far failed; -2: it is complete, the new one could not be begun. On -1 and -2 encoding has
 * ended. Newer plug-ins only, as the two below. */
RATHLIN_API int32_t Real_ContinueEncoding(int32_t handle, const char* path);
/* The file before the current one, after a Real_ContinueEncoding: 1 while it still waits for
 * its last sound or pictures, which come with what follows; 0 once it is complete (at the
 * latest after Real_EndEncoding); -1 when writing or completing it failed. */
RATHLIN_API int32_t Real_HoldsPreviousFile(int32_t handle);
/* The length of the current file in seconds, until the next Real_ContinueEncoding: a picture
 * that would fall on a frame at or past it is left out. 1 accepted. */
RATHLIN_API int32_t Real_SetFileEnd(int32_t handle, double seconds);

#define RATHLIN_FUNCTIONS(X)                                                                    \
    X(Real_CreateEncoderHandle)                                                                 \
    X(Real_FreeEncoderHandle) X(Real_SetInputParms) X(Real_SetupDestinationFile)                \
        X(Real_SetupMediaProfile) X(Real_SetParamsMode) X(Real_SetManualSettingsParams)         \
            X(Real_GetAvailableAudiencesCount) X(Real_GetAvailableAudiencesName)                \
                X(Real_SetupAudiences) X(Real_SetUse2Pass) X(Real_SetupTag)                     \
                    X(Real_GetAudioCodecCount) X(Real_GetAudioCodecName) X(Real_BeginEncoding)  \
                        X(Real_EndEncoding) X(Real_EncodeVideoSample) X(Real_EncodeAudioSample) \
                            X(Real_GetOutputSize) X(Real_EncodeSample) X(Real_StartDo2Pass)

#ifdef __cplusplus
}
#endif

#endif
