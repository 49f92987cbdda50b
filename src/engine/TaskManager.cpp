/*
 * Keeps the tasks in one vector of unique_ptr and hands out raw pointers and indexes into it, so a
 * pointer lasts only until its task is deleted, and a deletion shifts the indexes of the tasks
 * after it down by one.
 */
#include "engine/TaskManager.h"

namespace reelcast {

int TTaskManager::CheckedCount() const {
    int n = 0;
    for (const auto& t : Tasks)
        n += t->Checked ? 1 : 0;
    return n;
}

TConvertTaskBase* TTaskManager::CheckedTask(int n) const {
    // n goes down only at checked tasks: with flags yes, no, yes and n = 1, the third task is
    // returned.
    for (const auto& t : Tasks)
        if (t->Checked && n-- == 0)
            return t.get();
    return nullptr;
}

TConvertTaskBase* TTaskManager::Task(int index) const {
    return index >= 0 && index < Count() ? Tasks[index].get() : nullptr;
}

int TTaskManager::Add(std::unique_ptr<TConvertTaskBase> task) {
    Tasks.push_back(std::move(task));
    return Count() - 1;
}

void TTaskManager::Delete(int index) {
    if (index >= 0 && index < Count())
        Tasks.erase(Tasks.begin() + index);
}

bool TTaskManager::Remove(TConvertTaskBase* task) {
    for (int i = 0; i < Count(); ++i) {
        if (Tasks[i].get() == task) {
            Delete(i);
            return true;
        }
    }
    return false;
}

// The vector's own clear() promises no order of destruction, hence the loop.
void TTaskManager::Clear() {
    // In list order, as the user added them.
    for (auto& t : Tasks)
        t.reset();
    Tasks.clear();
}

TTaskManager& GetTaskManager() {
    static TTaskManager manager;
    return manager;
}

void TTaskManager::MoveOutputsTo(const QString& folder) {
    for (const auto& task : Tasks) {
        if (task->OwnOutputFolder || task->OutputFile.isEmpty())
            continue;
        // Without a slash lastIndexOf gives -1, so the whole text is the name.
        const QString name = task->OutputFile.mid(task->OutputFile.lastIndexOf(u'/') + 1);
        task->OutputFile = folder + name;
    }
}

}  // namespace reelcast
