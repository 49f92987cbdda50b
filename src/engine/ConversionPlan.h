#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "backends/Failure.h"
#include "backends/SourceStreamInfo.h"

namespace reelcast {

class TConvertTaskBase;
class TVideoConvertTask;

// How the pieces of one decoder run go into files.
enum class TRunOutputs : std::uint8_t {
    Separate,  // each piece into a file of its own
    Joined,    // one piece after another into the same file
};

// What one decoder run does: one source (a merge item, or the task's own) from Start to End, in
// pieces that follow each other on its time line.
struct TPlannedRun {
    const TVideoConvertTask* Source = nullptr;  // the task whose source, streams and decoder it is
    int Item = 0;        // the merge item it reads, 0 for a task of one source
    int FirstPiece = 0;  // the piece (segment, or merge item) the run starts with
    double Start = -1;   // source seconds; -1 is the start or the end of the source
    double End = -1;
    // Where each piece after the first begins, in source seconds, rising.
    std::vector<double> Cuts;
    TRunOutputs Outputs = TRunOutputs::Separate;
    bool OpensOutput = true;   // starts a file of its own; else goes on into the file open now
    bool ClosesOutput = true;  // the file is complete at the run's end
    // Each piece's length in seconds (-1 where it is open), from FirstPiece on: the encoder ends
    // it there to the frame (separate pieces only).
    std::vector<double> PieceLengths;
    // A merge item: at its end, black or silence where it had none, so the next one starts with
    // both.
    bool EndsItem = false;
    // The output is made for all of the merge's streams, not only this source's.
    SourceStreamInfo OutputSource;
    // Why the run cannot be made (a segment that is not one): the conversion fails there.
    TFailure Refused;
    // Seconds of what is converted before the run begins, and the run's own length.
    double Before = 0;
    double Length = 0;
    // Of an encode in two passes: 1 while the encoder learns (its file is thrown away), 2 while
    // it writes the output; 0 for one pass.
    int Pass = 0;
};

// How one task is converted: its decoder runs in order. Made from the task by the plan builders
// below, each for one way of cutting: whole, into segments (by hand or by time, in files of their
// own or joined into one), by size, or merged from several sources.
struct TConversionPlan {
    std::vector<TPlannedRun> Runs;
    // A file reaching this many bytes ends and the next begins (a split by size); 0 for none.
    int64_t SizeLimit = 0;
    // What the task has to convert, in seconds.
    double TotalSeconds = 0;

    // The file the piece at index is written to, before a number is added to make it unique.
    QString PiecePath(const TConvertTaskBase& task, int piece) const;
    // Seconds converted when run index has got to position (source seconds).
    double ConvertedSeconds(int run, double position) const;

    bool Pieces = false;  // the outputs are named after their pieces ("_segment_N")
};

// The plan of any task.
TConversionPlan PlanConversion(const TConvertTaskBase& task);

}  // namespace reelcast
