#pragma once

// How the C library's allocator takes memory from the kernel.
//
// Reading a large datafile allocates from many threads at once, and each of the
// allocator's arenas grows its heap a few pages at a time through mprotect,
// which takes the process's memory-map lock: at a million records the reading
// threads spent half their time waiting on that lock. Grown 64 MB at a time,
// the heaps take it a few times instead (pages not touched are never resident).
//
// A million records also live in over a million pages of 4 KB, each faulted in
// on reading and taken back one by one as the process ends (0.5-0.8 s of the
// kernel's time at exit). Where the kernel gives transparent huge pages only to
// memory that asks for them, the allocator asks only when its tunable says so,
// and the C library reads its tunables as the program starts: so the program
// starts itself again, once, with the tunable added, and puts the environment
// back as it was, so that programs it runs inherit nothing. A tunable the user
// set (glibc.malloc.hugetlb=0 turns this off) is left as it is.
namespace MemoryTuning {

// Called first thing in main, before any thread or file is made: it may start
// the program again with the same arguments, and returns in the program that
// goes on.
void forLargeDatafiles();

}  // namespace MemoryTuning
