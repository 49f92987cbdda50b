/* libferrule: decodes any file the installed GStreamer plug-ins can play and hands every decoded
 * picture and block of 16-bit PCM to the caller's callbacks.
 *
 * Handles are small numbers from DS_CreateFerruleHandle; 0 is none. Call every function of a
 * handle from the thread that created it; that thread must run a GLib main loop (Qt's event loop
 * does), which is where the end of a file is noticed. Callbacks arrive on streaming threads, except
 * on-started (in DS_StartDecode) and on-stopped (on the handle's thread, where the run stops: the
 * end of the file, an error, DS_Stop or DS_FreeFerruleHandle). A DS_StartDecode that fails does
 * not call on-stopped. DS_FreeFerruleHandle waits for a call on the same handle that runs on
 * another thread. Strings are UTF-8. */
#ifndef FERRULE_FERRULE_H
#define FERRULE_FERRULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(FERRULE_BUILDING)
#define FERRULE_API __attribute__((visibility("default")))
#else
#define FERRULE_API
#endif

/* Times of pictures and sound count from the start of the file's earliest stream. Pictures come
 * turned upright and at limited (TV) range; width, height and aspect are those of the upright
 * picture. The colour codes are those of ITU-T H.273 (2: unspecified), the range 1 limited, 2 full,
 * 0 unknown, as the source describes itself. */
typedef struct GraphMediaInfo {
    uint8_t ok; /* 1 when the file has video or audio */
    uint8_t colour_range;
    uint8_t colour_matrix;
    uint8_t colour_primaries;
    uint8_t colour_transfer;
    uint8_t turns; /* quarter turns clockwise applied to the pictures */
    uint8_t reserved0[2];
    double duration; /* seconds */
    uint8_t duration_known;
    uint8_t has_video;
    uint8_t reserved1[2];
    int32_t width;
    int32_t height;
    uint16_t aspect_num; /* sample aspect ratio; 0/0 when unknown */
    uint16_t aspect_den;
    double frame_rate;    /* 0 when unknown */
    uint8_t pixel_format; /* the PixelFormat the video grabber negotiated */
    uint8_t has_audio;
    uint8_t reserved3[2];
    int32_t bits_per_sample;
    int32_t sample_rate;
    int32_t channels;
} GraphMediaInfo;

/* What DS_GetState answers. */
typedef enum DSState {
    DSStateRunning = 1,
    DSStateStopped = 2, /* also for a handle without a file, or an unknown one */
    DSStatePaused = 3,
} DSState;

/* Start and stop are seconds from the start of the file; the data is valid during the call only.
 * Answering 0 stops the delivery, and the run ends as after an error. */
typedef uint8_t (*DSSampleCallback)(void* context, double start, double stop, uint8_t* data,
                                    int32_t length);
typedef void (*DSStartedCallback)(void* context, const GraphMediaInfo* info);
typedef void (*DSStoppedCallback)(void* context);

typedef struct DecoderParameters {
    uint8_t purpose; /* 1 conversion, 0 preview; kept, with no effect */
    uint8_t reserved0;
    uint8_t open_now; /* must be 1 for the file to be opened */
    uint8_t reserved1;
    const char* file_name;
    uint8_t deliver_video;
    uint8_t deliver_audio;
    uint8_t free_run;            /* 1: as fast as decoding goes, no clock */
    uint8_t keep_video_renderer; /* 0: pictures go nowhere else */
    uint8_t keep_audio_renderer; /* 0: sound goes nowhere else */
    uint8_t reserved2[3];
    int32_t video_formats[4]; /* PixelFormat codes, preferred first */
    int32_t video_format_count;
    DSStartedCallback on_started;
    DSSampleCallback on_video_sample;
    DSSampleCallback on_audio_sample;
    DSStoppedCallback on_stopped;
    void* context; /* passed back to every callback */
} DecoderParameters;

/* 10 */ FERRULE_API uint8_t DS_GetMediaInfo(const char* path, GraphMediaInfo* info);
/* 20 */ FERRULE_API uint32_t DS_CreateFerruleHandle(void);
/* 30 */ FERRULE_API uint8_t DS_FreeFerruleHandle(uint32_t handle);
/* 40 */ FERRULE_API uint8_t DS_SetFerruleParameters(uint32_t handle,
                                                     const DecoderParameters* parameters);
/* 50 */ FERRULE_API uint8_t DS_GetMediaInfoFromHandle(uint32_t handle, GraphMediaInfo* info);
/* 60 */ FERRULE_API uint8_t DS_SetDecodeRange(uint32_t handle, double start, double end);
/* 70 */ FERRULE_API uint8_t DS_SetDisplayWindow(uint32_t handle, uintptr_t window);
/* 80 */ FERRULE_API uint8_t DS_StartDecode(uint32_t handle);
/* 90 */ FERRULE_API uint8_t DS_Pause(uint32_t handle);
/* 100 */ FERRULE_API uint8_t DS_Stop(uint32_t handle);
/* 110 */ FERRULE_API uint8_t DS_GetCurrentPosition(uint32_t handle, double* seconds);
/* 120 */ FERRULE_API uint8_t DS_SetCurrentPosition(uint32_t handle, double seconds);
/* 130 */ FERRULE_API int32_t DS_GetState(uint32_t handle); /* a DSState */
/* 140 */ FERRULE_API uint8_t DS_SetVolume(uint32_t handle, int32_t percent);

#ifdef __cplusplus
}
#endif

#endif
