#pragma once

// How pictures are meant to be seen: their turn, range and colour matrix, and the conversions
// between looks.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "quillon/quillon.h"

namespace quillon {

// Quarter turns clockwise that a stream's display matrix asks for; 0 without one or for an
// angle that is no multiple of 90 degrees.
int TurnsOf(const AVStream* stream);

// Whether pictures of this format and range carry full-range (PC) levels.
bool IsFullRange(AVPixelFormat format, AVColorRange range);

// Makes a scaler move pictures from one colour matrix and range to another; unspecified matrices
// are taken as the same on both sides, so only the range changes. Nothing when nothing changes.
void SetColourConversion(SwsContext* sws, int inMatrix, bool inFull, int outMatrix, bool outFull);

// Turns one plane of samples of one or two bytes (width x height) by quarter turns clockwise
// into dst, whose size is height x width for odd turns.
void TurnPlane(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst,
               int dstStride, int turns, int sampleBytes = 1);

// The look's sample aspect as a ratio, 1 for square or unknown.
double AspectOf(const PictureLook* look);

}  // namespace quillon
