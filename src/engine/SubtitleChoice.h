#pragma once

#include <cstdint>

namespace reelcast {

// Which of the source's subtitle tracks a task keeps. Stored in tasks and windows.
enum class TSubtitles : std::uint8_t {
    None = 0,
    Ticked = 1,  // those in the task's list
    All = 2,
};

}  // namespace reelcast
