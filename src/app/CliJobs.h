#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "backends/Failure.h"
#include "core/Settings.h"
#include "engine/ConversionResult.h"
#include "engine/ProcessInfo.h"

namespace reelcast {

class TTaskManager;

struct TaskOutcome {
    TConvertResult result = TConvertResult::Running;
    TFailure failure;
};

// How reelcast-cli runs its tasks.
struct TJobOptions {
    int jobs = 1;        // tasks at once, at least 1
    bool quiet = false;  // no progress lines
    // Told when a task starts (once, not when it goes again with the other decoder) and, at most
    // twice a second, how far each running one has got (its piece, from 0), and once more,
    // complete, when it has converted everything; the progress lines are left out then.
    std::function<void(int index)> started;
    std::function<void(int index, int piece, TProcessInfoHelper& info, bool complete)> progress;
    // Told when a task has ended for good, its outcome in the manager's task.
    std::function<void(int index, const TaskOutcome& outcome)> ended;
    bool verify = true;  // each output is read back and checked
    // Where it leaves the decoder to the program, a task whose decoder lost part of its source
    // goes once more with the other one.
    TUsingDecodingMode decodingMode = TUsingDecodingMode::Automatic;
    // Given what stops every running task while tasks run, and nothing once they are done.
    std::function<void(std::function<void()>)> setStop;
    // Whether the run was interrupted: no further task is started.
    std::function<bool()> interrupted;
};

// Converts the manager's tasks in their order, up to options.jobs at once, each through its own
// controller, on the calling (main) thread's event loop. Shows one progress line per running
// task on standard error. The outcome of every task that ran, by its index; a task never started
// (interrupted) keeps Running.
std::vector<TaskOutcome> RunTasks(TTaskManager& manager, const TJobOptions& options);

}  // namespace reelcast
