#pragma once

// Whether a completed output holds what was put into it, read back from the file itself: the
// encoder's and the muxer's word that it finished is not taken for it.
#include <QString>

#include "backends/OutputReadBack.h"

namespace reelcast {

// What one output was given, on its own time line (seconds from 0).
struct TPlannedContent {
    bool Pictures = false;
    bool Sound = false;
    int SoundTracks = 0;  // sound streams, when Sound
    // Where its pictures and sound begin and end; a source's sound may start late, and an
    // output reproduces that.
    double PictureStart = -1, PictureEnd = 0;
    double SoundStart = -1, SoundEnd = 0;
    // The last picture may be held on (over a gap of the source) or shown for one frame: the
    // least its pictures can end at. 0: PictureEnd.
    double PictureEndLeast = 0;
};

// The check of one output: Verified, or the problem found; neither when it was not checked.
struct TOutputVerification {
    QString Path;
    bool Verified = false;
    QString Problem;  // "no sound in the output", "picture 3.2 s shorter than planned" ...
    bool Checked() const { return Verified || !Problem.isEmpty(); }
};

// The check's result in a few words: "verified", "not verified: no sound in the output", or
// "not checked".
QString VerificationText(const TOutputVerification& verification);

// The first problem of what was read back against what was planned; empty when none.
QString ReadBackProblem(const TReadBack& read, const TPlannedContent& planned);

// Reads path back and judges it. Off the main thread: it reads the file.
TOutputVerification VerifyOutput(const QString& path, const TPlannedContent& planned);

}  // namespace reelcast
