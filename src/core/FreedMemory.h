#pragma once

namespace reelcast {

// Every run's decoder and encoder threads allocate from malloc arenas of their own. Left to
// itself, the allocator raises its threshold for mapping large blocks after the first one is
// freed, so picture and packet buffers then come from those arenas, which keep what was freed
// resident: the program grew file by file through a batch. Call once at start-up, before the
// threads exist.
void KeepLargeBlocksMapped();

// Hands memory that was freed back to the system. Any thread; cheap next to a conversion.
void ReturnFreedMemory();

}  // namespace reelcast
