/*
 * Decides which source sound tracks go into a task's output. The task's choice is first turned
 * into a list of valid track numbers, which is then cut to one where the format or the decoder
 * allows no more. Comparing the two lists tells whether tracks were dropped.
 */
#include "engine/SoundTracks.h"

#include <algorithm>

#include "engine/ConvertTask.h"
#include "profiles/Profile.h"

namespace reelcast {

namespace {

// What the task asks for, before the output and the decoder have their say.
std::vector<int> AskedSoundTracks(const TVideoConvertTask& task) {
    const int count = task.VideoInfo.audioCount;
    if (count <= 0)
        return {};
    std::vector<int> asked;
    switch (task.SoundTracks) {
        case TSoundTracks::Chosen:
            // A stored number outside the source's range moves to the nearest track: 5 of three
            // tracks gives 2.
            asked.push_back(std::clamp(task.AudioStream, 0, count - 1));
            break;
        case TSoundTracks::All:
            for (int i = 0; i < count; ++i)
                asked.push_back(i);
            break;
        case TSoundTracks::Ticked:
            // Keeps the ticked order and skips repeats and numbers the source lacks: 2, 7, 2, 0
            // with three tracks gives 2, 0.
            for (const int i : task.TickedSoundTracks)
                if (i >= 0 && i < count && std::find(asked.begin(), asked.end(), i) == asked.end())
                    asked.push_back(i);
            break;
    }
    // Nothing ticked that the source has: the chosen one, as without a choice.
    if (asked.empty())
        asked.push_back(std::clamp(task.AudioStream, 0, count - 1));
    return asked;
}

}  // namespace

bool HoldsSeveralSoundTracks(const TProfile& profile) {
    if (profile.ProfileType != TProfileType::AVCodec)
        return false;
    static const char* const kSeveral[] = {"matroska", "webm", "mp4", "mov",
                                           "avi",      "mpeg", "vob", "mpegts"};
    return std::any_of(std::begin(kSeveral), std::end(kSeveral), [&profile](const char* name) {
        return profile.Format == QLatin1String(name);
    });
}

std::vector<int> KeptSoundTracks(const TVideoConvertTask& task) {
    std::vector<int> kept = AskedSoundTracks(task);
    // Ferrule's graph delivers one sound track.
    const bool several = HoldsSeveralSoundTracks(task.Profile) &&
                         task.VideoInfo.decoderKind == TDecoderKind::BuiltIn;
    // The first asked track survives, so the order of the list decides which.
    if (!several && kept.size() > 1)
        kept.resize(1);
    return kept;
}

bool SoundTracksLeftOut(const TVideoConvertTask& task) {
    // The kept list is the asked one, at most shortened, so comparing sizes is enough.
    return AskedSoundTracks(task).size() > KeptSoundTracks(task).size();
}

}  // namespace reelcast
