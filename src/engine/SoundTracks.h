#pragma once

#include <vector>

namespace reelcast {

class TProfile;
class TVideoConvertTask;

// Whether the profile's files hold more than one sound track (Matroska, WebM, MP4, MOV, AVI,
// MPEG): device formats, sound-only files and the plug-in formats hold one.
bool HoldsSeveralSoundTracks(const TProfile& profile);

// The sound tracks the task's output is made of, counted from 0 among the source's, the first
// one first: the chosen one, the ticked ones or all of them, as the source has them, and only
// the first of those where the output holds one or the decoder reads one. Empty for a source
// without sound.
std::vector<int> KeptSoundTracks(const TVideoConvertTask& task);

// Whether the task asks for more sound tracks than its output keeps.
bool SoundTracksLeftOut(const TVideoConvertTask& task);

}  // namespace reelcast
