#include "SoundLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TimeLimits.h"

namespace ferrule {

void SoundLine::Reset(int rate, double start) {
    *this = SoundLine{};
    rate_ = std::max(0, rate);
    if (start >= 0 && std::isfinite(start)) {
        end_ = std::llround(std::min(start, limits::kFarSeconds) * rate_);
        anchored_ = true;
    }
}

SoundLine::Placement SoundLine::Place(double start, int64_t samples) {
    Placement p;
    p.at = end_;
    if (samples <= 0 || rate_ <= 0)
        return p;
    const double seconds = std::isfinite(start)
                               ? std::clamp(start, -limits::kFarSeconds, limits::kFarSeconds)
                               : static_cast<double>(end_) / rate_;
    const int64_t stamp = std::llround(seconds * rate_) + offset_;
    if (!anchored_) {
        end_ = stamp;
        anchored_ = true;
    }
    const int64_t tolerance = std::llround(kTolerance * rate_);
    const int64_t longest = std::llround(kLongestFill * rate_);
    int64_t off = stamp - end_;
    if (!started_) {
        // Nothing went out yet: what lies before the start is cut, and the line begins where the
        // first sound after it is stamped, as sound that starts late does.
        if (off > 0) {
            end_ = stamp;
            off = 0;
        }
        p.skip = std::min(samples, -off);
    } else {
        if (std::llabs(off) > std::llround(kFarJump * rate_)) {
            const bool agreed = jumpPending_ && std::llabs(off - pendingJump_) <= tolerance;
            jumpPending_ = !agreed;
            pendingJump_ = off;
            if (!agreed) {
                off = 0;  // a wild stamp: the block goes on where the line is
            } else if (off < 0 || off > longest) {
                offset_ -= off;  // the stamps moved for good: the line takes them as they are
                off = 0;
            }
        } else {
            jumpPending_ = false;
        }
        if (off > tolerance)
            p.silence = off;
        else if (off < -tolerance)
            p.skip = std::min(samples, -off);
    }
    p.count = samples - p.skip;
    p.at = end_ + p.silence;
    if (p.count > 0) {
        end_ = p.at + p.count;
        started_ = true;
    } else {
        p.silence = 0;  // nothing of the block is new: the gap waits for one that is
        p.at = end_;
    }
    return p;
}

}  // namespace ferrule
