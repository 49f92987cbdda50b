/*
 * Works out which part of the source is used and which borders the output gets. Sizes are settled
 * first, then the margins start as the plain crop and the pads as zero, and the zoom mode changes
 * one or the other.
 */
#include "engine/FrameGeometry.h"

namespace reelcast {

void TFrameGeometry::ComputeGeometry() {
    if (OutputWidth == 0)
        OutputWidth = SourceWidth - CropLeft - CropRight;
    if (OutputHeight == 0)
        OutputHeight = SourceHeight - CropTop - CropBottom;
    // Rounded down to multiples of 4: 854 becomes 852, and 3 becomes 0, which the check below
    // catches.
    OutputWidth = OutputWidth / 4 * 4;
    OutputHeight = OutputHeight / 4 * 4;

    const int32_t cw = SourceWidth - CropLeft - CropRight;
    const int32_t ch = SourceHeight - CropTop - CropBottom;
    const int32_t crop[4] = {CropLeft, CropTop, CropRight, CropBottom};
    for (int i = 0; i < 4; ++i) {
        SourceMargins[i] = crop[i];
        Pads[i] = 0;
    }
    KeepAspect = false;
    if (OutputWidth <= 0 || OutputHeight <= 0 || cw <= 0 || ch <= 0) {
        // Nothing to show, or nowhere to show it: no division by zero below.
        OutputWidth = OutputHeight = 0;
        return;
    }
    const double ow = OutputWidth, oh = OutputHeight;
    switch (ZoomMode) {
        case 1:
            break;
        case 2: {
            const int32_t cx = CropLeft + cw / 2, cy = CropTop + ch / 2;
            // The cropped source is wider than the output, so its sides are cut. For 1920x960
            // shown at 640x480, v is 1280 and 320 goes on each side.
            if (cw > (ow / oh) * ch) {
                const auto v = static_cast<int32_t>(ow / (oh / ch));
                int32_t left = cx - v / 2;
                if (left < 0)
                    left = 0;
                SourceMargins[0] = left;
                SourceMargins[2] = SourceWidth - v - left;
            } else {
                const auto v = static_cast<int32_t>(oh / (ow / cw));
                int32_t top = cy - v / 2;
                if (top < 0)
                    top = 0;
                SourceMargins[1] = top;
                SourceMargins[3] = SourceHeight - v - top;
            }
            break;
        }
        case 3:
        case 4: {
            const double k = ZoomMode == 3 ? 3.0 / 4.0 : 9.0 / 16.0;
            if (oh > ow * k) {
                const auto h = static_cast<int32_t>(ow * k);
                // The top border is kept even and the bottom takes the rest: 648x492 in mode 3 has
                // a picture 486 high, with 2 above and 4 below.
                Pads[1] = ((OutputHeight - h) / 2) / 2 * 2;
                Pads[3] = OutputHeight - h - Pads[1];
            } else {
                // An exact multiple gives the exact value: 480 / (3/4) is 640.
                const auto w = ZoomMode == 3 ? static_cast<int32_t>(OutputHeight * 4 / 3)
                                             : static_cast<int32_t>(OutputHeight * 16 / 9);
                Pads[0] = ((OutputWidth - w) / 2) / 2 * 2;
                Pads[2] = OutputWidth - w - Pads[0];
            }
            break;
        }
        default:
            // Margins stay at the crop and pads at zero; only the flag is set.
            KeepAspect = true;
            break;
    }
}

}  // namespace reelcast
