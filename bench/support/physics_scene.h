// Pieces the physics benchmarks share: box objects and a count of Bullet's own allocations.
#pragma once

#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "bench/support/heap_counter.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace bz::bench {

// An object with a box collider of the given full size, centred at `at`.
inline GameObject* AddBox(World& world, const char* name, const Vec3& at, const Vec3& size, bool trigger) {
    GameObject* go = world.CreateObject(name);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
}

// Bullet allocates through its own hook rather than operator new.
inline long long& BulletAllocations() {
    static long long count = 0;
    return count;
}

// From now on Bullet's allocations are counted, both in BulletAllocations() and in
// HeapAllocations().
inline void CountBulletAllocations() {
    btAlignedAllocSetCustom(
        [](size_t n) -> void* {
            CountAllocation();
            ++BulletAllocations();
            return std::malloc(n);
        },
        [](void* p) { std::free(p); });
}

}  // namespace bz::bench
