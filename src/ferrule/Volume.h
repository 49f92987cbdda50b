#pragma once

#include <cmath>
#include <cstdint>

namespace ferrule {

// The volume curve of the percent scale, in hundredths of a decibel: 100 gives -70, 50 gives
// -700, 1 gives -6684 and 0 gives -7000.
inline int32_t VolumeHundredthsOfDb(int32_t percent) {
    return -static_cast<int32_t>(std::trunc(70 * std::pow(10.0, (100 - percent) * 0.02)));
}

// The same as a linear factor on the samples.
inline double VolumeFactor(int32_t percent) {
    return std::pow(10.0, VolumeHundredthsOfDb(percent) / 100.0 / 20.0);
}

}  // namespace ferrule
