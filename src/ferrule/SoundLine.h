#pragma once

// Sound placed on one time line, so that what goes out has as many samples as the time it spans.
// Blocks go out end to end, each where the last one ended, as long as their stamps stay within a
// tolerance of there: stamps jitter (containers round them, recorders stamp by a wall clock) and
// following each one would cut the sound up. A stamp further ahead leaves a gap that silence
// fills; a stamp further behind overlaps what went out, and the overlap is cut from the block.
// A far jump is believed only when the next block agrees with it: a single wild stamp moves
// nothing, and sound is never dropped for a stamp far behind.
#include <cstdint>

namespace ferrule {

class SoundLine {
  public:
    // Where one block goes: silence first, then the block from its sample skip on, count samples,
    // at sample at of the line (samples from time 0).
    struct Placement {
        int64_t silence = 0;
        int64_t skip = 0;
        int64_t count = 0;
        int64_t at = 0;
    };

    // Seconds a stamp may stray from the line before the line follows it.
    static constexpr double kTolerance = 0.040;
    // Gaps up to this long are filled; a longer one starts the line anew where its block is.
    static constexpr double kLongestFill = 600.0;
    // A stamp this far from the line waits for the next block to agree with it.
    static constexpr double kFarJump = 1.0;

    // A new line at rate; start is where the sound may begin in seconds (what comes before it is
    // cut; a later first block begins the line where it is stamped), or -1 for no such bound.
    void Reset(int rate, double start);
    // Places a block of samples stamped at start (seconds).
    Placement Place(double start, int64_t samples);
    // The sample where the next block goes.
    int64_t End() const { return end_; }
    int Rate() const { return rate_; }

  private:
    int rate_ = 0;
    bool started_ = false;   // a first sample went out
    bool anchored_ = false;  // the line has a place
    int64_t end_ = 0;
    int64_t offset_ = 0;  // added to every stamp once a far jump was believed
    // A far jump seen on the last block, in samples from the line, waiting for agreement.
    bool jumpPending_ = false;
    int64_t pendingJump_ = 0;
};

}  // namespace ferrule
