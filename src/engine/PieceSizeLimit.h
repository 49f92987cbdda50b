#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace reelcast {

// When a file of a split by size ends, so that with what still reaches it after the cut (the
// stream behind catching up, the pictures the codec holds back, the index a container writes at
// its end) it stays within the limit without ending far short of it. How much more than foreseen
// a file took after its cut is learnt from each completed file. Thread-safe.
class TPieceSizeLimit {
  public:
    // bytesPerSecond: what the profile's bit rates give, 0 where they do not say (a quality
    // setting); the rate measured in the file is taken where it is higher.
    explicit TPieceSizeLimit(int64_t limit, double bytesPerSecond = 0)
        : limit_(limit), nominal_(bytesPerSecond) {}

    // Where a file stands: written seconds of its time line given to the encoder, size bytes of
    // them in the file, and what a cut now would still bring: behind seconds of the stream
    // behind, held seconds of pictures the codec holds back (given, not yet in size).
    struct TState {
        int64_t Size = 0;
        double Written = 0, Behind = 0, Held = 0;
    };

    // Whether the file is to end now.
    [[nodiscard]] bool ShouldEnd(const TState& state) const;
    // It was cut there.
    void Cut(const TState& state);
    // The oldest file that was cut is complete at finalSize bytes.
    void Completed(int64_t finalSize);

    // How much more than foreseen after a cut is allowed for, 1 and above.
    double Allowance() const;

  private:
    double Foreseen(const TState& state) const;

    struct TCut {
        int64_t Size;
        double Foreseen;
    };

    const int64_t limit_;
    const double nominal_;
    mutable std::mutex lock_;
    double allowance_ = 1.25;
    std::deque<TCut> cuts_;  // decided, not yet completed
};

}  // namespace reelcast
