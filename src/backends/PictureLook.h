#pragma once

#include <cstdint>

namespace reelcast {

// A ratio of two positive numbers; 0/0 where there is none.
struct TRatio {
    int32_t Num = 0, Den = 0;

    bool Known() const { return Num > 0 && Den > 0; }
    // 1 where unknown: a sample of unknown shape is taken as square.
    double Value() const { return Known() ? static_cast<double>(Num) / Den : 1.0; }
    bool operator==(const TRatio&) const = default;
};

// The colour code points of ITU-T H.273 that outputs are tagged with; 2 is "unspecified".
enum class TColourRange : uint8_t { Unknown = 0, Limited = 1, Full = 2 };
inline constexpr uint8_t kUnspecifiedColour = 2;

// How a source's pictures are meant to be seen. Decoders hand pictures over upright and at
// limited range; the look says what shape one pixel has, what turn was applied and what colour
// the source describes.
struct TPictureLook {
    TRatio Aspect;  // sample (pixel) aspect
    TColourRange Range = TColourRange::Unknown;
    uint8_t Matrix = kUnspecifiedColour;
    uint8_t Primaries = kUnspecifiedColour;
    uint8_t Transfer = kUnspecifiedColour;
    uint8_t Turns = 0;  // quarter turns clockwise applied by the decoder

    bool operator==(const TPictureLook&) const = default;
};

// The colour an output of this source is tagged with: the source's own, or where it says nothing,
// what players assume for its size (BT.709 for HD, BT.601 otherwise).
TPictureLook OutputColourFor(const TPictureLook& source, int32_t width, int32_t height);

}  // namespace reelcast
