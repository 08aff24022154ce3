// Counts the program's heap allocations, so a benchmark can report how many a frame makes.
// Linking bench_heap_counter replaces the global operator new/delete with counting,
// malloc-backed ones; every benchmark program that reports allocations links it.
#pragma once

namespace bz::bench {

// Allocations through operator new (and through CountAllocation) since the program started.
long long HeapAllocations();

// Adds one to the count: for allocator hooks of libraries that do not use operator new.
void CountAllocation();

}  // namespace bz::bench
