#pragma once

#include <cstdint>

namespace reelcast {

// The one calculation of what part of the source is used and what borders the output gets.
struct TFrameGeometry {
    int32_t SourceWidth = 0, SourceHeight = 0;
    int32_t OutputWidth = 0, OutputHeight = 0;  // 0 in: as large as the cropped source
    int32_t CropLeft = 0, CropRight = 0, CropTop = 0, CropBottom = 0;
    int8_t ZoomMode = 0;  // 0 letter box, 1 full, 2 pan and scan, 3 "4:3", 4 "16:9"
    bool KeepAspect = false;
    int32_t SourceMargins[4] = {};  // left, top, right, bottom
    int32_t Pads[4] = {};           // left, top, right, bottom

    void Clear() { *this = TFrameGeometry{}; }
    void SetSourceSize(int32_t width, int32_t height) {
        SourceWidth = width;
        SourceHeight = height;
    }
    void SetOutputSize(int32_t width, int32_t height) {
        OutputWidth = width;
        OutputHeight = height;
    }
    void SetCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        CropLeft = left;
        CropTop = top;
        CropRight = right;
        CropBottom = bottom;
    }
    void SetMode(int8_t mode) { ZoomMode = mode; }
    // An output of 0 x 0 means the geometry cannot be made (a source or output with no area);
    // callers refuse it.
    void ComputeGeometry();
    bool Empty() const { return OutputWidth <= 0 || OutputHeight <= 0; }
};

}  // namespace reelcast
