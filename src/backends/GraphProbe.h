#pragma once

#include <sys/types.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

#include "backends/GraphProbeRecord.h"

namespace reelcast {

// How a probe through the graph decoder ended.
enum class TGraphProbeEnd : std::uint8_t {
    Answered,    // the helper wrote its record and exited cleanly
    Crashed,     // it died by a signal, exited with a fault, or wrote no whole record
    TimedOut,    // it had not answered within the limit, and was killed
    NotStarted,  // the helper could not be run
};

struct TGraphProbe {
    TGraphProbeEnd end = TGraphProbeEnd::NotStarted;
    TGraphProbeRecord record{};  // valid when Answered
};

// Longer than the graph's own longest wait for a file to open, which then reads its streams.
inline constexpr std::chrono::milliseconds kGraphProbeLimit{45000};

// The helper's path: beside libferrule.so, in the program folder of a build and of an install.
QString GraphProbeProgram();

// Opens path through the graph decoder in a child process (reelcast-graphprobe), so that
// whatever a damaged file does to a GStreamer element stays there, and waits at most limit for
// its answer. started, when given, hears the child's process id as soon as it runs. Blocks the
// calling thread; safe from any thread.
TGraphProbe ProbeThroughGraph(const QString& path,
                              std::chrono::milliseconds limit = kGraphProbeLimit,
                              const std::function<void(pid_t)>& started = {});

}  // namespace reelcast
