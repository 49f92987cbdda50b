#pragma once

#include <QString>

#include "backends/Failure.h"

namespace reelcast {

class TConversionPlan;
class TConvertTaskBase;

// The picture bit rate that makes an output of the given seconds, with its sound, fit in a size.
struct TTargetBitrate {
    int VideoKbps = 0;             // 0 when it cannot fit
    double SmallestMegabytes = 0;  // the least size that fits, when it cannot
};

// megabytes are MiB; audioKbps the sound's bit rate (0 for none); format the FFmpeg muxer, whose
// own bytes are taken off first; twoPasses whether the encoder learns the source first, and so
// keeps closer to the bit rate.
TTargetBitrate BitrateForSize(double megabytes, double seconds, double audioKbps,
                              const QString& format, bool twoPasses);

// Sets the task's profile to the bit rate that fits its target size and, where the encoder can,
// the plan to two passes (each run once to learn, once to write). Answers why the task cannot be
// fitted, or no failure.
TFailure FitToTargetSize(TConvertTaskBase& task, TConversionPlan& plan);

}  // namespace reelcast
