// One physics step of a busy scene: 300 static colliders, 100 trigger volumes, 20 dynamic
// bodies and 50 kinematic bodies moved by their transforms through the volumes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/physics_scene.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace bz;

struct Scene {
    World world;
    std::vector<Rigidbody*> dynamic;
    std::vector<Transform*> kinematic;
    PhysicsSystem* physics = nullptr;
    int step = 0;

    GameObject* Box(const Vec3& at, const Vec3& size, bool trigger) {
        return bench::AddBox(world, "Box", at, size, trigger);
    }

    Scene() {
        RegisterPhysicsTypes();
        // 100 road pieces, and two rows of 100 wall posts beside them.
        for (int i = 0; i < 100; ++i) {
            Box({0.0f, -0.1f, 4.0f * i}, {8.0f, 0.2f, 4.0f}, false);
            Box({-4.5f, 0.5f, 4.0f * i}, {0.5f, 1.0f, 0.5f}, false);
            Box({4.5f, 0.5f, 4.0f * i}, {0.5f, 1.0f, 0.5f}, false);
        }
        for (int i = 0; i < 100; ++i) Box({i % 2 ? 2.0f : -2.0f, 1.0f, 3.0f + 4.0f * i}, {3.0f, 2.0f, 0.4f}, true);
        for (int i = 0; i < 20; ++i) {
            GameObject* go = Box({-3.0f + 0.3f * i, 0.5f + 0.1f * (i % 3), 20.0f * i}, {0.6f, 0.6f, 0.6f}, false);
            dynamic.push_back(go->AddComponent<Rigidbody>());
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* go = Box({-3.0f + 0.12f * i, 1.0f, 8.0f * i}, {0.8f, 1.8f, 0.8f}, false);
            go->AddComponent<Rigidbody>()->isKinematic = true;
            kinematic.push_back(go->transform());
        }
        physics = world.FindSystem<PhysicsSystem>();
        for (int i = 0; i < 100; ++i) Step();
    }

    void Step() {
        ++step;
        for (size_t i = 0; i < kinematic.size(); ++i) {
            Vec3 p = kinematic[i]->position();
            p.z = std::fmod(p.z + 0.16f, 400.0f);
            p.x = 3.0f * std::sin(0.05f * static_cast<float>(step) + static_cast<float>(i));
            kinematic[i]->SetPosition(p);
        }
        // Keep the dynamic bodies awake so the solver has work every step.
        for (Rigidbody* rb : dynamic) rb->WakeUp();
        physics->PhysicsStep(0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    bench::CountBulletAllocations();
    Scene scene;
    int pairs = 0, steps = 0;
    long long allocationsBefore = bench::HeapAllocations();
    long long bulletBefore = bench::BulletAllocations();
    for (auto _ : state) {
        scene.Step();
        pairs += scene.physics->triggerPairCount();
        ++steps;
    }
    state.counters["allocationsPerStep"] = steps ? static_cast<double>(bench::HeapAllocations() - allocationsBefore) / steps : 0.0;
    state.counters["bulletAllocationsPerStep"] =
        steps ? static_cast<double>(bench::BulletAllocations() - bulletBefore) / steps : 0.0;
    state.counters["meanTriggerPairs"] = steps ? static_cast<double>(pairs) / steps : 0.0;
    state.counters["colliders"] = scene.physics->colliderCount();
    state.counters["bodies"] = scene.physics->bodyCount();
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
