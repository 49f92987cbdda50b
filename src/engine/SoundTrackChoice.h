#pragma once

#include <cstdint>

namespace reelcast {

// Which of the source's sound tracks a task keeps. Stored in tasks and windows.
enum class TSoundTracks : std::uint8_t {
    Chosen = 0,  // the one chosen stream
    Ticked = 1,  // those in the task's list
    All = 2,
};

}  // namespace reelcast
