#pragma once

// How the C library's allocator grows the heaps of its threads.
//
// Reading a large datafile allocates from many threads at once, and each of the
// allocator's arenas grows its heap a few pages at a time through mprotect,
// which takes the process's memory-map lock: at a million records the reading
// threads spent half their time waiting on that lock. Grown 64 MB at a time,
// the heaps take it a few times instead (pages not touched are never resident).
namespace MemoryTuning {

// Called once as the program starts, before any thread allocates.
void forLargeDatafiles();

}  // namespace MemoryTuning
