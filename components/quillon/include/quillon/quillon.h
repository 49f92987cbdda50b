/* libquillon: decoding, encoding, pixel conversion, scaling and resampling on FFmpeg.
 *
 * Objects are pointers to a struct whose first member points to a table of operations; each
 * operation takes the object first. Operations that return an error byte return 0 for success.
 * Strings are UTF-8. */
#ifndef QUILLON_QUILLON_H
#define QUILLON_QUILLON_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUILLON_BUILDING)
#define QUILLON_API __attribute__((visibility("default")))
#else
#define QUILLON_API
#endif

/* Picture layouts. RGB24 (bytes B, G, R) and RGB32 (B, G, R, X) are stored bottom-up; the others
 * top-down. Rows are padded to 4 bytes; YV12 holds its V plane before its U plane. I010 is IYUV
 * with 10-bit samples, each in two bytes, little-endian. */
typedef enum PixelFormat {
    PixelFormatYUY2 = 1,
    PixelFormatRGB24 = 2,
    PixelFormatRGB32 = 3,
    PixelFormatYV12 = 4,
    PixelFormatIYUV = 5,
    PixelFormatI010 = 6,
} PixelFormat;

typedef struct Picture {
    uint8_t* data; /* pixel data, first */
    int32_t width;
    int32_t height;
    int32_t format; /* a PixelFormat */
    int32_t size;   /* bytes of pixel data */
    int32_t stride; /* bytes per row of the first plane */
    int32_t owned;  /* 1 when the library allocated data */
} Picture;

/* How pictures are meant to be seen: the shape of one sample (pixel) and the colour description,
 * in the code points of ITU-T H.273 as FFmpeg numbers them (AVColorRange and friends). An aspect
 * of 0/0 means square samples; colour code 2 (range 0) means unspecified. Pictures handed between
 * the library and its callers are always limited (TV) range; range describes a source or an
 * output. */
typedef struct PictureLook {
    int32_t aspect_num;
    int32_t aspect_den;
    uint8_t range; /* 1 limited (TV), 2 full (PC) */
    uint8_t matrix;
    uint8_t primaries;
    uint8_t transfer;
} PictureLook;

/* The HDR10 static metadata of a video: the display it was mastered on (SMPTE ST 2086) and its
 * light levels (CTA-861.3), in the units HEVC's messages count them. */
typedef struct PictureLight {
    uint8_t has_display; /* the mastering display below is known */
    uint8_t has_levels;  /* the light levels below are known */
    uint8_t reserved[2];
    /* chromaticities x, y of the display's red, green and blue primaries and its white point,
       in units of 0.00002 */
    uint16_t red[2], green[2], blue[2], white[2];
    uint32_t max_luminance, min_luminance; /* of the display, in units of 0.0001 cd/m² */
    uint16_t max_cll, max_fall;            /* brightest pixel, brightest picture average, cd/m² */
} PictureLight;

/* The order of a video's fields, as its codec or container flags it or its first seconds show. */
typedef enum FieldOrder {
    FieldOrderUnknown = 0,
    FieldOrderProgressive = 1,
    FieldOrderTopFirst = 2,
    FieldOrderBottomFirst = 3,
} FieldOrder;

/* ---- PixelConverter ---- */
typedef struct PixelConverter PixelConverter;
typedef struct PixelConverterOps {
    /* 0 */ int32_t (*Init)(PixelConverter*, int32_t width, int32_t height, int32_t source_format,
                            int32_t target_format); /* non-zero: success */
    /* 1 */ int32_t (*OutputSize)(PixelConverter*);
    /* 2 */ int32_t (*ConvertBuffer)(PixelConverter*, const uint8_t* source,
                                     uint8_t* target); /* non-zero: success */
    /* 3 */ int32_t (*ConvertPicture)(PixelConverter*, const Picture* source,
                                      Picture* target); /* non-zero: success */
} PixelConverterOps;
struct PixelConverter {
    const PixelConverterOps* ops;
};

/* ---- FrameProcessor ---- */
typedef struct FrameProcessor FrameProcessor;
typedef struct FrameProcessorOps {
    /* 0 */ uint8_t (*Configure)(FrameProcessor*, int32_t output_width, int32_t output_height,
                                 int32_t input_width, int32_t input_height, int32_t input_format,
                                 uint8_t keep_aspect, int32_t margin_left, int32_t margin_right,
                                 int32_t margin_top, int32_t margin_bottom, int32_t pad_left,
                                 int32_t pad_right, int32_t pad_top, int32_t pad_bottom);
    /* 1 */ void (*Reset)(FrameProcessor*); /* forgets the configuration */
    /* 2 */ Picture* (*Output)(FrameProcessor*);
    /* 3 */ int32_t (*OutputWidth)(FrameProcessor*);
    /* 4 */ int32_t (*OutputHeight)(FrameProcessor*);
    /* 5 */ int32_t (*Process)(FrameProcessor*, const Picture* input); /* non-zero: success */
    /* 6 */ uint8_t (*SetLook)(FrameProcessor*, const PictureLook* input,
                               const PictureLook* output); /* used by the next Configure: the
                               keep-aspect fit is made in display units, and pictures move from
                               the input's colour matrix to the output's; null: square, as is */
    /* 7 */ uint8_t (*SetDeinterlace)(FrameProcessor*, uint8_t field_order); /* a FieldOrder,
                               used by the next Configure: interlaced input pictures are made
                               progressive, one picture for each, keeping the field that comes
                               first; FieldOrderUnknown or FieldOrderProgressive: as they are */
} FrameProcessorOps;
struct FrameProcessor {
    const FrameProcessorOps* ops;
};

/* ---- AudioResampler: 16-bit interleaved PCM in and out ---- */
typedef struct AudioResampler AudioResampler;
typedef struct AudioResamplerOps {
    /* 0 */ uint8_t (*Configure)(AudioResampler*, int32_t input_channels, int32_t input_rate,
                                 int32_t output_channels, int32_t output_rate);
    /* 1 */ int32_t (*Resample)(AudioResampler*, const uint8_t* buffer,
                                int32_t length); /* bytes in; bytes out; 0 in drains */
    /* 2 */ uint8_t* (*OutputBuffer)(AudioResampler*);
} AudioResamplerOps;
struct AudioResampler {
    const AudioResamplerOps* ops;
};

/* ---- CodecDecoder ---- */
typedef struct CodecVideoEntry {
    char codec[32];
    int32_t width;
    int32_t height;
    int32_t aspect_num; /* sample aspect ratio, 0/1 when unknown */
    int32_t aspect_den;
    double frame_rate;
} CodecVideoEntry;

typedef struct CodecAudioEntry {
    char codec[32];
    int32_t sample_rate;
    int32_t channels;
} CodecAudioEntry;

/* The colour of a video stream (as its PictureLook) and the quarter turns clockwise that its
 * display matrix asks for. Pictures are delivered turned: the entry's width, height and aspect
 * are those of the upright picture. */
typedef struct CodecVideoLook {
    uint8_t range;
    uint8_t matrix;
    uint8_t primaries;
    uint8_t transfer;
    uint8_t turns;       /* 0 to 3 */
    uint8_t field_order; /* a FieldOrder, as flagged: unknown where the stream does not say */
    uint8_t depth;       /* bits of one sample as coded, 0 when not known */
    uint8_t reserved;
} CodecVideoLook;

/* What an audio stream's tags call it: an ISO 639-2 language code (empty when it says none) and
 * its title, cut to fit. */
typedef struct CodecAudioTags {
    char language[8];
    char title[56];
} CodecAudioTags;

typedef struct CodecMediaInfo {
    uint8_t valid;
    uint8_t reserved0[39];
    double duration; /* seconds */
    uint8_t reserved1[4];
    uint8_t duration_known;
    uint8_t has_video;
    uint8_t pixel_format; /* the PixelFormat pictures are delivered in */
    uint8_t reserved2;
    int32_t video_count;
    uint8_t reserved3[4];
    CodecVideoEntry video[16];
    uint8_t has_audio;
    uint8_t reserved4[3];
    int32_t audio_count;
    CodecAudioEntry audio[16];
    CodecVideoLook video_look[16]; /* one for each video entry */
    CodecAudioTags audio_tags[16]; /* one for each audio entry */
} CodecMediaInfo;

/* The callbacks run on the decoder's worker thread. Times are seconds from the start of the file.
 * The media information comes first, unless the run cannot begin where it should (a seek that
 * fails); a picture is valid during its call only. A video or audio callback answering false
 * stops delivery; the finished callback still comes, once per Start or Preview. context is passed
 * back unchanged. */
typedef bool (*CodecMediaInfoCallback)(void* context, const CodecMediaInfo* info);
typedef bool (*CodecVideoCallback)(void* context, double start, double stop, Picture* picture);
typedef bool (*CodecAudioCallback)(void* context, double start, double stop, uint8_t* data,
                                   int32_t length);
typedef void (*CodecFinishedCallback)(void* context);
/* The sound of a further track chosen with SetAudioStreams, numbered from 1 in the order given. */
typedef bool (*CodecAudioTrackCallback)(void* context, int32_t track, double start, double stop,
                                        uint8_t* data, int32_t length);

typedef struct CodecOpenParams {
    uint8_t version; /* 1, 2 to be heard on video_wanted, 3 on video_threads too, 4 on interrupt,
                        5 on on_audio_track too, 6 on deep_pictures too */
    uint8_t audio_wanted;
    uint8_t video_wanted; /* version 2; 0: the pictures are passed by undecoded while sound is
                             decoded, and GetPassedVideoEnd tells how far they reach */
    int32_t pixel_format; /* PixelFormat of delivered pictures */
    CodecMediaInfoCallback on_media_info;
    CodecVideoCallback on_video;
    CodecAudioCallback on_audio;
    CodecFinishedCallback on_finished;
    void* context;
    int32_t video_threads;    /* version 3; threads of the picture decoder, 0: as many as
                                 quillon_set_decoder_threads says */
    const int32_t* interrupt; /* version 4; while it holds nonzero (read atomically), opening and
                                 reading the file give up: the caller's Stop reaches a read that
                                 waits, also from another thread during Open */
    CodecAudioTrackCallback on_audio_track; /* version 5; the further tracks' sound */
    uint8_t deep_pictures; /* version 6; nonzero: the pictures of a stream of more than 8 bits a
                              sample come as PixelFormatI010 (the media information's
                              pixel_format says so), those of others in pixel_format */
} CodecOpenParams;

typedef enum CodecState {
    CodecStateDecoding = 1,
    CodecStateStopped = 2,
    CodecStatePaused = 3,
    CodecStatePreviewing = 4,
} CodecState;

typedef struct CodecDecoder CodecDecoder;
typedef struct CodecDecoderOps {
    /* 0 */ uint8_t (*Open)(CodecDecoder*, const CodecOpenParams*);
    /* 1 */ uint8_t (*Prepare)(CodecDecoder*);
    /* 2 */ void (*Finish)(CodecDecoder*); /* stops and closes the file */
    /* 3 */ void (*SetRange)(CodecDecoder*, double start, double end); /* -1: open */
    /* 4 */ uint8_t (*Reserved)(CodecDecoder*, int32_t, int32_t);
    /* 5 */ uint8_t (*GetInfo)(CodecDecoder*, CodecMediaInfo*);
    /* 6 */ uint8_t (*SetVideoStream)(CodecDecoder*, int32_t index); /* 1: accepted */
    /* 7 */ uint8_t (*SetAudioStream)(CodecDecoder*, int32_t index); /* 1: accepted */
    /* 8 */ uint8_t (*Start)(CodecDecoder*);
    /* 9 */ uint8_t (*Pause)(CodecDecoder*);
    /* 10 */ uint8_t (*Stop)(CodecDecoder*);
    /* 11 */ uint8_t (*Preview)(CodecDecoder*, intptr_t window);
    /* 12 */ void (*Resume)(CodecDecoder*);
    /* 13 */ uint8_t (*GetPosition)(CodecDecoder*, double* seconds); /* 1: known */
    /* 14 */ uint8_t (*SetPosition)(CodecDecoder*, double seconds);  /* 1: accepted */
    /* 15 */ int32_t (*GetState)(CodecDecoder*);                     /* a CodecState */
    /* 16 */ uint8_t (*SetVolume)(CodecDecoder*, int32_t percent);
    /* 17 */ uint8_t (*GetPassedVideoEnd)(CodecDecoder*, double* seconds); /* 1: known; the end of
                                      the pictures passed by undecoded in the latest run */
    /* 18 */ uint8_t (*DetectFieldOrder)(CodecDecoder*, int32_t video_index); /* a FieldOrder:
                                      the flagged one, or where the stream flags none, what the
                                      pictures of its first seconds show; after Open, while
                                      stopped (the file is read on its own for it) */
    /* 19 */ uint8_t (*SetAudioStreams)(CodecDecoder*, const int32_t* indexes,
                                        int32_t count); /* 1: accepted. The first is decoded as
                                      SetAudioStream's, the others beside it through
                                      on_audio_track, each as its own time line says; at most
                                      15 others, none twice */
    /* 20 */ uint8_t (*GetVideoLight)(CodecDecoder*, int32_t video_index,
                                      PictureLight* light); /* 1: some known. The container's,
                                      or where it says none, the first picture's (read on its
                                      own, as DetectFieldOrder does); after Open, while stopped */
} CodecDecoderOps;
struct CodecDecoder {
    const CodecDecoderOps* ops;
};

/* ---- CodecEncoder: writes one output file ---- */
typedef struct CodecEncoder CodecEncoder;
struct SourceSubtitleTrack;

typedef struct CodecEncoderOps {
    /* 0 */ uint8_t (*SetVideoCodec)(CodecEncoder*, const char* name); /* FFmpeg encoder name */
    /* 1 */ uint8_t (*SetAudioCodec)(CodecEncoder*, const char* name);
    /* 2 */ uint8_t (*SetFormat)(CodecEncoder*, const char* name); /* FFmpeg muxer name */
    /* 3 */ uint8_t (*SetAudio)(CodecEncoder*, int32_t rate, int32_t channels, int32_t bitrate,
                                int32_t source_rate, int32_t source_channels); /* 0: as source */
    /* 4 */ uint8_t (*SetVideo)(CodecEncoder*, int32_t width, int32_t height, int32_t bitrate,
                                double frame_rate, int32_t source_width, int32_t source_height,
                                int32_t source_format, int32_t margin_left, int32_t margin_right,
                                int32_t margin_top, int32_t margin_bottom, int32_t pad_left,
                                int32_t pad_right, int32_t pad_top, int32_t pad_bottom);
    /* 5 */ uint8_t (*HasVideo)(CodecEncoder*);
    /* 6 */ uint8_t (*HasAudio)(CodecEncoder*);
    /* 7 */ int32_t (*OutputWidth)(CodecEncoder*);
    /* 8 */ int32_t (*OutputHeight)(CodecEncoder*);
    /* 9 */ double (*OutputFrameRate)(CodecEncoder*);
    /* 10 */ int32_t (*OutputSampleRate)(CodecEncoder*);
    /* 11 */ uint8_t (*Begin)(CodecEncoder*);
    /* 12 */ uint8_t (*End)(CodecEncoder*);
    /* 13 */ int32_t (*OutputChannels)(CodecEncoder*);
    /* 14 */ uint8_t (*EncodeAudio)(CodecEncoder*, const uint8_t* data, int32_t length,
                                    double start); /* 16-bit interleaved at the source format */
    /* 15 */ uint8_t (*SetOption)(CodecEncoder*, const char* key, const char* value);
    /* 16 */ int64_t (*OutputSize)(CodecEncoder*); /* bytes written so far */
    /* 17 */ uint8_t (*EncodeVideo)(CodecEncoder*, const Picture* picture, double start);
    /* 18 */ uint8_t (*ReconfigureAudio)(CodecEncoder*, int32_t source_rate,
                                         int32_t source_channels);
    /* 19 */ uint8_t (*ReconfigureVideo)(CodecEncoder*, int32_t source_width, int32_t source_height,
                                         int32_t source_format, uint8_t keep_aspect,
                                         int32_t margin_left, int32_t margin_right,
                                         int32_t margin_top, int32_t margin_bottom,
                                         int32_t pad_left, int32_t pad_right, int32_t pad_top,
                                         int32_t pad_bottom);
    /* 20 */ int32_t (*LastError)(CodecEncoder*); /* why writing the file last failed: a negative
                                                     errno (AVERROR), 0 when it never did */
    /* 21 */ uint8_t (*SetSourceLook)(CodecEncoder*, const PictureLook* look); /* the source's
                                      aspect and colour: before Begin, and before each
                                      ReconfigureVideo */
    /* 22 */ uint8_t (*SetOutputLook)(CodecEncoder*, const PictureLook* look); /* the output's
                                      sample aspect and colour description; before Begin */
    /* 23 */ uint8_t (*ContinueInto)(CodecEncoder*, const char* output_path);  /* completes the
                                       file so far (see HoldsPreviousFile) and goes on into a
                                       new one with the same settings, its time line from 0
                                       and a key frame first.
                                       0: going on; 1: not possible for these codecs, nothing
                                       changed (End and begin a new encoder); 2: completing the
                                       file failed; 3: the new file could not be begun */
    /* 24 */ uint8_t (*HoldsPreviousFile)(CodecEncoder*); /* the file before the current one,
                                       when the codecs went on into this one: 1 while it still
                                       waits for the last of its sound, which comes only with
                                       the sound that follows, or for the pictures a codec
                                       that looks ahead still holds; 0 once it is complete; 2
                                       when writing or completing it failed. It is complete or
                                       failed at the latest after End or a ContinueInto that
                                       does not return 1 */
    /* 25 */ uint8_t (*SetFileEnd)(CodecEncoder*, double seconds); /* the length of the current
                                       file: a picture that would fall on a frame at or past it
                                       is left out, so the file holds as many frames as its
                                       length. Until the next ContinueInto; 0 for none */
    /* 26 */ int32_t (*HeldPictures)(CodecEncoder*); /* pictures given to the picture codec that
                                       have not come out of it yet (its look-ahead): their bytes
                                       are still to reach the file */
    /* 27 */ uint8_t (*SetDeinterlace)(CodecEncoder*, uint8_t field_order); /* a FieldOrder for
                                       the source's pictures (FrameProcessor's SetDeinterlace):
                                       before Begin, and before each ReconfigureVideo */
    /* 28 */ uint8_t (*AddAudioTrack)(CodecEncoder*, int32_t channels, int32_t source_rate,
                                      int32_t source_channels); /* a further sound track, after
                                       SetAudio and before Begin, made with the first one's codec,
                                       rate and bitrate (channels 0: as its source); numbered
                                       from 1. A file of several goes on into no other
                                       (ContinueInto answers 1) */
    /* 29 */ uint8_t (*EncodeAudioTrack)(CodecEncoder*, int32_t track, const uint8_t* data,
                                         int32_t length, double start); /* as EncodeAudio, for
                                       track 1 and on */
    /* 30 */ uint8_t (*SetTrackTags)(CodecEncoder*, int32_t track, const char* language,
                                     const char* title); /* the language (ISO 639-2) and title of
                                       sound track 0 (the first) and on; before Begin; empty or
                                       null: none */
    /* 31 */ uint8_t (*SetTag)(CodecEncoder*, const char* key, const char* value); /* a tag of
                                       the file (title, date, creation_time, location, artist,
                                       comment); before Begin and before the profile's own */
    /* 32 */ uint8_t (*AddChapter)(CodecEncoder*, double start, double end, const char* title);
    /* a chapter of the current file, in seconds of its time
       line; before its end (ContinueInto or End) */
    /* 33 */ uint8_t (*SetPass)(CodecEncoder*, uint8_t pass, const char* stats_path); /* pass 1
                                       of two writes what the picture codec learns into
                                       stats_path, pass 2 reads it back to spend the bit rate
                                       where the pictures need it; before Begin. 0: set; 1: the
                                       codec makes no second pass; 2: a pass or path it cannot
                                       take */
    /* 34 */ uint8_t (*SetLight)(CodecEncoder*, const PictureLight* light); /* the HDR10 static
                                       metadata the pictures are written with, in the stream
                                       and, where the codec carries it, in its messages; before
                                       Begin. null: none */
    /* 35 */ uint8_t (*AddSubtitleTrack)(CodecEncoder*, const struct SourceSubtitleTrack* source);
    /* a subtitle track made from a source's (quillon_read_subtitles), numbered from 0 in the
       order added; before Begin. Matroska keeps text and pictures as they are (text it has no
       name for as SubRip), MP4 and MOV take text as mov_text, WebM as WebVTT. 0: added; 1: out
       of turn or unusable; 2: the format takes no such subtitle */
    /* 36 */ uint8_t (*WriteSubtitle)(CodecEncoder*, int32_t track, double start, double end,
                                      const uint8_t* data, int32_t length);
    /* one event of a track as quillon_read_subtitles gave it, in seconds of the current
       file's time line, in the order they start */
} CodecEncoderOps;
struct CodecEncoder {
    const CodecEncoderOps* ops;
};

/* ---- What a source file says of itself ---- */
/* A subtitle stream of a source, and what an output needs to make one like it: the name of its
 * codec, whether it is pictures, and for text the ASS header its decoder describes it with, for
 * pictures the codec's own extra data (a DVD palette). */
typedef struct SourceSubtitleTrack {
    char codec[32];
    uint8_t picture;
    uint8_t reserved[3];
    int32_t width, height; /* of pictures, 0 where the file says none */
    char language[8];
    char title[56];
    int32_t header_size;
    uint8_t header[16384];
} SourceSubtitleTrack;

/* An event of a subtitle track, seconds from the start of the file. Text is an ASS event line
 * (ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text); pictures the packet as the
 * file holds it. False stops the reading. */
typedef bool (*SubtitleEventCallback)(void* context, double start, double end, const uint8_t* data,
                                      int32_t length);

typedef struct SourceChapter {
    double start; /* seconds from the start of the file */
    double end;
    char title[128];
} SourceChapter;

/* The file's own tags (empty where it has none, cut to fit) and its first 64 chapters. */
typedef struct SourceFacts {
    char title[256];
    char date[64]; /* "date", or else "year" */
    char creation_time[64];
    char location[128]; /* as the file gives it (ISO 6709 from phones) */
    char artist[256];
    char comment[512];
    int32_t chapter_count;
    SourceChapter chapters[64];
    int32_t subtitle_count; /* its first 16 subtitle streams, in the file's order */
    struct {
        char codec[32];
        uint8_t picture;
        char language[8];
        char title[56];
    } subtitles[16];
} SourceFacts;

/* ---- Exported functions, by ordinal ---- */
/* 10 */ QUILLON_API CodecEncoder* quillon_create_encoder(const char* output_path);
/* 20 */ QUILLON_API void quillon_free_encoder(CodecEncoder* encoder);
/* 30 */ QUILLON_API FrameProcessor* quillon_create_frame_processor(void);
/* 40 */ QUILLON_API void quillon_free_frame_processor(FrameProcessor* processor);
/* 50 */ QUILLON_API PixelConverter* quillon_create_pixel_converter(void);
/* 60 */ QUILLON_API void quillon_free_pixel_converter(PixelConverter* converter);
/* 70 */ QUILLON_API CodecDecoder* quillon_create_decoder(const char* input_path);
/* 80 */ QUILLON_API void quillon_free_decoder(CodecDecoder* decoder);
/* 90 */ QUILLON_API Picture* quillon_create_picture(int32_t width, int32_t height, int32_t format);
/* 100 */ QUILLON_API void quillon_free_picture(Picture* picture);
/* 110 */ QUILLON_API void quillon_wrap_picture(Picture* record, uint8_t* buffer, int32_t format,
                                                int32_t width, int32_t height);
/* 120 */ QUILLON_API void quillon_copy_picture(const Picture* source, Picture* target,
                                                int32_t format, int32_t width, int32_t height);
/* 130 */ QUILLON_API AudioResampler* quillon_create_audio_resampler(void);
/* 140 */ QUILLON_API void quillon_free_audio_resampler(AudioResampler* resampler);
/* Threads of each decoder opened from now on; 0 (the default) is as many as the machine has.
 * Decoders that run side by side share the cores better with their part of them. */
/* 150 */ QUILLON_API void quillon_set_decoder_threads(int32_t threads);
/* Every open and read of every decoder gives up from now on: the program is ending. Safe to call
 * from a signal handler. */
/* 160 */ QUILLON_API void quillon_interrupt_reads(void);
/* Reads the tags and chapters of the local media file at path into facts. 0: read. */
/* 170 */ QUILLON_API uint8_t quillon_read_source_facts(const char* path, SourceFacts* facts);
/* Reads the subtitle stream at index (from 0 among the file's subtitle streams) of the local
 * media file at path: its description into track, then each of its events to on_event, at most
 * max_events. 0: read to the end; 1: no such stream; 2: unreadable; 3: stopped. */
/* 180 */ QUILLON_API uint8_t quillon_read_subtitles(const char* path, int32_t index,
                                                     SourceSubtitleTrack* track,
                                                     SubtitleEventCallback on_event, void* context,
                                                     int32_t max_events);

#ifdef __cplusplus
}
#endif

#endif
