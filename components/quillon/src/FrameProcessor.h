#pragma once

// What the library's own encoder asks of a frame processor beyond its public operations.
#include "quillon/quillon.h"

namespace quillon {

// The layout of the pictures the next Configure makes: PixelFormatIYUV (the default) or
// PixelFormatI010. False for any other.
bool SetOutputFormat(FrameProcessor* p, int32_t format);
// Whether the picture fills the whole output, so that ProcessInto can make it.
bool FillsFrame(FrameProcessor* p);
// Processes input straight into the caller's planes (the output's layout and size, rows that
// may be written a little past their width), sparing the copy out of the processor's own
// picture. False, with nothing written, when the picture leaves borders (they live in the
// processor's own picture only) or the input does not fit.
bool ProcessInto(FrameProcessor* p, const Picture* input, uint8_t* const planes[3],
                 const int strides[3]);

}  // namespace quillon
