#pragma once

namespace reelcast {

// Every run starts decoder and encoder threads of its own, and the allocator gives new threads
// new malloc arenas (up to eight per core), each keeping what its threads freed: the program grew
// task by task through a batch. This keeps the arenas to one per core, as many as can be busy at
// once. Call once at start-up, before the threads exist.
void ShareMallocArenas();

// Hands memory that was freed back to the system. Any thread; cheap next to a conversion.
void ReturnFreedMemory();

}  // namespace reelcast
