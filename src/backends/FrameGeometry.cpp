#include "backends/FrameGeometry.h"

namespace reelcast {

void TFrameGeometry::ComputeGeometry() {
    if (OutputWidth == 0)
        OutputWidth = SourceWidth - Crop.Left - Crop.Right;
    if (OutputHeight == 0)
        OutputHeight = SourceHeight - Crop.Top - Crop.Bottom;
    OutputWidth = OutputWidth / 4 * 4;
    OutputHeight = OutputHeight / 4 * 4;

    const int32_t cw = SourceWidth - Crop.Left - Crop.Right;
    const int32_t ch = SourceHeight - Crop.Top - Crop.Bottom;
    SourceMargins = Crop;
    Pads = TEdges{};
    KeepAspect = false;
    if (OutputWidth <= 0 || OutputHeight <= 0 || cw <= 0 || ch <= 0) {
        // Nothing to show, or nowhere to show it: no division by zero below.
        OutputWidth = OutputHeight = 0;
        return;
    }
    const double ow = OutputWidth, oh = OutputHeight;
    switch (ZoomMode) {
        case TZoomMode::Full:
            break;
        case TZoomMode::PanAndScan: {
            const int32_t cx = Crop.Left + cw / 2, cy = Crop.Top + ch / 2;
            if (cw > (ow / oh) * ch) {
                const auto v = static_cast<int32_t>(ow / (oh / ch));
                int32_t left = cx - v / 2;
                if (left < 0)
                    left = 0;
                SourceMargins.Left = left;
                SourceMargins.Right = SourceWidth - v - left;
            } else {
                const auto v = static_cast<int32_t>(oh / (ow / cw));
                int32_t top = cy - v / 2;
                if (top < 0)
                    top = 0;
                SourceMargins.Top = top;
                SourceMargins.Bottom = SourceHeight - v - top;
            }
            break;
        }
        case TZoomMode::Aspect4x3:
        case TZoomMode::Aspect16x9: {
            const double k = ZoomMode == TZoomMode::Aspect4x3 ? 3.0 / 4.0 : 9.0 / 16.0;
            if (oh > ow * k) {
                const auto h = static_cast<int32_t>(ow * k);
                Pads.Top = ((OutputHeight - h) / 2) / 2 * 2;
                Pads.Bottom = OutputHeight - h - Pads.Top;
            } else {
                // An exact multiple gives the exact value: 480 / (3/4) is 640.
                const auto w = ZoomMode == TZoomMode::Aspect4x3
                                   ? static_cast<int32_t>(OutputHeight * 4 / 3)
                                   : static_cast<int32_t>(OutputHeight * 16 / 9);
                Pads.Left = ((OutputWidth - w) / 2) / 2 * 2;
                Pads.Right = OutputWidth - w - Pads.Left;
            }
            break;
        }
        case TZoomMode::LetterBox:
        default:
            KeepAspect = true;
            break;
    }
}

}  // namespace reelcast
