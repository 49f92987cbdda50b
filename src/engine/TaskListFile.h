#pragma once

// The task list kept between runs of the window: one JSON file in the user's data folder,
// written whole and atomically, read back at start. The file is untrusted input: a damaged one,
// one of a later version or one that is not a plain file is set aside under a dated name and
// the program starts without it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Result.h"
#include "engine/TaskRecord.h"

namespace reelcast {

// The version this program writes; a list of a later one is not read.
inline constexpr int kTaskListVersion = 1;

// "$XDG_DATA_HOME/Reelcast/tasks.json" (~/.local/share/Reelcast/ by default).
QString TaskListFilePath();

// Whether the task belongs in the kept list: a task converted successfully leaves it as it
// leaves the checked ones.
[[nodiscard]] bool KeptInList(const TConvertTaskBase& task);

// The list as the file holds it: the kept tasks in order.
QByteArray TaskListBytes(const std::vector<std::unique_ptr<TConvertTaskBase>>& tasks);

enum class TTaskListState : std::uint8_t {
    Missing,  // no list was kept
    Read,
    Damaged,       // not a list this program wrote: set aside
    LaterVersion,  // written by a later version: set aside
    NotPlainFile,  // a folder, a link, a device, or too large: set aside
};

struct TTaskList {
    TTaskListState State = TTaskListState::Missing;
    std::vector<std::unique_ptr<TConvertTaskBase>> Tasks;
    int SourcesGone = 0;  // tasks kept whose source (or an item's) is not there
    int LeftOut = 0;      // records that could not be made into tasks
    QString SetAsideAs;   // where a list that was not read went; empty when it stayed
};

// The tasks of the list's bytes (the state is Read, Damaged or LaterVersion).
TTaskList TaskListFromBytes(const QByteArray& bytes, const TRecordReading& reading);

// Reads the list at path; one that cannot be read is renamed beside it with the date and time.
TTaskList ReadTaskListFile(const QString& path, const TRecordReading& reading);

[[nodiscard]] TResult WriteTaskListFile(const QString& path, const QByteArray& bytes);

}  // namespace reelcast
