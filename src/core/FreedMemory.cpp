#include "core/FreedMemory.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace reelcast {

void ShareMallocArenas() {
    // Not a fixed size of blocks to map instead: mapping every picture buffer afresh costs more
    // time in page faults than the encoder spends.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Refused only for a value out of range; the default then stays.
    static_cast<void>(mallopt(M_ARENA_MAX, cores));
}

void ReturnFreedMemory() {
    // Answers whether anything was returned; nothing depends on it.
    static_cast<void>(malloc_trim(0));
}

}  // namespace reelcast
