#pragma once

// Handles are small numbers looked up in a table owned by the library, so a stale or forged one
// is refused instead of crashing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace plugin {

template <typename T>
class HandleTable {
  public:
    int32_t Add(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        if (next_ <= 0)
            next_ = 1;
        const int32_t handle = next_++;
        objects_[handle] = std::move(object);
        return handle;
    }
    T* Find(int32_t handle) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    void Remove(int32_t handle) {
        std::unique_ptr<T> doomed;
        {
            std::lock_guard lock(mutex_);
            const auto it = objects_.find(handle);
            if (it == objects_.end())
                return;
            doomed = std::move(it->second);
            objects_.erase(it);
        }
    }

  private:
    std::mutex mutex_;
    std::map<int32_t, std::unique_ptr<T>> objects_;
    int32_t next_ = 1;
};

}  // namespace plugin
