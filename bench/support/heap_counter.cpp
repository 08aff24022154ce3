/*
 * Replaces the global operator new and delete of the program it is linked into, so that benchmarks
 * can read a running count of allocations and subtract two readings. Frees are not counted.
 */
#include "bench/support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed order is enough: the total stays exact across threads, and no other data is published
// through it.
std::atomic<long long> gAllocations{0};

}  // namespace

namespace bz::bench {

long long HeapAllocations() {
    return gAllocations.load(std::memory_order_relaxed);
}

void CountAllocation() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace bz::bench

// new goes to malloc and delete to free, so any pairing of the two matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    bz::bench::CountAllocation();
    // new must return a distinct pointer even for size 0, where malloc may return null.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
