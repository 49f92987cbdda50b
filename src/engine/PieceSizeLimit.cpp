#include "engine/PieceSizeLimit.h"

#include <algorithm>

namespace reelcast {

namespace {

// What a container's index and trailer add, in parts of the file (AVI and MP4 indexes are about
// a hundredth), and room for a picture larger than the rate says (a key picture).
constexpr double kIndexShare = 0.03;
// Room above the most that was seen: files differ in how much they hold back.
constexpr double kRoom = 1.1;
// Seconds of output a rate is measured over, at least.
constexpr double kLeastMeasured = 0.2;

}  // namespace

double TPieceSizeLimit::Foreseen(const TState& s) const {
    const auto size = static_cast<double>(s.Size);
    // The bytes in the file so far are those of what came out of the codec.
    const double out = s.Written - s.Held;
    if (out < kLeastMeasured && (nominal_ <= 0 || s.Held <= 0))
        return -1;
    const double measured = out >= kLeastMeasured ? size / out : 0.0;
    // Pictures still inside the codec have made no bytes yet, so none can be measured: the
    // profile's rate says what they will make, where it is known. A codec short of its rate
    // (simple pictures) makes the measured one the better guess for the rest.
    const double heldRate = std::max(nominal_, measured);
    return kIndexShare * size + measured * std::max(0.0, s.Behind) +
           heldRate * std::max(0.0, s.Held);
}

bool TPieceSizeLimit::ShouldEnd(const TState& state) const {
    std::lock_guard lock(lock_);
    if (limit_ <= 0)
        return false;
    if (state.Size >= limit_)
        return true;
    const double foreseen = Foreseen(state);
    return foreseen >= 0 && static_cast<double>(state.Size) + allowance_ * foreseen >= limit_;
}

void TPieceSizeLimit::Cut(const TState& state) {
    std::lock_guard lock(lock_);
    cuts_.push_back({state.Size, std::max(0.0, Foreseen(state))});
}

void TPieceSizeLimit::Completed(int64_t finalSize) {
    std::lock_guard lock(lock_);
    if (cuts_.empty())
        return;  // the last file, which no cut ended
    const TCut cut = cuts_.front();
    cuts_.pop_front();
    const double came = static_cast<double>(finalSize - cut.Size);
    // The most any file took, so that one that took little does not let the next run over.
    if (cut.Foreseen > 0)
        allowance_ = std::clamp(std::max(allowance_, kRoom * came / cut.Foreseen), 1.0, 20.0);
}

double TPieceSizeLimit::Allowance() const {
    std::lock_guard lock(lock_);
    return allowance_;
}

}  // namespace reelcast
