#pragma once

#include <vector>

namespace reelcast {

class TVideoConvertTask;

// The subtitle tracks the task's output is made of, counted from 0 among the source's, in the
// order the output holds them: none, the ticked ones the source has, or all of them.
std::vector<int> KeptSubtitles(const TVideoConvertTask& task);

}  // namespace reelcast
