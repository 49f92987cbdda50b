/*
 * Turns a task's subtitle choice into the list of track indexes its output holds, kept within the
 * tracks the source has.
 */
#include "engine/Subtitles.h"

#include <algorithm>

#include "engine/ConvertTask.h"

namespace reelcast {

std::vector<int> KeptSubtitles(const TVideoConvertTask& task) {
    const int count = static_cast<int>(task.VideoInfo.facts.Subtitles.size());
    std::vector<int> kept;
    switch (task.Subtitles) {
        case TSubtitles::None:
            break;
        case TSubtitles::All:
            for (int i = 0; i < count; ++i)
                kept.push_back(i);
            break;
        case TSubtitles::Ticked:
            // Ticked order is kept: with 3 tracks, ticks of 2, 0, 2 and 5 give 2 and 0.
            for (const int i : task.TickedSubtitles)
                if (i >= 0 && i < count && std::find(kept.begin(), kept.end(), i) == kept.end())
                    kept.push_back(i);
            break;
    }
    return kept;
}

}  // namespace reelcast
