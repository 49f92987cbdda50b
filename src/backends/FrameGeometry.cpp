#include "backends/FrameGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace reelcast {

namespace {

// num/den in lowest terms, brought within 32 bits where it does not fit.
TRatio Reduced(int64_t num, int64_t den) {
    if (num <= 0 || den <= 0)
        return {};
    const int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    while (num > std::numeric_limits<int32_t>::max() || den > std::numeric_limits<int32_t>::max()) {
        num = std::max<int64_t>(1, num / 2);
        den = std::max<int64_t>(1, den / 2);
    }
    return TRatio{static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

bool KeepsShape(TZoomMode mode) {
    return mode != TZoomMode::Full && mode != TZoomMode::Aspect4x3 && mode != TZoomMode::Aspect16x9;
}

// A pixel aspect from a file may be anything; beyond 16:1 either way it is damage, not a shape,
// and it would take the sizes below out of range.
bool Plausible(TRatio aspect) {
    return aspect.Known() && aspect.Value() >= 1.0 / 16 && aspect.Value() <= 16;
}

}  // namespace

int32_t CroppedSize(int32_t size, int32_t before, int32_t after) {
    // Margins from outside may be anything: no overflow, and none left for a negative one.
    const int64_t left = static_cast<int64_t>(size) - before - after;
    return before < 0 || after < 0 || left < 0 ? 0 : static_cast<int32_t>(left);
}

void TFrameGeometry::ComputeGeometry() {
    if (!Plausible(SourceAspect))
        SourceAspect = TRatio{};
    if (!Plausible(OutputAspect))
        OutputAspect = TRatio{};
    const int32_t cw = CroppedSize(SourceWidth, Crop.Left, Crop.Right);
    const int32_t ch = CroppedSize(SourceHeight, Crop.Top, Crop.Bottom);
    // How many output pixels wide one source pixel shows: 1 for square pixels on both sides.
    const double outAspect = OutputAspect.Known() ? OutputAspect.Value() : 1.0;
    const double relative = SourceAspect.Value() / outAspect;
    if (OutputWidth == 0) {
        // Where the zoom keeps aspect, "as large as the cropped source" is as it is seen.
        OutputWidth = KeepsShape(ZoomMode) && relative != 1.0
                          ? static_cast<int32_t>(std::lround(std::min(
                                cw * relative, double(std::numeric_limits<int32_t>::max()))))
                          : cw;
    }
    if (OutputHeight == 0)
        OutputHeight = ch;
    OutputWidth = OutputWidth / 4 * 4;
    OutputHeight = OutputHeight / 4 * 4;

    SourceMargins = Crop;
    Pads = TEdges{};
    KeepAspect = false;
    if (OutputWidth <= 0 || OutputHeight <= 0 || cw <= 0 || ch <= 0) {
        // Nothing to show, or nowhere to show it: no division by zero below.
        OutputWidth = OutputHeight = 0;
        OutputAspect = TRatio{};
        return;
    }
    if (!OutputAspect.Known()) {
        if (ZoomMode == TZoomMode::Full) {
            // Stretched to the frame, but shown in its own shape.
            const TRatio source = SourceAspect.Known() ? SourceAspect : TRatio{1, 1};
            OutputAspect = Reduced(static_cast<int64_t>(source.Num) * cw * OutputHeight,
                                   static_cast<int64_t>(source.Den) * ch * OutputWidth);
        } else {
            OutputAspect = TRatio{1, 1};
        }
    }
    const double ow = OutputWidth, oh = OutputHeight;
    switch (ZoomMode) {
        case TZoomMode::Full:
            break;
        case TZoomMode::PanAndScan: {
            const int32_t cx = Crop.Left + cw / 2, cy = Crop.Top + ch / 2;
            if (cw * relative > (ow / oh) * ch) {
                const auto v = static_cast<int32_t>(ow / (oh / ch) / relative);
                int32_t left = cx - v / 2;
                if (left < 0)
                    left = 0;
                SourceMargins.Left = left;
                SourceMargins.Right = SourceWidth - v - left;
            } else {
                const auto v = static_cast<int32_t>(oh / (ow / cw) * relative);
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
            if (oh > ow * outAspect * k) {
                const auto h = static_cast<int32_t>(ow * outAspect * k);
                Pads.Top = ((OutputHeight - h) / 2) / 2 * 2;
                Pads.Bottom = OutputHeight - h - Pads.Top;
            } else {
                // An exact multiple gives the exact value: 480 / (3/4) is 640.
                const int64_t height = OutputHeight;
                const auto w =
                    outAspect != 1.0
                        ? static_cast<int32_t>(oh / (k * outAspect))
                        : static_cast<int32_t>(ZoomMode == TZoomMode::Aspect4x3 ? height * 4 / 3
                                                                                : height * 16 / 9);
                Pads.Left = ((OutputWidth - w) / 2) / 2 * 2;
                Pads.Right = OutputWidth - w - Pads.Left;
            }
            break;
        }
        case TZoomMode::LetterBox:
        default:
            // The scaler fits the picture into the frame as it is seen, from the pixel aspects.
            KeepAspect = true;
            AvoidSlivers(cw, ch, relative);
            break;
    }
}

void TFrameGeometry::AvoidSlivers(int32_t croppedWidth, int32_t croppedHeight, double relative) {
    const double ow = OutputWidth, oh = OutputHeight;
    const double shown = croppedWidth * relative;  // the cropped source's width as it is seen
    const double barsWide = ow - std::min(ow, oh * shown / croppedHeight);
    const double barsHigh = oh - std::min(oh, ow * croppedHeight / shown);
    // The scaler works in even pixels, so a fit a fraction short still leaves bars of two.
    constexpr double kSliver = 0.01;
    const bool wide = barsWide > 0 && barsWide < kSliver * ow;
    const bool high = barsHigh > 0 && barsHigh < kSliver * oh;
    if (!wide && !high)
        return;
    // Bars that thin are not letterboxing but rounding: the source gives up those few lines
    // instead and the picture fills the frame.
    if (wide) {
        const auto keep = static_cast<int32_t>(std::lround(shown * oh / ow));
        const int32_t cut = std::max(0, croppedHeight - keep);
        SourceMargins.Top += cut / 2;
        SourceMargins.Bottom += cut - cut / 2;
    } else {
        const auto keep = static_cast<int32_t>(std::lround(croppedHeight * ow / oh / relative));
        const int32_t cut = std::max(0, croppedWidth - keep);
        SourceMargins.Left += cut / 2;
        SourceMargins.Right += cut - cut / 2;
    }
    KeepAspect = false;
}

}  // namespace reelcast
