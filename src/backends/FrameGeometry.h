#pragma once

#include <cstdint>

#include "backends/PictureLook.h"

namespace reelcast {

// Pixels at each side of a picture: what a crop takes off, what border detection finds, the
// margins and bars of a geometry. One type, so that no caller ever shuffles the four.
struct TEdges {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool operator==(const TEdges&) const = default;
};

// How the cropped source fills the output frame. The values are stored in tasks and windows.
enum class TZoomMode : std::uint8_t {
    LetterBox = 0,   // aspect kept, bars where it does not fill the frame
    Full = 1,        // stretched to the frame
    PanAndScan = 2,  // cut further to the frame's aspect, no bars
    Aspect4x3 = 3,   // a 4:3 picture inside the frame
    Aspect16x9 = 4,  // a 16:9 picture inside the frame
};
inline constexpr int kZoomModeCount = 5;

// Pixels of size left between two crop margins: 0 when they leave none or one is negative.
int32_t CroppedSize(int32_t size, int32_t before, int32_t after);

// The one calculation of what part of the source is used and what borders the output gets.
// Shapes are those the viewer sees: a source of non-square pixels (an anamorphic DVD picture)
// keeps its shape where the zoom mode keeps aspect, and "Full" gives the output the pixel aspect
// that shows the cropped source in its own shape.
struct TFrameGeometry {
    int32_t SourceWidth = 0, SourceHeight = 0;
    int32_t OutputWidth = 0, OutputHeight = 0;  // 0 in: as large as the cropped source
    TEdges Crop;
    TZoomMode ZoomMode = TZoomMode::LetterBox;
    TRatio SourceAspect;  // in: pixel aspect of the source, unknown is square
    TRatio OutputAspect;  // in: a pixel aspect the output must have, or unknown; out: the one used
    bool KeepAspect = false;
    TEdges SourceMargins;  // what is left out of the source
    TEdges Pads;           // bars added to the output

    void Clear() { *this = TFrameGeometry{}; }
    void SetSourceSize(int32_t width, int32_t height) {
        SourceWidth = width;
        SourceHeight = height;
    }
    void SetOutputSize(int32_t width, int32_t height) {
        OutputWidth = width;
        OutputHeight = height;
    }
    void SetCrop(const TEdges& crop) { Crop = crop; }
    void SetMode(TZoomMode mode) { ZoomMode = mode; }
    void SetSourceAspect(TRatio aspect) { SourceAspect = aspect; }
    // For outputs that cannot carry a pixel aspect of their own, and for the later sources of a
    // merge, whose output has one already.
    void SetOutputAspect(TRatio aspect) { OutputAspect = aspect; }
    // An output of 0 x 0 means the geometry cannot be made (a source or output with no area);
    // callers refuse it.
    void ComputeGeometry();
    bool Empty() const { return OutputWidth <= 0 || OutputHeight <= 0; }

  private:
    // Where keeping the aspect would leave bars thinner than a hundredth of the frame, crops the
    // source by those lines and fills the frame instead.
    void AvoidSlivers(int32_t croppedWidth, int32_t croppedHeight, double relative);
};

}  // namespace reelcast
