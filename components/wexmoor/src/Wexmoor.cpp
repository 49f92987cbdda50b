// Windows Media output on FFmpeg: ASF files with WMV7/WMV8 video and WMA7/WMA8 audio, written
// through libquillon's encoder.
#include "wexmoor/wexmoor.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "PluginSupport.h"

namespace {

// Bitrate is in bits per second and rate in Hz. A row's position in kAudioFormats is the format
// number that callers pass and that the system profiles store, so inserting or reordering rows
// changes the meaning of both.
struct AudioFormat {
    int32_t bitrate, rate, channels;
};

// What FFmpeg's WMA encoders take: CBR at these rates.
const std::vector<AudioFormat> kAudioFormats = {
    {192000, 48000, 2}, {160000, 44100, 2}, {128000, 44100, 2},
    {96000, 44100, 2},  {64000, 44100, 2},  {48000, 32000, 2},
    {32000, 22050, 2},  {32000, 22050, 1},  {24000, 16000, 1},
};

struct AudioCodec {
    const char* name;
    const char* encoder;
    uint16_t formatTag;  // the WAVE format tag behind the codec's GUID
};
// The array index is the codec number used by the API, by WmvEncoder::audioCodec and by the system
// profiles, so new codecs belong at the end.
const AudioCodec kAudioCodecs[] = {
    {"Windows Media Audio 8", "wmav2", 0x0161},
    {"Windows Media Audio 7", "wmav1", 0x0160},
};

struct VideoCodec {
    const char* name;
    const char* encoder;
    uint32_t fourcc;
};
const VideoCodec kVideoCodecs[] = {
    {"Windows Media Video 8", "wmv2", 0x32564D57},  // "WMV2"
    {"Windows Media Video 7", "wmv1", 0x31564D57},  // "WMV1"
};

struct Language {
    const char* name;
    const char* code;  // ISO 639-2
};
// Only the code reaches the file, so the first two entries produce the same output and differ just
// in the name shown to the user.
const Language kLanguages[] = {
    {"English (United States)", "eng"}, {"English (United Kingdom)", "eng"},
    {"German (Germany)", "ger"},        {"French (France)", "fre"},
    {"Spanish (Spain)", "spa"},         {"Italian (Italy)", "ita"},
    {"Portuguese (Brazil)", "por"},     {"Dutch (Netherlands)", "dut"},
    {"Russian (Russia)", "rus"},        {"Japanese (Japan)", "jpn"},
    {"Korean (Korea)", "kor"},          {"Chinese (PRC)", "chi"},
};

// Named presets: they replace the codec, size, rate, bitrates and audio format.
struct SystemProfile {
    // videoCodec, audioCodec and audioFormat are indices into the tables above. The first preset,
    // for example, takes audio format 8 (24000 bit/s, 16000 Hz, mono), which with its 32000 bit/s
    // of video adds up to the 56 Kbps in its name.
    const char* name;
    int32_t videoCodec, width, height;
    double fps;
    int32_t bitrate, audioCodec, audioFormat;
};
const SystemProfile kSystemProfiles[] = {
    {"Windows Media Video 8 for Dial-up Modems (56 Kbps)", 0, 176, 144, 15, 32000, 0, 8},
    {"Windows Media Video 8 for Local Area Network (384 Kbps)", 0, 320, 240, 30, 320000, 0, 6},
    {"Windows Media Video 8 for Local Area Network (768 Kbps)", 0, 640, 480, 30, 700000, 0, 4},
    {"Windows Media Video 8 for Broadband (NTSC, 1400 Kbps)", 0, 640, 480, 29.97, 1300000, 0, 3},
    {"Windows Media Video 8 for Broadband (PAL, 700 Kbps)", 0, 384, 288, 25, 600000, 0, 4},
    {"Windows Media Video 7 for Pocket PC (150 Kbps)", 1, 208, 160, 15, 118000, 1, 7},
};

// Taking the array by reference lets the compiler deduce N, and a plain pointer does not compile
// here. kAudioFormats is a vector, so its callers use size() instead.
template <typename T, size_t N>
constexpr int32_t Count(const T (&)[N]) {
    return static_cast<int32_t>(N);
}

// Everything belonging to one handle. The setters only fill in these fields; Start reads them once
// to configure a new encoder. That is why setters that store a value refuse while encoding is
// true: a later change would not reach the running encoder.
struct WmvEncoder {
    int32_t language = 0;
    // Format 2 is 128000 bit/s at 44100 Hz in stereo.
    int32_t audioCodec = 0, audioFormat = 2;
    int32_t audioWindow = 3000;
    int32_t videoCodec = 0;
    bool vbr = false;
    // Start tells only mode 1 apart, which takes vbrQuality; modes 0 and 2 both take quality.
    int32_t vbrMode = 0;
    int32_t videoWindow = 3000;
    int32_t bitrate = 500000;
    int32_t quality = 90, vbrQuality = 90;
    // Zero means no cap for vbrMaxBitrate, and for vbrMaxBuffer that videoWindow is used in its
    // place.
    int32_t vbrMaxBitrate = 0, vbrMaxBuffer = 0;
    // Zero means that the input's own size is kept, and likewise its frame rate for fps below. The
    // setters do not accept 0, so a handle that has been given a value cannot go back to following
    // the input.
    int32_t width = 0, height = 0;
    double fps = 0;
    int32_t secsKeyframe = 0;
    bool useSystemProfile = false;
    int32_t systemProfile = 0;
    plugin::Input input;
    std::string path;
    plugin::Tags tags;
    std::string album, year, genre;
    // Stays set after WMV_EndEncoding, so that the output size and last error can still be asked
    // for, until the next successful start replaces it.
    plugin::EncoderPtr encoder;
    // True only while encoder is set: Start stores the encoder first and then raises this flag.
    // The sample functions rely on this and test the flag without testing the pointer.
    bool encoding = false;
    int32_t beginError = 0;  // why the output could not be started
};

// The table is built on the first call, and C++ guarantees that this happens once even when
// several threads arrive together.
plugin::HandleTable<WmvEncoder>& Handles() {
    static plugin::HandleTable<WmvEncoder> table;
    return table;
}

// The encoder of a handle, kept alive and to this call while the result lives.
plugin::HandleUse<WmvEncoder> Find(int32_t handle) {
    return Handles().Find(handle);
}

// Maps quality 0..100 linearly onto FFmpeg's quantiser scale, where smaller is finer: 0 gives 31,
// 50 gives 16.5, 90 gives 4.9 and 100 gives 2.
double QualityToQscale(int32_t quality) {
    return 31.0 - std::clamp(quality, 0, 100) * 29.0 / 100.0;
}

// Only the first field varies: audio codecs pass their format tag and video codecs their FourCC.
// Tag 0x0161 becomes 00000161-0000-0010-8000-00AA00389B71. Callers have to rule out a null guid
// first.
void WriteGuid(WexmoorGuid* guid, uint32_t data1) {
    // The standard media-subtype GUID family: XXXXXXXX-0000-0010-8000-00AA00389B71.
    *guid = WexmoorGuid{data1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Configures and starts the output.
bool Start(WmvEncoder& w) {
    // The new encoder stays in a local variable until Begin has succeeded, so a failure at any
    // step below leaves w.encoder and w.encoding as they were.
    const plugin::Input& in = w.input;
    if (w.path.empty() || (!in.video && !in.audio))
        return false;
    // Width and height fall back to the input separately. With a 640x480 input and only the width
    // set to 320, the output is 320x480.
    int32_t videoCodec = w.videoCodec, width = w.width ? w.width : in.width;
    int32_t height = w.height ? w.height : in.height, bitrate = w.bitrate;
    double fps = w.fps > 0 ? w.fps : in.frameRate;
    int32_t audioCodec = w.audioCodec, audioFormat = w.audioFormat;
    // The preset overrides just these local copies, so the handle's own settings survive and apply
    // again once the preset is switched off. Variable bitrate, quality, buffer window and key
    // frame spacing are not part of a preset and still come from the handle.
    if (w.useSystemProfile) {
        const SystemProfile& p = kSystemProfiles[w.systemProfile];
        videoCodec = p.videoCodec;
        width = p.width;
        height = p.height;
        fps = p.fps;
        bitrate = p.bitrate;
        audioCodec = p.audioCodec;
        audioFormat = p.audioFormat;
    }
    plugin::EncoderPtr e(quillon_create_encoder(w.path.c_str()));
    if (!e || e->ops->SetFormat(e.get(), "asf") != 0)
        return false;
    if (in.video) {
        if (in.pixelFormat != PixelFormatIYUV || in.width <= 0 || in.height <= 0)
            return false;
        // The output size and the input size are passed separately because they may differ. With
        // variable bitrate the target is 0, even under a preset, since qscale below steers the
        // encoder instead.
        if (e->ops->SetVideo(e.get(), width, height, w.vbr ? 0 : bitrate, fps, in.width, in.height,
                             PixelFormatIYUV, 0, 0, 0, 0, 0, 0, 0, 0) != 0 ||
            e->ops->SetVideoCodec(e.get(), kVideoCodecs[videoCodec].encoder) != 0)
            return false;
        // FFmpeg counts the key frame distance "g" in frames, so seconds are multiplied by the
        // output rate and truncated: 5 s at 29.97 gives 149. The minimum of 1 covers rates so low
        // that the product falls below one frame. With 0 seconds the option is not set at all.
        if (w.secsKeyframe > 0 &&
            !plugin::SetOption(e.get(), "g",
                               std::to_string(std::max(1, static_cast<int>(w.secsKeyframe * fps)))))
            return false;
        if (w.vbr) {
            // Quality-based variable bitrate, capped when a maximum is given.
            const int32_t quality = w.vbrMode == 1 ? w.vbrQuality : w.quality;
            if (!plugin::SetOption(e.get(), "qscale", std::to_string(QualityToQscale(quality))))
                return false;
            if (w.vbrMaxBitrate > 0) {
                // Bits per second times milliseconds, divided by 1000, gives the buffer in bits.
                // The 64-bit product is needed: 1000000 bit/s over 3000 ms is 3000000000 before
                // the division, more than an int32_t holds.
                const int64_t buffer = static_cast<int64_t>(w.vbrMaxBitrate) *
                                       (w.vbrMaxBuffer > 0 ? w.vbrMaxBuffer : w.videoWindow) / 1000;
                if (!plugin::SetOption(e.get(), "maxrate", std::to_string(w.vbrMaxBitrate)) ||
                    !plugin::SetOption(e.get(), "bufsize", std::to_string(buffer)))
                    return false;
            }
        } else {
            // Constant bitrate: the buffer window sizes the rate-control buffer, and a higher
            // quality allows finer quantisers where the bitrate has room for them.
            const int64_t buffer = static_cast<int64_t>(bitrate) * w.videoWindow / 1000;
            // Integer arithmetic: quality 0 gives 31, the default 90 gives 31 - 13 = 18, and 100
            // gives 16. This only bounds the coarsest quantiser; the bitrate still decides the one
            // used.
            const int qmax = 31 - std::clamp(w.quality, 0, 100) * 15 / 100;
            // A maxrate equal to the target bitrate is what keeps the rate constant within the
            // buffer. The defaults of 500000 bit/s and 3000 ms make a buffer of 1500000 bits.
            if (!plugin::SetOption(e.get(), "maxrate", std::to_string(bitrate)) ||
                !plugin::SetOption(e.get(), "bufsize", std::to_string(buffer)) ||
                !plugin::SetOption(e.get(), "qmax", std::to_string(qmax)))
                return false;
        }
    }
    if (in.audio) {
        // No range check is needed here, because the index comes either from
        // WMV_SetAudioCodecAndFormat, which checks it, or from the preset table.
        const AudioFormat& f = kAudioFormats[audioFormat];
        // The format's rate and channels describe the output, those of the input the samples that
        // will arrive. A 48000 Hz source with format 2 is thus written at 44100 Hz.
        if (e->ops->SetAudioCodec(e.get(), kAudioCodecs[audioCodec].encoder) != 0 ||
            e->ops->SetAudio(e.get(), f.rate, f.channels, f.bitrate, in.sampleRate, in.channels) !=
                0)
            return false;
    }
    // The language is set on every start, while album, genre and year are left out when empty.
    // Options and tags have to be in place before Begin is called below.
    if (!plugin::SetOption(e.get(), "str_language", kLanguages[w.language].code) ||
        !plugin::SetTags(e.get(), w.tags) ||
        (!w.album.empty() && !plugin::SetOption(e.get(), "str_album", w.album)) ||
        (!w.genre.empty() && !plugin::SetOption(e.get(), "str_genre", w.genre)) ||
        (!w.year.empty() && !plugin::SetOption(e.get(), "rec_timestamp", w.year)))
        return false;
    if (e->ops->Begin(e.get()) != 0) {
        // The error has to be fetched now, because the encoder that holds it goes away when this
        // function returns. WMV_GetLastError falls back to this copy while the handle has no
        // encoder.
        w.beginError = e->ops->LastError(e.get());
        return false;
    }
    w.encoder = std::move(e);
    w.encoding = true;
    return true;
}

}  // namespace

extern "C" {

// Nothing global needs preparing, as Handles() creates its table on demand. WMV_Uninit likewise
// leaves existing handles alone; they are released one by one with WMV_FreeHandle.
int32_t WMV_Init(void) {
    return 1;
}
int32_t WMV_Uninit(void) {
    return 1;
}

int32_t WMV_GetHandle(void) {
    return Handles().Add(std::make_unique<WmvEncoder>());
}

int32_t WMV_FreeHandle(int32_t handle) {
    // An unfinished file is finished by its encoder.
    return Handles().Remove(handle) ? 1 : 0;
}

int32_t WMV_GetLanguageCount(int32_t handle) {
    return Find(handle) ? Count(kLanguages) : 0;
}

int32_t WMV_GetLanguageName(int32_t handle, int32_t index, char* text) {
    // The handle is only checked for existence. Its use ends with this condition, which is enough
    // because the name comes from a constant table.
    if (!Find(handle) || index < 0 || index >= Count(kLanguages))
        return 0;
    return plugin::CopyText(text, kLanguages[index].name);
}

int32_t WMV_SetLanguage(int32_t handle, int32_t language) {
    const auto w = Find(handle);
    if (!w || w->encoding || language < 0 || language >= Count(kLanguages))
        return 0;
    w->language = language;
    return 1;
}

int32_t WMV_SetUseSMPTEStream(int32_t handle, uint8_t use) {
    // FFmpeg's ASF writer has no time-code stream: only "off" can be honoured.
    return Find(handle) && !use ? 1 : 0;
}

int32_t WMV_GetAudioCodecCount(int32_t handle) {
    return Find(handle) ? Count(kAudioCodecs) : 0;
}

int32_t WMV_GetAudioCodecName(int32_t handle, int32_t index, char* text) {
    if (!Find(handle) || index < 0 || index >= Count(kAudioCodecs))
        return 0;
    return plugin::CopyText(text, kAudioCodecs[index].name);
}

int32_t WMV_GetAudioCodecGUID(int32_t handle, int32_t index, WexmoorGuid* guid) {
    if (!Find(handle) || !guid || index < 0 || index >= Count(kAudioCodecs))
        return 0;
    WriteGuid(guid, kAudioCodecs[index].formatTag);
    return 1;
}

// Both audio codecs share one format list, so the codec number is checked but does not change the
// count.
int32_t WMV_GetAudioFormatCount(int32_t handle, int32_t codec) {
    if (!Find(handle) || codec < 0 || codec >= Count(kAudioCodecs))
        return 0;
    return static_cast<int32_t>(kAudioFormats.size());
}

int32_t WMV_GetAudioFormat(int32_t handle, int32_t codec, int32_t format, char* text) {
    if (!Find(handle) || codec < 0 || codec >= Count(kAudioCodecs) || format < 0 ||
        format >= static_cast<int32_t>(kAudioFormats.size()))
        return 0;
    const AudioFormat& f = kAudioFormats[format];
    // Both divisions drop the remainder, so 44100 Hz reads as "44 kHz" and 22050 Hz as "22 kHz".
    // Format 2 becomes "128 kbps, 44 kHz, stereo CBR".
    const std::string description = std::to_string(f.bitrate / 1000) + " kbps, " +
                                    std::to_string(f.rate / 1000) + " kHz, " +
                                    (f.channels == 1 ? "mono" : "stereo") + " CBR";
    return plugin::CopyText(text, description);
}

int32_t WMV_SetAudioCodecAndFormat(int32_t handle, int32_t codec, int32_t format) {
    const auto w = Find(handle);
    // Both numbers are checked before either is stored, so a refused call leaves the previous pair
    // intact.
    if (!w || w->encoding || codec < 0 || codec >= Count(kAudioCodecs) || format < 0 ||
        format >= static_cast<int32_t>(kAudioFormats.size()))
        return 0;
    w->audioCodec = codec;
    w->audioFormat = format;
    return 1;
}

int32_t WMV_SetAudioUseUncompressed(int32_t handle, uint8_t use) {
    return Find(handle) && !use ? 1 : 0;  // only compressed sound is offered
}

int32_t WMV_SetAudioBufferWindow(int32_t handle, int32_t milliseconds) {
    const auto w = Find(handle);
    if (!w || w->encoding || milliseconds <= 0)
        return 0;
    w->audioWindow = milliseconds;
    return 1;
}

int32_t WMV_GetVideoCodecCount(int32_t handle) {
    return Find(handle) ? Count(kVideoCodecs) : 0;
}

int32_t WMV_GetVideoCodecName(int32_t handle, int32_t index, char* text) {
    if (!Find(handle) || index < 0 || index >= Count(kVideoCodecs))
        return 0;
    return plugin::CopyText(text, kVideoCodecs[index].name);
}

int32_t WMV_GetVideoCodecGUID(int32_t handle, int32_t index, WexmoorGuid* guid) {
    if (!Find(handle) || !guid || index < 0 || index >= Count(kVideoCodecs))
        return 0;
    WriteGuid(guid, kVideoCodecs[index].fourcc);
    return 1;
}

int32_t WMV_GetVideoIsVBR(int32_t handle, int32_t codec) {
    // Both encoders can hold a fixed quality instead of a bitrate.
    return Find(handle) && codec >= 0 && codec < Count(kVideoCodecs) ? 1 : 0;
}

int32_t WMV_SetVideoCodec(int32_t handle, int32_t codec) {
    const auto w = Find(handle);
    if (!w || w->encoding || codec < 0 || codec >= Count(kVideoCodecs))
        return 0;
    w->videoCodec = codec;
    return 1;
}

int32_t WMV_SetVideoUseUncompressed(int32_t handle, uint8_t use) {
    return Find(handle) && !use ? 1 : 0;
}

// Uncompressed video is not offered, so the list is empty whatever the handle, and the two
// functions below have no valid index to accept.
int32_t WMV_GetVideoUncompressedFormatCount(int32_t) {
    return 0;
}

int32_t WMV_GetVideoUncompressedFormatName(int32_t, int32_t, char*) {
    return 0;
}

int32_t WMV_SetVideoUncompressedFormat(int32_t, int32_t) {
    return 0;
}

int32_t WMV_SetVideoUseVBR(int32_t handle, uint8_t use) {
    const auto w = Find(handle);
    if (!w || w->encoding)
        return 0;
    w->vbr = use != 0;
    return 1;
}

namespace {
// Stores a setting that must lie in [low, high].
int32_t Store(int32_t handle, int32_t WmvEncoder::*field, int32_t value, int32_t low,
              int32_t high) {
    // The pointer to member lets one function serve all the plain integer settings. A value
    // outside the range is refused rather than clamped, and the old one stays.
    const auto w = Find(handle);
    if (!w || w->encoding || value < low || value > high)
        return 0;
    (*w).*field = value;
    return 1;
}
}  // namespace

int32_t WMV_SetVideoVBRMode(int32_t handle, int32_t mode) {
    return Store(handle, &WmvEncoder::vbrMode, mode, 0, 2);
}
int32_t WMV_SetVideoBufferWindow(int32_t handle, int32_t ms) {
    return Store(handle, &WmvEncoder::videoWindow, ms, 1, 60000);
}
int32_t WMV_SetVideoBitrate(int32_t handle, int32_t bps) {
    return Store(handle, &WmvEncoder::bitrate, bps, 8000, 50000000);
}
int32_t WMV_SetVideoQuality(int32_t handle, int32_t quality) {
    return Store(handle, &WmvEncoder::quality, quality, 0, 100);
}
// 0 is allowed and removes the cap. The value matters only with variable bitrate switched on.
int32_t WMV_SetVideoVBRMaxBitrate(int32_t handle, int32_t bps) {
    return Store(handle, &WmvEncoder::vbrMaxBitrate, bps, 0, 50000000);
}
int32_t WMV_SetVideoVBRMaxBuffer(int32_t handle, int32_t ms) {
    return Store(handle, &WmvEncoder::vbrMaxBuffer, ms, 0, 60000);
}
int32_t WMV_SetVideoVBRQuality(int32_t handle, int32_t quality) {
    return Store(handle, &WmvEncoder::vbrQuality, quality, 0, 100);
}
int32_t WMV_SetVideoWidth(int32_t handle, int32_t width) {
    return Store(handle, &WmvEncoder::width, width, 16, 4096);
}
int32_t WMV_SetVideoHeight(int32_t handle, int32_t height) {
    return Store(handle, &WmvEncoder::height, height, 16, 4096);
}
// 0 leaves the key frame distance to the encoder.
int32_t WMV_SetVideoSecsKeyframe(int32_t handle, int32_t seconds) {
    return Store(handle, &WmvEncoder::secsKeyframe, seconds, 0, 3600);
}

int32_t WMV_SetVideoFPS(int32_t handle, double fps) {
    const auto w = Find(handle);
    // The range is tested in negated form so that NaN, for which every comparison is false, is
    // refused as well.
    if (!w || w->encoding || !(fps > 0 && fps <= 120))
        return 0;
    w->fps = fps;
    return 1;
}

int32_t WMV_GetUseSystemProfileCount(int32_t handle) {
    return Find(handle) ? Count(kSystemProfiles) : 0;
}

int32_t WMV_GetUseSystemProfileName(int32_t handle, int32_t index, char* text) {
    if (!Find(handle) || index < 0 || index >= Count(kSystemProfiles))
        return 0;
    return plugin::CopyText(text, kSystemProfiles[index].name);
}

int32_t WMV_SetUseSystemProfile(int32_t handle, uint8_t use, int32_t index) {
    const auto w = Find(handle);
    // The index counts only when a preset is being switched on; switching off succeeds with any
    // index and resets the stored one to 0.
    if (!w || w->encoding || (use && (index < 0 || index >= Count(kSystemProfiles))))
        return 0;
    w->useSystemProfile = use != 0;
    w->systemProfile = use ? index : 0;
    return 1;
}

int32_t WMV_SaveProfile(int32_t handle, const char* path) {
    // This only reads the settings, so it is also allowed while encoding. The values written are
    // the handle's own, not those a selected preset would put in their place.
    const auto w = Find(handle);
    if (!w || !path)
        return 0;
    std::ofstream out(path, std::ios::trunc);
    out << "videocodec=" << kVideoCodecs[w->videoCodec].name << "\n"
        << "audiocodec=" << kAudioCodecs[w->audioCodec].name << "\n"
        << "audioformat=" << w->audioFormat << "\n"
        << "bitrate=" << w->bitrate << "\n"
        << "vbr=" << w->vbr << "\nvbrmode=" << w->vbrMode << "\n"
        << "quality=" << w->quality << "\nvbrquality=" << w->vbrQuality << "\n"
        << "width=" << w->width << "\nheight=" << w->height << "\nfps=" << w->fps << "\n"
        << "secskeyframe=" << w->secsKeyframe << "\n"
        << "videobufferwindow=" << w->videoWindow << "\naudiobufferwindow=" << w->audioWindow
        << "\nlanguage=" << kLanguages[w->language].name << "\n";
    // Closing before the test matters: buffered text may be written only now, and a failure then
    // shows in the stream's state. A file that could not be opened ends up as 0 here too.
    out.close();
    return out ? 1 : 0;
}

int32_t WMV_SetId3Tag(int32_t handle, const char* title, const char* artist, const char* album,
                      const char* year, const char* comment, const char* genre) {
    const auto w = Find(handle);
    if (!w || w->encoding)
        return 0;
    // Title, author and comment share their storage with WMV_SetVideoTag, so the later of the two
    // calls wins. The rights and extra texts set there are left untouched.
    w->tags.title = plugin::TextOf(title);
    w->tags.author = plugin::TextOf(artist);
    w->tags.comment = plugin::TextOf(comment);
    w->album = plugin::TextOf(album);
    w->year = plugin::TextOf(year);
    w->genre = plugin::TextOf(genre);
    return 1;
}

int32_t WMV_SetInputParms(int32_t handle, uint8_t video, uint8_t audio, int32_t width,
                          int32_t height, double fps, int32_t pixel_format, int32_t sample_rate,
                          int32_t channels) {
    const auto w = Find(handle);
    if (!w || w->encoding)
        return 0;
    // Each stream's values are checked only when that stream is switched on. Writing !(fps > 0)
    // also catches NaN.
    if (video && (width < 16 || height < 16 || !(fps > 0) || pixel_format != PixelFormatIYUV))
        return 0;
    if (audio && (sample_rate < 1 || channels < 1 || channels > 8))
        return 0;
    // The values are matched to the fields of plugin::Input by position, so their order here has
    // to follow its declaration.
    w->input = plugin::Input{video != 0, audio != 0,   width,       height,
                             fps,        pixel_format, sample_rate, channels};
    return 1;
}

int32_t WMV_SetupDestinationFile(int32_t handle, const char* path) {
    const auto w = Find(handle);
    // The path is tested here so that an unusable one is reported early; the encoder for it is
    // created only in Start.
    if (!w || w->encoding || !plugin::CanCreate(plugin::TextOf(path)))
        return 0;
    w->path = path;
    return 1;
}

int32_t WMV_SetVideoTag(int32_t handle, const char* title, const char* author, const char* rights,
                        const char* comment, const char* extra) {
    const auto w = Find(handle);
    if (!w || w->encoding)
        return 0;
    // Replaces the whole set, so texts passed as empty clear earlier ones, including those from
    // WMV_SetId3Tag. Album, year and genre are stored apart and survive.
    w->tags = plugin::Tags{plugin::TextOf(title), plugin::TextOf(author), plugin::TextOf(rights),
                           plugin::TextOf(comment), plugin::TextOf(extra)};
    return 1;
}

int32_t WMV_BeginEncoding(int32_t handle) {
    const auto w = Find(handle);
    // After WMV_EndEncoding the same handle may begin again, with the settings it still holds.
    return w && !w->encoding && Start(*w) ? 1 : 0;
}

int32_t WMV_EndEncoding(int32_t handle) {
    const auto w = Find(handle);
    if (!w || !w->encoding)
        return 0;
    // Cleared before End is called, so encoding is over even when completing the file fails, and a
    // second call returns 0.
    w->encoding = false;
    return w->encoder->ops->End(w->encoder.get()) == 0 ? 1 : 0;
}

int32_t WMV_EncodeVideoSample(int32_t handle, const uint8_t* data, double start) {
    const auto w = Find(handle);
    if (!w || !w->encoding || !data || !w->input.video)
        return 0;
    Picture picture;
    // No length is passed, so data must hold a complete IYUV picture of the input size, not the
    // output size: 320x240 takes 115200 bytes. The const_cast is there because the wrapper takes a
    // non-const pointer.
    quillon_wrap_picture(&picture, const_cast<uint8_t*>(data), PixelFormatIYUV, w->input.width,
                         w->input.height);
    return w->encoder->ops->EncodeVideo(w->encoder.get(), &picture, start) == 0 ? 1 : 0;
}

int32_t WMV_EncodeAudioSample(int32_t handle, const uint8_t* data, int32_t length, double start) {
    const auto w = Find(handle);
    // A length of 0 is accepted and passed on; only negative lengths are refused.
    if (!w || !w->encoding || !data || length < 0 || !w->input.audio)
        return 0;
    return w->encoder->ops->EncodeAudio(w->encoder.get(), data, length, start) == 0 ? 1 : 0;
}

int32_t WMV_EncodeSample(int32_t handle, uint8_t is_video, const uint8_t* data, int32_t length,
                         double start) {
    // The length is ignored for video. All checks are left to the two functions called here.
    return is_video ? WMV_EncodeVideoSample(handle, data, start)
                    : WMV_EncodeAudioSample(handle, data, length, start);
}

uint32_t WMV_GetOutputSize(int32_t handle) {
    const auto w = Find(handle);
    if (!w || !w->encoder)
        return 0;
    const int64_t size = w->encoder->ops->OutputSize(w->encoder.get());
    // Sizes beyond 32 bits stay at 4294967295 instead of wrapping round: 5000000000 would
    // otherwise read as 705032704. A negative size becomes 0.
    return static_cast<uint32_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
}

int32_t WMV_GetLastError(int32_t handle) {
    const auto w = Find(handle);
    if (!w)
        return 0;
    return w->encoder ? w->encoder->ops->LastError(w->encoder.get()) : w->beginError;
}

int32_t WMV_ContinueEncoding(int32_t handle, const char* path) {
    const auto w = Find(handle);
    // The encoder is null here until a first start has succeeded. The encoding flag and the path
    // go along because continuing concerns both: a failure can end the encoding, and success moves
    // on to another file.
    return w ? plugin::ContinueEncoding(w->encoder.get(), path, w->encoding, w->path)
             : plugin::kNotPossible;
}

int32_t WMV_HoldsPreviousFile(int32_t handle) {
    const auto w = Find(handle);
    // An unknown handle gives 0, the same answer as a completed file.
    return w ? plugin::HoldsPreviousFile(w->encoder.get()) : 0;
}

int32_t WMV_SetFileEnd(int32_t handle, double seconds) {
    const auto w = Find(handle);
    // Accepted only between begin and end, since the limit goes straight to the running encoder
    // and is not kept in the handle's settings.
    return w && w->encoding && w->encoder->ops->SetFileEnd(w->encoder.get(), seconds) == 0 ? 1 : 0;
}

}  // extern "C"
