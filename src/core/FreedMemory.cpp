#include "core/FreedMemory.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace reelcast {

namespace {

// The cores this process may run on: a machine's others add arenas that only hold freed memory.
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

void ShareMallocArenas() {
    // Not a fixed size of blocks to map instead: mapping every picture buffer afresh costs more
    // time in page faults than the encoder spends.
    const int cores = UsableCores();
    // Refused only for a value out of range; the default then stays.
    static_cast<void>(mallopt(M_ARENA_MAX, cores));
}

void ReturnFreedMemory() {
    // Answers whether anything was returned; nothing depends on it.
    static_cast<void>(malloc_trim(0));
}

}  // namespace reelcast
