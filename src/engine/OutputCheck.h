#pragma once

// Whether what a run wrote is a real output: something in each file, and a time line that the
// source's pictures and sound fill. A damaged source can end decoding cleanly with nothing
// delivered, or with timestamps that jump by hours; neither is a conversion.
#include <QString>
#include <cstdint>

namespace reelcast {

// What one output file was given, counted as it is written.
struct TOutputContent {
    int64_t Pictures = 0;
    int64_t SoundBlocks = 0;
    bool Empty() const { return Pictures == 0 && SoundBlocks == 0; }
};

// Why a completed file is no output; empty when it holds something.
QString HollowOutputWhy(const TOutputContent& content);

// What a decoder run brought of its source, in source seconds.
struct TRunSpan {
    double Start = 0;      // where the run begins
    double Reached = 0;    // the latest time a picture or sound block reached
    double Length = -1;    // the source's length for the run (its range); -1 unknown
    int64_t Pictures = 0;  // pictures delivered
    double FrameRate = 0;  // the source's, 0 unknown
    double Sound = 0;      // seconds of sound delivered
};

// Why a run's time line is a jump's doing, reaching far beyond the source's length or far beyond
// what its pictures and sound fill; empty when it is not.
QString JumpedTimelineWhy(const TRunSpan& span);

// Whether a time reached is already far beyond the run's length (a jump seen while writing).
bool FarBeyondLength(double reached, const TRunSpan& span);

// Why one stream of the run is far shorter than the run's length: it ends before half of it.
// end: where that stream's last picture or sound block ended; what: "pictures" or "sound".
QString ShortStreamWhy(double end, const TRunSpan& span, const QString& what);

}  // namespace reelcast
