#pragma once

// How each PixelFormat lays out its planes in memory, and the bridge to FFmpeg's plane pointers.
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "quillon/quillon.h"

namespace quillon {

struct Layout {
    int planes = 0;
    int offset[3] = {};  // byte offset of each plane, in memory order of Y, U, V
    int stride[3] = {};
    int rows[3] = {};
    int size = 0;  // 0: no such layout
};

// Rows padded to 4 bytes, chroma planes of 4:2:0 formats half size rounded up.
Layout LayoutOf(int32_t format, int32_t width, int32_t height);

AVPixelFormat AvFormatOf(int32_t format);

// FFmpeg plane pointers over a buffer in our layout: bottom-up formats get their last row and a
// negative stride, YV12 its planes in U, V order.
void PlanesOf(uint8_t* base, int32_t format, int32_t width, int32_t height, uint8_t* data[4],
              int linesize[4]);

// Paints the whole buffer black in the format's colour space.
void FillBlack(uint8_t* base, int32_t format, int32_t width, int32_t height);

}  // namespace quillon
