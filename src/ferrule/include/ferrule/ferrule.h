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
 * 0 unknown, as the source describes itself. Every picture of a run has the size and format told
 * here, and all its sound the rate and channel count: a stream that changes on the way is
 * converted. Channels come in the order of FFmpeg's default layout for their count (6: front
 * left, front right, centre, low frequencies, back left, back right). Sound lies on one time line
 * from where its first block is stamped: each block starts where the last one ended and has as
 * many samples as its time holds; gaps in the source's sound are filled with silence and
 * overlaps cut. */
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
    uint8_t audio_streams; /* sound streams a decoder reads; the one delivered is the chosen one
                              (DS_SetAudioStream), its rate and channels those below */
    uint8_t reserved3;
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

/* What DS_GetDeliveryReport tells of a stream that came short: bits, for the streams asked for
 * (deliver_video, deliver_audio) that the file holds. */
typedef enum DSShortfall {
    DSShortNone = 0,
    /* No picture came, or fewer than half of those the decoder read, or no decoder reads them. */
    DSShortPictures = 1,
    /* No sound came, or less than half of what the decoder read, or no decoder reads it. */
    DSShortSound = 2,
} DSShortfall;

/* How the latest run ended. */
typedef enum DSRunEnd {
    DSRunNone = 0,     /* no run yet, or one still going */
    DSRunFinished = 1, /* the file, or the range, was read to its end */
    DSRunStopped = 2,  /* DS_Stop, DS_FreeFerruleHandle, or a sample callback that answered 0 */
    DSRunFailed = 3,   /* an error stopped the run: damaged data, a decoder or a converter */
} DSRunEnd;

/* What the file holds against what the graph delivered. After an open, also one that failed
 * (DS_SetFerruleParameters answering 0), it tells which streams the file holds and which of them
 * no installed decoder reads; after a run has ended (in on-stopped already) it tells what the run
 * delivered. Pictures and sound read are the decoder's input over the run's span (from the
 * range start to its end, or the whole file). A shortfall set after a run that finished or
 * failed means that stream did not come whole, and another decoder may deliver it; after a
 * stopped run, and before any run, only the streams no decoder reads are counted as short. */
typedef struct DSDeliveryReport {
    uint8_t file_video;    /* the file holds a picture stream, decodable or not */
    uint8_t file_audio;    /* the file holds a sound stream, decodable or not */
    uint8_t video_decoded; /* a decoder reads the pictures (GraphMediaInfo.has_video) */
    uint8_t audio_decoded; /* a decoder reads the sound (GraphMediaInfo.has_audio) */
    int32_t run_end;       /* a DSRunEnd */
    int32_t shortfall;     /* DSShortfall bits */
    int32_t reserved;
    int64_t pictures;      /* handed to on-video-sample in the latest run */
    int64_t pictures_read; /* coded pictures the decoder read in the run's span */
    double sound;          /* seconds of decoded sound handed to on-audio-sample */
    double silence;        /* seconds of silence handed over where the sound's time line had gaps */
    double sound_read;     /* seconds spanned by the coded sound the decoder read in the span */
    char missing_type[64]; /* the media type of the first stream (or container) no installed
                              element reads, as GStreamer names it; "" for none */
} DSDeliveryReport;

/* GStreamer's plug-in sets, as DS_GetInstalledPluginSets tells which are there. */
typedef enum DSPluginSet {
    DSPluginSetBase = 1,
    DSPluginSetGood = 2,
    DSPluginSetBad = 4,
    DSPluginSetUgly = 8,
    DSPluginSetLibav = 16,
} DSPluginSet;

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
/* 150 */ FERRULE_API uint8_t DS_GetDeliveryReport(uint32_t handle, DSDeliveryReport* report);
/* Before DS_SetFerruleParameters: the sound stream delivered, counted from 0 among those a
 * decoder reads, in the order the file holds them (0 without a call). A file without it delivers
 * no sound. 1 when taken. */
/* 160 */ FERRULE_API uint8_t DS_SetAudioStream(uint32_t handle, int32_t index);
/* DSPluginSet bits of the sets whose plug-ins GStreamer finds; 0 when it does not start. */
/* 170 */ FERRULE_API uint32_t DS_GetInstalledPluginSets(void);

#ifdef __cplusplus
}
#endif

#endif
