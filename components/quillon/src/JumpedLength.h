#pragma once

// The length of a stream whose timestamps jump (MPEG streams joined, a clock reset or wrapped):
// FFmpeg takes it from the first and the last timestamps, and a jump between them makes hours
// of a few seconds. The bytes the first seconds take tell how long the whole file plays.
extern "C" {
#include <libavformat/avformat.h>
}

namespace quillon {

// Seconds the file of fileSize bytes plays at the byte rate of its first seconds, read from
// probe (a second opening of it); -1 when they do not tell.
double LengthByByteRate(AVFormatContext* probe, int64_t fileSize);

// Whether a length stated from timestamps is a jump's doing: far beyond what the bytes hold.
bool LengthIsJumped(double stated, double byByteRate);

}  // namespace quillon
