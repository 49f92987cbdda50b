#pragma once

// What the library's own encoder asks of a frame processor beyond its public operations.
#include "quillon/quillon.h"

namespace quillon {

// The layout of the pictures the next Configure makes: PixelFormatIYUV (the default) or
// PixelFormatI010. False for any other.
bool SetOutputFormat(FrameProcessor* p, int32_t format);
// Whether the picture fills the whole output, with no borders around it.
bool FillsFrame(FrameProcessor* p);
// Processes input straight into the caller's planes (IYUV layout, the output's size, rows that
// may be written a little past their width), borders included, sparing the copy out of the
// processor's own picture. False when it cannot: the input does not fit, or the scaler could
// write past a picture with borders into what it wrote before (rows too tight); the planes then
// hold nothing of use.
bool ProcessInto(FrameProcessor* p, const Picture* input, uint8_t* const planes[3],
                 const int strides[3]);

}  // namespace quillon
