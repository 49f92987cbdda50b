#include "core/FreedMemory.h"

#include <malloc.h>

namespace reelcast {

void KeepLargeBlocksMapped() {
    // The allocator's own starting value, kept: a block this large is mapped and given back
    // as it is freed.
    constexpr int kLargeBlock = 128 * 1024;
    // Refused only for a value out of range; the default then stays.
    static_cast<void>(mallopt(M_MMAP_THRESHOLD, kLargeBlock));
}

void ReturnFreedMemory() {
    // Answers whether anything was returned; nothing depends on it.
    static_cast<void>(malloc_trim(0));
}

}  // namespace reelcast
