#pragma once

#include <memory>
#include <vector>

#include "engine/ConvertTask.h"

namespace reelcast {

// The program-wide owning list of top-level tasks, in the order they were added.
class TTaskManager {
  public:
    ~TTaskManager() { Clear(); }

    int Count() const { return static_cast<int>(Tasks.size()); }
    int CheckedCount() const;
    // The n-th checked task, or null.
    TConvertTaskBase* CheckedTask(int n) const;
    TConvertTaskBase* Task(int index) const;
    int Add(std::unique_ptr<TConvertTaskBase> task);
    void Delete(int index);
    // False, changing nothing, when the task is not in the list.
    [[nodiscard]] bool Remove(TConvertTaskBase* task);
    void Clear();
    // Puts the outputs of the tasks whose folder was not chosen for them alone into folder
    // (ending in "/"), each keeping its file name.
    void MoveOutputsTo(const QString& folder);

    std::vector<std::unique_ptr<TConvertTaskBase>> Tasks;
};

TTaskManager& GetTaskManager();

}  // namespace reelcast
