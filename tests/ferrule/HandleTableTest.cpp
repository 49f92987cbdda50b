/*
 * Tests that a handle table keeps an object alive while a call still uses it. Tests add a Tracked
 * object, whose destructor raises a flag in the test, and compare that flag with what Find and
 * Remove return. Removing a handle hides it from Find, while destruction waits until a result of
 * Find still in use is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HandleTable.h"

namespace {

struct Tracked {
    explicit Tracked(std::atomic<bool>& destroyed) : destroyed_(destroyed) {}
    ~Tracked() { destroyed_ = true; }
    // A reference, so the flag can still be read once the object is gone.
    std::atomic<bool>& destroyed_;
    int value = 0;
};

}  // namespace

TEST(HandleTableTest, UnknownAndRemovedHandlesAreRefused) {
    plugin::HandleTable<Tracked> table;
    std::atomic<bool> destroyed{false};
    const int32_t handle = table.Add(std::make_unique<Tracked>(destroyed));
    EXPECT_GT(handle, 0);
    EXPECT_FALSE(table.Find(0));
    EXPECT_FALSE(table.Find(handle + 1));
    EXPECT_FALSE(table.Remove(handle + 1));
    EXPECT_TRUE(table.Find(handle));
    EXPECT_TRUE(table.Remove(handle));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(table.Find(handle));
    EXPECT_FALSE(table.Remove(handle));
}

TEST(HandleTableTest, AFreeWaitsForACallOnAnotherThread) {
    plugin::HandleTable<Tracked> table;
    std::atomic<bool> destroyed{false};
    const int32_t handle = table.Add(std::make_unique<Tracked>(destroyed));
    std::atomic<bool> holding{false}, removed{false};
    std::thread caller([&] {
        const auto use = table.Find(handle);
        holding = true;
        // Once the handle has left the table the free is under way; the object must outlive
        // this call all the same.
        while (table.Find(handle))
            std::this_thread::yield();
        for (int i = 0; i < 200000; ++i) {
            ASSERT_FALSE(destroyed) << i;
            use->value = i;
        }
        // Remove on the other thread returns only after use is released, so its result is not
        // stored yet.
        EXPECT_FALSE(removed);
    });
    // The free must not start before the caller holds the object, or the first Find could come
    // back empty.
    while (!holding)
        std::this_thread::yield();
    std::thread freer([&] { removed = table.Remove(handle); });
    caller.join();
    freer.join();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(destroyed);
}

TEST(HandleTableTest, AFreeFromInsideACallWaitsForItsEnd) {
    plugin::HandleTable<Tracked> table;
    std::atomic<bool> destroyed{false};
    const int32_t handle = table.Add(std::make_unique<Tracked>(destroyed));
    {
        const auto use = table.Find(handle);
        ASSERT_TRUE(use);
        EXPECT_TRUE(table.Remove(handle));  // a callback freeing its own handle
        EXPECT_FALSE(table.Find(handle));
        EXPECT_FALSE(destroyed);
        use->value = 1;
    }
    EXPECT_TRUE(destroyed);
}
