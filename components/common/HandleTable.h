#pragma once

// Handles are small numbers looked up in a table owned by the library, so a stale or forged one
// is refused instead of crashing.
//
// Every call on a handle holds a HandleUse for its whole length: the object stays alive, and the
// calls of other threads on the same handle wait, until the use ends. Removing a handle takes it
// out of the table at once, waits for the calls of other threads to end and destroys the object;
// a remove from inside a call on the same handle (a callback) leaves the destruction to the end
// of that call.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace plugin {

template <typename T>
class HandleTable;

template <typename T>
class HandleUse {
  public:
    HandleUse() = default;

    explicit operator bool() const { return object_ != nullptr; }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    T* get() const { return object_.get(); }

  private:
    friend class HandleTable<T>;
    struct Slot {
        std::recursive_mutex lock;  // one call at a time; a callback may call again
        std::shared_ptr<T> object;  // null once removed
    };

    explicit HandleUse(std::shared_ptr<Slot> slot) : slot_(std::move(slot)), lock_(slot_->lock) {
        object_ = slot_->object;
        if (!object_)
            lock_.unlock();
    }

    std::shared_ptr<Slot> slot_;
    std::shared_ptr<T> object_;
    std::unique_lock<std::recursive_mutex> lock_;  // released before object_ goes
};

template <typename T>
class HandleTable {
    using Slot = typename HandleUse<T>::Slot;

  public:
    int32_t Add(std::unique_ptr<T> object) {
        auto slot = std::make_shared<Slot>();
        slot->object = std::move(object);
        std::lock_guard lock(mutex_);
        if (next_ <= 0)
            next_ = 1;
        const int32_t handle = next_++;
        slots_[handle] = std::move(slot);
        return handle;
    }

    // An empty use when the handle is unknown or was removed meanwhile.
    HandleUse<T> Find(int32_t handle) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(mutex_);
            const auto it = slots_.find(handle);
            if (it == slots_.end())
                return {};
            slot = it->second;
        }
        return HandleUse<T>(std::move(slot));
    }

    // False when the handle is unknown.
    bool Remove(int32_t handle) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(mutex_);
            const auto it = slots_.find(handle);
            if (it == slots_.end())
                return false;
            slot = std::move(it->second);
            slots_.erase(it);
        }
        std::shared_ptr<T> doomed;
        {
            std::lock_guard lock(slot->lock);
            doomed = std::move(slot->object);
        }
        return true;  // doomed goes here, or with the last call still using it
    }

  private:
    std::mutex mutex_;
    std::map<int32_t, std::shared_ptr<Slot>> slots_;
    int32_t next_ = 1;
};

}  // namespace plugin
