#include "backends/PictureLook.h"

namespace reelcast {

namespace {

// H.273 code points.
constexpr uint8_t kBt709 = 1;
constexpr uint8_t kBt470bg = 5;
constexpr uint8_t kSmpte170m = 6;

bool Specified(uint8_t code) {
    return code != 0 && code != kUnspecifiedColour && code != 3;
}

}  // namespace

TPictureLook OutputColourFor(const TPictureLook& source, int32_t width, int32_t height) {
    TPictureLook out;
    out.Range = TColourRange::Limited;
    const bool hd = width >= 1280 || height >= 720;
    // 576-line (PAL) material has its own primaries; the NTSC ones serve every other SD size.
    const bool pal = height == 576 || height == 288;
    out.Matrix = Specified(source.Matrix) ? source.Matrix : hd ? kBt709 : kSmpte170m;
    out.Primaries = Specified(source.Primaries) ? source.Primaries
                    : hd                        ? kBt709
                    : pal                       ? kBt470bg
                                                : kSmpte170m;
    out.Transfer = Specified(source.Transfer) ? source.Transfer : hd ? kBt709 : kSmpte170m;
    return out;
}

}  // namespace reelcast
