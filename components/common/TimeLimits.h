#pragma once

// Times and counts from callers and files, kept inside what the arithmetic on them can hold.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace limits {

// Later than any media: about 31 years. Times beyond it are held there.
inline constexpr double kFarSeconds = 1e9;

// A range end or start as given, -1 (open) for a negative or undefined one.
inline double RangeTime(double seconds) {
    if (std::isnan(seconds) || seconds < 0)
        return -1;
    return std::min(seconds, kFarSeconds);
}

// Samples in seconds of sound at rate, from 0 to limit: a far time never wraps around.
inline int SampleCount(double seconds, double rate, int limit) {
    const double n = std::round(seconds * rate);
    if (!(n > 0))
        return 0;
    return n >= limit ? limit : static_cast<int>(n);
}

// Seconds in units of a time base of 1/units, held inside 64 bits.
inline int64_t Ticks(double seconds, double units) {
    const double t = seconds * units;
    constexpr double kMax = 9.2e18;  // just under the largest 64-bit value
    if (std::isnan(t))
        return 0;
    return static_cast<int64_t>(std::clamp(t, -kMax, kMax));
}

}  // namespace limits
