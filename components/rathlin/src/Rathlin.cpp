// RealMedia output on FFmpeg: RM files with RealVideo 1.0/2.0 video and AC-3 audio, written
// through libquillon's encoder. Settings stay inside what FFmpeg's RealMedia writer takes: RV10
// frames in multiples of 16 and under 4096 macroblocks, RV20 frames in multiples of 4, and no
// packet over 64 kB, which bounds the quantiser of large pictures.
#include "rathlin/rathlin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PluginSupport.h"

// Callers fill this struct on the other side of a library loaded at run time, so its size and
// offsets are a binary contract. Four 32-bit fields put frame_rate at 16, for example. A field
// moved or resized stops the build here instead of shifting every later setting.
static_assert(sizeof(RathlinManualSettings) == 72);
static_assert(offsetof(RathlinManualSettings, frame_rate) == 16);
static_assert(offsetof(RathlinManualSettings, vbr_mode) == 24);
static_assert(offsetof(RathlinManualSettings, audio_codec) == 44);
static_assert(offsetof(RathlinManualSettings, max_startup_latency) == 48);
static_assert(offsetof(RathlinManualSettings, keyframe_interval) == 56);
static_assert(offsetof(RathlinManualSettings, complexity) == 64);
static_assert(offsetof(RathlinManualSettings, black_level_prefilter) == 68);
static_assert(offsetof(RathlinManualSettings, audio_limiter) == 69);

namespace {

struct AudioCodec {
    const char* name;
    int32_t bitrate, channels;
    bool voice;
};
// A row's position is its public number: callers pass it as audio_codec, and kAudiences refers to
// it too. Moving a row changes the meaning of both, so new ones belong at the end.
const AudioCodec kAudioCodecs[] = {
    {"AC-3 64 Kbps Stereo (music)", 64000, 2, false},
    {"AC-3 96 Kbps Stereo (music)", 96000, 2, false},
    {"AC-3 128 Kbps Stereo (music)", 128000, 2, false},
    {"AC-3 192 Kbps Stereo (music)", 192000, 2, false},
    {"AC-3 32 Kbps Mono (voice)", 32000, 1, true},
    {"AC-3 48 Kbps Mono (voice)", 48000, 1, true},
    {"AC-3 64 Kbps Mono (voice)", 64000, 1, true},
};

// Target connections: the video bitrate, and the sound each allows for music and for voice.
struct Audience {
    const char* name;
    // Bits per second, then two indexes into kAudioCodecs.
    int32_t videoBitrate, musicCodec, voiceCodec;
};
const Audience kAudiences[] = {
    {"56K Dial-Up Modem", 34000, 0, 4},        {"64K Single ISDN", 40000, 0, 4},
    {"128K Dual ISDN", 90000, 0, 5},           {"256K DSL or Cable Modem", 180000, 1, 5},
    {"384K DSL or Cable Modem", 280000, 2, 6}, {"512K DSL or Cable Modem", 400000, 2, 6},
    {"768K DSL or Cable Modem", 620000, 2, 6}, {"Corporate LAN (1.5 Mbps)", 1300000, 3, 6},
};

// Takes the array by reference, so a plain pointer does not compile where a list's length is
// meant.
template <typename T, size_t N>
constexpr int32_t Count(const T (&)[N]) {
    return static_cast<int32_t>(N);
}

// Everything behind one handle. The setters fill the upper fields and refuse changes while
// encoding is true; Start reads them and creates encoder. After the end encoder stays, so size and
// last error can still be asked for, until another successful start replaces it.
struct RealEncoder {
    plugin::Input input;
    std::string path;
    uint8_t videoMode = 0, audioMode = 0;
    bool manual = false;
    RathlinManualSettings settings{};
    int32_t audience = -1;
    plugin::Tags tags;
    plugin::EncoderPtr encoder;
    bool encoding = false;
    int32_t beginError = 0;        // why the output could not be started
    std::vector<uint8_t> picture;  // the black-level filtered copy
    std::vector<int16_t> pcm;      // the limited copy
};

plugin::HandleTable<RealEncoder>& Handles() {
    static plugin::HandleTable<RealEncoder> table;
    return table;
}

// The encoder of a handle, kept alive and to this call while the result lives.
plugin::HandleUse<RealEncoder> Find(int32_t handle) {
    return Handles().Find(handle);
}

// Codecs 1 and 2 share an encoder; Start tells them apart through its flags.
const char* VideoEncoder(int32_t codec) {
    return codec == 0 ? "rv10" : "rv20";
}

// For RealVideo 1.0, 720x576 is 45 by 36 macroblocks, 1620 in all, and fits; 1024x1024 is exactly
// 4096 and does not. 1920x1080 fails because 1080 is no multiple of 16, yet passes for RealVideo
// 2.0.
bool SizeFits(int32_t codec, int32_t width, int32_t height) {
    if (codec == 0)
        return width % 16 == 0 && height % 16 == 0 && (width / 16) * (height / 16) < 4096;
    return width % 4 == 0 && height % 4 == 0 && width <= 4096 && height <= 4096;
}

// The smallest quantiser that keeps an intra picture of this size under the writer's 64 kB
// packet limit (measured on detailed test pictures, with room to spare).
int MinQuantiser(int32_t width, int32_t height) {
    // 320x240 gives 1.28, rounded up to 2; 1280x720 gives 15.36, so 16; 1920x1080 gives 34.56 and
    // is held at 31, the coarsest quantiser these codecs have.
    const double pixels = static_cast<double>(width) * height;
    return std::clamp(static_cast<int>(std::ceil(pixels / 60000.0)), 2, 31);
}

// Turns the stored settings into a running encoder. It is built in a local pointer and moved into
// r only after Begin succeeds, so a failure on the way discards it and leaves encoding false.
// Checks that depend on several settings together are made here, because the setters may be called
// in any order.
bool Start(RealEncoder& r) {
    const plugin::Input& in = r.input;
    if (r.path.empty() || (!in.video && !in.audio))
        return false;
    // Without manual settings codec stays 1, so an audience always gets RealVideo 2.0.
    int32_t codec = 1, bitrate = 0, audioCodec = r.audioMode ? 4 : 0;
    double fps = in.frameRate;
    const RathlinManualSettings& m = r.settings;
    if (r.manual) {
        codec = std::clamp(m.video_codec, 0, 2);
        // The setter allows at most 1000000 kbit/s, so the product is at most 1000000000 and fits
        // in 32 bits.
        bitrate = m.bitrate * 1000;
        if (m.frame_rate > 0)
            fps = m.frame_rate;
        if (m.audio_codec < 0 || m.audio_codec >= Count(kAudioCodecs))
            return false;
        audioCodec = m.audio_codec;
    } else {
        // -1 means no audience was chosen. Even a sound-only file needs one here, as it decides
        // the audio codec.
        if (r.audience < 0)
            return false;
        const Audience& a = kAudiences[r.audience];
        bitrate = a.videoBitrate;
        audioCodec = r.audioMode ? a.voiceCodec : a.musicCodec;
    }
    // Media modes: smoothest motion lets the quantiser go coarse to keep every picture, sharpest
    // image keeps it fine and halves the picture rate, a slide show keeps one picture a second.
    int qmax = 31;
    if (r.videoMode == 2) {
        qmax = 12;
        fps /= 2;
    } else if (r.videoMode == 3) {
        qmax = 8;
        fps = 1;
    }
    plugin::EncoderPtr e(quillon_create_encoder(r.path.c_str()));
    if (!e || e->ops->SetFormat(e.get(), "rm") != 0)
        return false;
    if (in.video) {
        if (in.pixelFormat != PixelFormatIYUV || !SizeFits(codec, in.width, in.height))
            return false;
        const bool vbr = r.manual && m.vbr;
        // Constant rate uses bitrate and average mode uses avg_bitrate. Quality mode passes a rate
        // of 0 to SetVideo and sets qscale further down instead.
        const int32_t average = vbr && !m.vbr_mode ? m.avg_bitrate * 1000 : bitrate;
        if (e->ops->SetVideo(e.get(), in.width, in.height, vbr && m.vbr_mode ? 0 : average, fps,
                             in.width, in.height, PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0) != 0 ||
            e->ops->SetVideoCodec(e.get(), VideoEncoder(codec)) != 0)
            return false;
        const int qmin = MinQuantiser(in.width, in.height);
        // The packet limit outranks the media mode. Sharpest image asks for 12 at most, but
        // 1280x720 needs at least 16, so both bounds become 16.
        qmax = std::max(qmax, qmin);
        // Once one option is refused, ok stays false, the later ones are not tried, and the start
        // fails.
        bool ok = plugin::SetOption(e.get(), "qmin", std::to_string(qmin)) &&
                  plugin::SetOption(e.get(), "qmax", std::to_string(qmax));
        // Advanced: intra prediction and the in-loop filter.
        if (codec == 2)
            ok = ok && plugin::SetOption(e.get(), "flags--aic", "1") &&
                 plugin::SetOption(e.get(), "flags--loop", "1");
        if (r.manual) {
            if (vbr && m.vbr_mode) {
                // Maps quality 0 to 100 onto quantisers 31 down to 2: 50 gives 16.5 and 100 gives
                // 2. The picture size still sets the floor, so at 1280x720 quality 100 ends up at
                // 16.
                const double q = 31.0 - std::clamp(m.quality, 0, 100) * 29.0 / 100.0;
                ok = ok && plugin::SetOption(e.get(), "qscale",
                                             std::to_string(std::max<double>(q, qmin)));
            }
            if (vbr && m.max_bitrate > 0) {
                // The buffer is the peak rate times the latency, 4 seconds when none is given: 500
                // kbit/s makes 2000000 bits. The product is taken in double and 64 bits, since the
                // largest accepted values reach 3600000000000.
                const double latency = m.max_startup_latency > 0 ? m.max_startup_latency : 4;
                ok = ok &&
                     plugin::SetOption(e.get(), "maxrate", std::to_string(m.max_bitrate * 1000)) &&
                     plugin::SetOption(
                         e.get(), "bufsize",
                         std::to_string(static_cast<int64_t>(m.max_bitrate * 1000 * latency)));
            } else if (m.max_startup_latency > 0 && average > 0) {
                // The rate-control buffer needs its rate cap as well.
                ok = ok && plugin::SetOption(e.get(), "maxrate", std::to_string(average)) &&
                     plugin::SetOption(
                         e.get(), "bufsize",
                         std::to_string(static_cast<int64_t>(average * m.max_startup_latency)));
            }
            if (m.noise_reduction > 0)
                ok = ok && plugin::SetOption(e.get(), "nr", std::to_string(m.noise_reduction));
            // Below 1 the encoder's own interval stays. Fractions are dropped, so 25.9 becomes 25.
            if (m.keyframe_interval >= 1)
                ok = ok && plugin::SetOption(e.get(), "g",
                                             std::to_string(static_cast<int>(m.keyframe_interval)));
            // FFmpeg's macroblock decision: 0 simple comparison, 1 fewest bits, 2 best
            // rate-distortion. Up to 33 gives 0, 34 to 66 gives 1 and from 67 on gives 2, so an
            // effort outside 0 to 100 still lands on a valid mode.
            const int mbd = m.complexity < 34 ? 0 : m.complexity < 67 ? 1 : 2;
            ok = ok && plugin::SetOption(e.get(), "mbd", std::to_string(mbd));
        }
        if (!ok)
            return false;
    }
    if (in.audio) {
        // The index is in range here: manual mode checked it above, and the audience rows hold
        // only 0 to 6.
        const AudioCodec& a = kAudioCodecs[audioCodec];
        if (e->ops->SetAudioCodec(e.get(), "ac3") != 0 ||
            e->ops->SetAudio(e.get(), 0, a.channels, a.bitrate, in.sampleRate, in.channels) != 0)
            return false;
    }
    if (!plugin::SetTags(e.get(), r.tags))
        return false;
    if (e->ops->Begin(e.get()) != 0) {
        // Fetched now because this encoder is destroyed on return; Real_GetLastError could not ask
        // it afterwards.
        r.beginError = e->ops->LastError(e.get());
        return false;
    }
    // An encoder left from an earlier, ended recording is destroyed by this assignment.
    r.encoder = std::move(e);
    r.encoding = true;
    return true;
}

}  // namespace

extern "C" {

int32_t Real_CreateEncoderHandle(void) {
    return Handles().Add(std::make_unique<RealEncoder>());
}

int32_t Real_FreeEncoderHandle(int32_t handle) {
    return Handles().Remove(handle) ? 1 : 0;
}

int32_t Real_SetInputParms(int32_t handle, uint8_t video, uint8_t audio, int32_t width,
                           int32_t height, double fps, int32_t pixel_format, int32_t sample_rate,
                           int32_t channels) {
    const auto r = Find(handle);
    // Refused while encoding: the running encoder was set up from these values, and the sample
    // functions use the width and height to interpret the caller's data.
    if (!r || r->encoding)
        return 0;
    // Written as !(fps > 0) so that NaN is refused too. Whether the size suits the codec is left
    // to Start, as the codec may still change.
    if (video && (width < 16 || height < 16 || !(fps > 0) || pixel_format != PixelFormatIYUV))
        return 0;
    if (audio && (sample_rate < 1 || channels < 1 || channels > 8))
        return 0;
    r->input = plugin::Input{video != 0, audio != 0,   width,       height,
                             fps,        pixel_format, sample_rate, channels};
    return 1;
}

int32_t Real_SetupDestinationFile(int32_t handle, const char* path) {
    const auto r = Find(handle);
    if (!r || r->encoding || !plugin::CanCreate(plugin::TextOf(path)))
        return 0;
    r->path = path;
    return 1;
}

int32_t Real_SetupMediaProfile(int32_t handle, uint8_t video_mode, uint8_t audio_mode) {
    const auto r = Find(handle);
    if (!r || r->encoding || video_mode > 3 || audio_mode > 1)
        return 0;
    r->videoMode = video_mode;
    r->audioMode = audio_mode;
    return 1;
}

int32_t Real_SetParamsMode(int32_t handle, uint8_t manual) {
    const auto r = Find(handle);
    if (!r || r->encoding)
        return 0;
    // The audience and the manual settings are both kept whichever mode is chosen; Start reads
    // only the one in force.
    r->manual = manual != 0;
    return 1;
}

int32_t Real_SetManualSettingsParams(int32_t handle, const RathlinManualSettings* settings) {
    const auto r = Find(handle);
    if (!r || r->encoding || !settings)
        return 0;
    const RathlinManualSettings& m = *settings;
    // Rates in kbit/s become bits per second in 32 bits; the latency scales them further.
    constexpr int32_t kMaxKbps = 1000000;
    // Both comparisons are false for NaN, so it is refused like a value out of range. The frame
    // rate test is negated for the same reason.
    auto inside = [](double v, double low, double high) { return v >= low && v <= high; };
    if (!inside(m.bitrate, 0, kMaxKbps) || !inside(m.max_bitrate, 0, kMaxKbps) ||
        !inside(m.avg_bitrate, 0, kMaxKbps) || !(m.frame_rate >= 0) || m.frame_rate > 120 ||
        m.audio_codec < 0 || m.audio_codec >= Count(kAudioCodecs) ||
        !inside(m.max_startup_latency, 0, 3600) || !inside(m.keyframe_interval, 0, 100000))
        return 0;
    // A copy, so the caller's struct need not outlive the call. Codec, quality and complexity are
    // not checked above because Start clamps them or sorts any value into a mode.
    r->settings = m;
    return 1;
}

int32_t Real_GetAvailableAudiencesCount(int32_t handle) {
    return Find(handle) ? Count(kAudiences) : 0;
}

int32_t Real_GetAvailableAudiencesName(int32_t handle, int32_t index, char* text) {
    // The list is the same for every encoder, but a valid handle is still required.
    if (!Find(handle) || index < 0 || index >= Count(kAudiences))
        return 0;
    return plugin::CopyText(text, kAudiences[index].name);
}

int32_t Real_SetupAudiences(int32_t handle, const int32_t* audiences, int32_t count) {
    const auto r = Find(handle);
    // One output stream: the first audience decides.
    if (!r || r->encoding || !audiences || count < 1 || audiences[0] < 0 ||
        audiences[0] >= Count(kAudiences))
        return 0;
    // Entries after the first are accepted without a check: {3, 5} selects number 3, the 256K row.
    r->audience = audiences[0];
    return 1;
}

int32_t Real_SetUse2Pass(int32_t handle, uint8_t use) {
    // Switching two-pass off succeeds, as that is how it works anyway; asking for it fails.
    return Find(handle) && !use ? 1 : 0;
}

int32_t Real_SetupTag(int32_t handle, const char* title, const char* author, const char* rights,
                      const char* comment, const char* extra) {
    const auto r = Find(handle);
    if (!r || r->encoding)
        return 0;
    // Replaces all five texts at once, so a tag set by an earlier call does not survive.
    r->tags = plugin::Tags{plugin::TextOf(title), plugin::TextOf(author), plugin::TextOf(rights),
                           plugin::TextOf(comment), plugin::TextOf(extra)};
    return 1;
}

int32_t Real_GetAudioCodecCount(int32_t handle) {
    return Find(handle) ? Count(kAudioCodecs) : 0;
}

int32_t Real_GetAudioCodecName(int32_t handle, int32_t index, char* text) {
    if (!Find(handle) || index < 0 || index >= Count(kAudioCodecs))
        return 0;
    return plugin::CopyText(text, kAudioCodecs[index].name);
}

int32_t Real_BeginEncoding(int32_t handle) {
    const auto r = Find(handle);
    // The encoding test comes first, so a second begin gives 0 without disturbing the running
    // output.
    return r && !r->encoding && Start(*r) ? 1 : 0;
}

int32_t Real_EndEncoding(int32_t handle) {
    const auto r = Find(handle);
    if (!r || !r->encoding)
        return 0;
    // Cleared before End, so a failed finish also ends encoding and no further samples are taken.
    // The encoder itself is kept for Real_GetOutputSize and Real_GetLastError.
    r->encoding = false;
    return r->encoder->ops->End(r->encoder.get()) == 0 ? 1 : 0;
}

int32_t Real_EncodeVideoSample(int32_t handle, const uint8_t* data, double start, double) {
    const auto r = Find(handle);
    if (!r || !r->encoding || !data || !r->input.video)
        return 0;
    Picture picture;
    // data must hold a whole IYUV picture of the input size, as no length is given. The cast only
    // satisfies the wrapper's parameter; the filter below changes a copy.
    quillon_wrap_picture(&picture, const_cast<uint8_t*>(data), PixelFormatIYUV, r->input.width,
                         r->input.height);
    if (r->manual && r->settings.black_level_prefilter) {
        // Near-black noise becomes clean black, which costs no bits.
        r->picture.assign(data, data + picture.size);
        // Only the luma plane, which comes first in IYUV, is filtered: stride 320 and height 240
        // cover the first 76800 bytes. Chroma after it is left alone. 16 is black in limited-range
        // video.
        const size_t luma = static_cast<size_t>(picture.stride) * r->input.height;
        for (size_t i = 0; i < luma; ++i)
            if (r->picture[i] < 24)
                r->picture[i] = 16;
        picture.data = r->picture.data();
    }
    return r->encoder->ops->EncodeVideo(r->encoder.get(), &picture, start) == 0 ? 1 : 0;
}

int32_t Real_EncodeAudioSample(int32_t handle, const uint8_t* data, int32_t length, double start,
                               double) {
    const auto r = Find(handle);
    if (!r || !r->encoding || !data || length < 0 || !r->input.audio)
        return 0;
    if (r->manual && r->settings.audio_limiter) {
        // A soft limiter: peaks above -3 dB are compressed instead of clipping later.
        r->pcm.resize(static_cast<size_t>(length) / 2);
        // Works on a copy, since the caller's samples are const. Copying bytes also spares them
        // any alignment demand.
        std::memcpy(r->pcm.data(), data, r->pcm.size() * 2);
        constexpr double kKnee = 23197.0;  // -3 dBFS
        for (int16_t& s : r->pcm) {
            // Taken in double because the magnitude of -32768 does not fit in 16 bits.
            const double v = std::abs(static_cast<double>(s));
            if (v > kKnee) {
                const double over = (v - kKnee) / (32768.0 - kKnee);
                // At the knee over is 0 and the curve starts at 23197, so there is no jump. Full
                // scale gives over = 1, tanh 0.7616 and about 30485, which stays inside 16 bits;
                // the sign is put back afterwards.
                const double limited = kKnee + (32767.0 - kKnee) * std::tanh(over);
                s = static_cast<int16_t>(s < 0 ? -limited : limited);
            }
        }
        data = reinterpret_cast<const uint8_t*>(r->pcm.data());
    }
    return r->encoder->ops->EncodeAudio(r->encoder.get(), data, length, start) == 0 ? 1 : 0;
}

int32_t Real_EncodeSample(int32_t handle, uint8_t is_video, const uint8_t* data, int32_t length,
                          double start, double stop) {
    // length matters only for sound. Both functions ignore stop.
    return is_video ? Real_EncodeVideoSample(handle, data, start, stop)
                    : Real_EncodeAudioSample(handle, data, length, start, stop);
}

int32_t Real_StartDo2Pass(int32_t) {
    return 0;
}

uint32_t Real_GetOutputSize(int32_t handle) {
    const auto r = Find(handle);
    // Tests encoder rather than encoding, so the final size can still be read after
    // Real_EndEncoding.
    if (!r || !r->encoder)
        return 0;
    const int64_t size = r->encoder->ops->OutputSize(r->encoder.get());
    // A size past 32 bits is reported as 4294967295 instead of wrapping to a small number, and a
    // negative one as 0.
    return static_cast<uint32_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
}

int32_t Real_GetLastError(int32_t handle) {
    const auto r = Find(handle);
    if (!r)
        return 0;
    // Until a start has succeeded there is no encoder to ask, so the error kept by Start answers.
    return r->encoder ? r->encoder->ops->LastError(r->encoder.get()) : r->beginError;
}

int32_t Real_ContinueEncoding(int32_t handle, const char* path) {
    const auto r = Find(handle);
    return r ? plugin::ContinueEncoding(r->encoder.get(), path, r->encoding, r->path)
             : plugin::kNotPossible;
}

int32_t Real_HoldsPreviousFile(int32_t handle) {
    const auto r = Find(handle);
    // An unknown handle answers 0, the same as a file already complete.
    return r ? plugin::HoldsPreviousFile(r->encoder.get()) : 0;
}

int32_t Real_SetFileEnd(int32_t handle, double seconds) {
    const auto r = Find(handle);
    // encoding is tested before encoder is used, because encoder is null until the first
    // successful start.
    return r && r->encoding && r->encoder->ops->SetFileEnd(r->encoder.get(), seconds) == 0 ? 1 : 0;
}

}  // extern "C"
