/*
 * Carries mastering display colours and content light levels between FFmpeg's side data and the
 * whole-number units of PictureLight, both ways, and writes them as x265 option text. StreamLight
 * and FrameLight clear their target, look for the two kinds of side data separately and pass what
 * they find to TakeDisplay and TakeLevels, which set has_display and has_levels. AddStreamLight
 * and X265LightParams go by those two flags, so numbers behind a clear flag are ignored.
 */
#include "Light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

namespace quillon {

namespace {

constexpr int kChromaUnits = 50000;     // of x and y
constexpr int kLuminanceUnits = 10000;  // of cd/m²

// Turns a rational into a count of units, rounded to the nearest: 0.3127 in chroma units is 15635.
// A zero denominator gives 0.
template <typename T>
T Units(AVRational value, int units) {
    if (value.den == 0)
        return 0;
    const double v = std::round(av_q2d(value) * units);
    if (!std::isfinite(v))
        return 0;
    // Clamped while still a double, since casting a value the target type cannot hold is
    // undefined; negative values become 0.
    return static_cast<T>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<T>::max())));
}

void TakeDisplay(const AVMasteringDisplayMetadata& m, PictureLight* light) {
    // Either group is enough to set has_display, which stands for both. The group whose flag is
    // clear is converted all the same, from whatever its fields hold.
    if (!m.has_primaries && !m.has_luminance)
        return;
    light->has_display = 1;
    // FFmpeg counts red, green, blue; HEVC's messages green, blue, red.
    uint16_t* const colours[3] = {light->red, light->green, light->blue};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 2; ++i)
            colours[c][i] = Units<uint16_t>(m.display_primaries[c][i], kChromaUnits);
    for (int i = 0; i < 2; ++i)
        light->white[i] = Units<uint16_t>(m.white_point[i], kChromaUnits);
    light->max_luminance = Units<uint32_t>(m.max_luminance, kLuminanceUnits);
    light->min_luminance = Units<uint32_t>(m.min_luminance, kLuminanceUnits);
}

// Levels above 16 bits stop at 65535; a bare cast would wrap 70000 to 4464.
void TakeLevels(const AVContentLightMetadata& c, PictureLight* light) {
    light->has_levels = 1;
    light->max_cll = static_cast<uint16_t>(std::min(c.MaxCLL, 65535u));
    light->max_fall = static_cast<uint16_t>(std::min(c.MaxFALL, 65535u));
}

}  // namespace

bool StreamLight(const AVStream* stream, PictureLight* light) {
    *light = PictureLight{};
    size_t size = 0;
    const uint8_t* display =
        av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    // The size is checked before the bytes are read as the struct, so a block too short for it
    // counts as absent.
    if (display && size >= sizeof(AVMasteringDisplayMetadata))
        TakeDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(display), light);
    const uint8_t* levels = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
    if (levels && size >= sizeof(AVContentLightMetadata))
        TakeLevels(*reinterpret_cast<const AVContentLightMetadata*>(levels), light);
    return light->has_display || light->has_levels;
}

// Works as StreamLight does, but a frame's side data entry carries its own size, so none is passed
// out separately.
bool FrameLight(const AVFrame* frame, PictureLight* light) {
    *light = PictureLight{};
    if (const AVFrameSideData* d =
            av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        d && d->size >= sizeof(AVMasteringDisplayMetadata))
        TakeDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(d->data), light);
    if (const AVFrameSideData* d = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        d && d->size >= sizeof(AVContentLightMetadata))
        TakeLevels(*reinterpret_cast<const AVContentLightMetadata*>(d->data), light);
    return light->has_display || light->has_levels;
}

// The new blocks belong to the stream. When the second allocation fails, the display block is
// already attached although the result is false.
bool AddStreamLight(AVStream* stream, const PictureLight& light) {
    if (light.has_display) {
        uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                                sizeof(AVMasteringDisplayMetadata));
        if (!data)
            return false;
        // Built as a zeroed local and copied whole, so the fields not set here are zero in the
        // stream's block too.
        AVMasteringDisplayMetadata m{};
        const uint16_t* const colours[3] = {light.red, light.green, light.blue};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 2; ++i)
                m.display_primaries[c][i] = av_make_q(colours[c][i], kChromaUnits);
        for (int i = 0; i < 2; ++i)
            m.white_point[i] = av_make_q(light.white[i], kChromaUnits);
        // The units become the denominator again, so 10000000 is stored as 10000000/10000, or 1000
        // cd/m². The cap is there because av_make_q takes signed ints.
        m.max_luminance = av_make_q(
            static_cast<int>(std::min<uint32_t>(light.max_luminance, INT32_MAX)), kLuminanceUnits);
        m.min_luminance = av_make_q(
            static_cast<int>(std::min<uint32_t>(light.min_luminance, INT32_MAX)), kLuminanceUnits);
        // PictureLight keeps one flag for primaries and luminance, so both are declared present
        // together.
        m.has_primaries = m.has_luminance = 1;
        std::memcpy(data, &m, sizeof m);
    }
    if (light.has_levels) {
        uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL,
                                                sizeof(AVContentLightMetadata));
        if (!data)
            return false;
        AVContentLightMetadata c{};
        c.MaxCLL = light.max_cll;
        c.MaxFALL = light.max_fall;
        std::memcpy(data, &c, sizeof c);
    }
    return true;
}

// The numbers go out in PictureLight's own units, with no conversion: L(10000000,50) stands for a
// maximum of 1000 and a minimum of 0.005 cd/m². The colours must come in the order green, blue,
// red, white point.
std::string X265LightParams(const PictureLight& light) {
    std::string params;
    if (light.has_display) {
        auto pair = [](const char* name, const uint16_t xy[2]) {
            return std::string(name) + "(" + std::to_string(xy[0]) + "," + std::to_string(xy[1]) +
                   ")";
        };
        params = "master-display=" + pair("G", light.green) + pair("B", light.blue) +
                 pair("R", light.red) + pair("WP", light.white) + "L(" +
                 std::to_string(light.max_luminance) + "," + std::to_string(light.min_luminance) +
                 ")";
    }
    if (light.has_levels) {
        // The colon parts two options, so it is added only when the display part was written
        // before it.
        params += params.empty() ? "" : ":";
        params += "max-cll=" + std::to_string(light.max_cll) + "," + std::to_string(light.max_fall);
    }
    return params;
}

}  // namespace quillon
