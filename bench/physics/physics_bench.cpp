// One physics step of a busy scene: 300 static colliders, 100 trigger volumes, 20 dynamic
// bodies and 50 kinematic bodies moved by their transforms through the volumes. And one
// step of a crowd: 200 kinematic capsules bunched on one layer over a road, following a
// kinematic runner whose trigger meets the front row.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The vectors and physics hold plain pointers to things made in or found through world; nothing
// here deletes them. Step() moves kinematic and wakes dynamic, so a body missing from its list
// just drops out of that work.
struct Scene {
    World world;
    std::vector<Rigidbody*> dynamic;
    std::vector<Transform*> kinematic;
    PhysicsSystem* physics = nullptr;
    int step = 0;

    GameObject* Box(const Vec3& at, const Vec3& size, bool trigger) {
        return bench::AddBox(world, "Box", at, size, trigger);
    }

    // Ends with 100 steps, so whatever the first steps cost is spent before the caller reads a
    // baseline.
    Scene() {
        RegisterPhysicsTypes();
        // 100 road pieces, and two rows of 100 wall posts beside them.
        for (int i = 0; i < 100; ++i) {
            Box({0.0f, -0.1f, 4.0f * i}, {8.0f, 0.2f, 4.0f}, false);
            Box({-4.5f, 0.5f, 4.0f * i}, {0.5f, 1.0f, 0.5f}, false);
            Box({4.5f, 0.5f, 4.0f * i}, {0.5f, 1.0f, 0.5f}, false);
        }
        // Odd i stands at x = 2, even i at x = -2. With a width of 3, i = 1 covers x from 0.5 to
        // 3.5 at z = 7.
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
            // 0.16 per 0.02 s step is 8 units/s. That is less than a volume's 0.4 thickness, so
            // none is jumped over. fmod takes 399.9 round to 0.06, back at the road's start.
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
    // Asked for before the scene exists, and so before building it can make Bullet allocate.
    bench::CountBulletAllocations();
    Scene scene;
    int pairs = 0, steps = 0;
    // These baselines follow the building and warm-up, which the per-step differences below
    // therefore leave out.
    long long allocationsBefore = bench::HeapAllocations();
    long long bulletBefore = bench::BulletAllocations();
    const long long refusedBefore = scene.physics->refusedPairCount();
    for (auto _ : state) {
        scene.Step();
        pairs += scene.physics->triggerPairCount();
        ++steps;
    }
    state.counters["allocationsPerStep"] =
        steps ? static_cast<double>(bench::HeapAllocations() - allocationsBefore) / steps : 0.0;
    state.counters["bulletAllocationsPerStep"] =
        steps ? static_cast<double>(bench::BulletAllocations() - bulletBefore) / steps : 0.0;
    state.counters["meanTriggerPairs"] = steps ? static_cast<double>(pairs) / steps : 0.0;
    state.counters["colliders"] = scene.physics->colliderCount();
    state.counters["bodies"] = scene.physics->bodyCount();
    state.counters["broadphasePairs"] = scene.physics->broadphasePairCount();
    state.counters["refusedPairsPerStep"] =
        steps ? static_cast<double>(scene.physics->refusedPairCount() - refusedBefore) / steps : 0.0;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// Slot() reads runner and step, so the runner must exist before a chaser is placed, and must move
// before the chasers in Step().
struct Crowd {
    static constexpr int kChasers = 200;
    World world;
    std::vector<Transform*> chasers;
    Transform* runner = nullptr;
    PhysicsSystem* physics = nullptr;
    int step = 0;

    Crowd() {
        RegisterPhysicsTypes();
        // Pieces 40 long, centred on z = 0 to 760, cover -20 to 780. The runner stays below 700,
        // and with it at z = 0 the last row is near -10, still over road.
        for (int i = 0; i < 20; ++i) bench::AddBox(world, "Road", {0.0f, -0.1f, 40.0f * i}, {6.0f, 0.2f, 40.0f}, false);
        GameObject* player = bench::AddBox(world, "Runner", {0.0f, 1.0f, 0.0f}, {0.8f, 1.8f, 0.8f}, true);
        player->SetLayer(9);
        player->AddComponent<Rigidbody>()->isKinematic = true;
        runner = player->transform();
        for (int i = 0; i < kChasers; ++i) {
            GameObject* go = world.CreateObject("Chaser");
            go->SetLayer(7);
            go->transform()->SetPosition(Slot(i));
            auto* capsule = go->AddComponent<CapsuleCollider>();
            capsule->radius = 0.4f;
            capsule->height = 1.8f;
            go->AddComponent<Rigidbody>()->isKinematic = true;
            chasers.push_back(go->transform());
        }
        physics = world.FindSystem<PhysicsSystem>();
        for (int i = 0; i < 100; ++i) Step();
    }

    // A chaser's place in a block behind the runner, 0.5 apart (their capsules overlap),
    // the front row at its heels, jostling.
    Vec3 Slot(int i) const {
        // i % 10 is the column and i / 10, an integer division, the row. With the runner at x = 0,
        // z = 0 and no jostle, i = 0 stands at x = -2.25, z = -0.6 and i = 199 at x = 2.25, z =
        // -10.1. A front capsule of radius 0.4 reaches z = -0.2, past the back of the runner's box
        // at -0.4, so the two overlap.
        const Vec3 at = runner->position();
        const float jostle = 0.1f * std::sin(0.3f * static_cast<float>(step) + static_cast<float>(i));
        return {at.x + 0.5f * static_cast<float>(i % 10) - 2.25f + jostle, 0.9f,
                at.z - 0.6f - 0.5f * static_cast<float>(i / 10)};
    }

    // The runner weaves ahead at 4 units/s; each chaser makes for its place at up to 6.
    void Step() {
        ++step;
        // Time comes from the step count, not a clock, so the path repeats from run to run. z
        // wraps after 175 s, or 8,750 steps.
        const float t = 0.02f * static_cast<float>(step);
        runner->SetPosition({2.0f * std::sin(t), 1.0f, std::fmod(4.0f * t, 700.0f)});
        for (size_t i = 0; i < chasers.size(); ++i) {
            const Vec3 slot = Slot(static_cast<int>(i));
            Vec3 p = chasers[i]->position();
            const Vec3 to = slot - p;
            const float d = to.Length();
            // The runner wrapping round takes the crowd along.
            if (d > 10.0f) {
                // At the wrap d leaps to nearly 700; without this branch the crowd would walk back
                // at 0.12 a step.
                p = slot;
            } else if (d > 1e-4f) {
                // 0.12 is 6 units/s for 0.02 s. At d = 0.3 the factor is 0.4, a move of 0.12; at d
                // = 0.05 it is 1, which lands on the slot without overshoot. The test above keeps
                // a d near 0 out of the division.
                p = p + to * (std::min(d, 0.12f) / d);
            }
            chasers[i]->SetPosition(p);
        }
        physics->PhysicsStep(0.02f);
    }
};

void BM_KinematicCrowdStep(benchmark::State& state) {
    Crowd crowd;
    const long long refusedBefore = crowd.physics->refusedPairCount();
    int steps = 0;
    for (auto _ : state) {
        crowd.Step();
        ++steps;
    }
    state.counters["broadphasePairs"] = crowd.physics->broadphasePairCount();
    state.counters["refusedPairsPerStep"] =
        steps ? static_cast<double>(crowd.physics->refusedPairCount() - refusedBefore) / steps : 0.0;
}
BENCHMARK(BM_KinematicCrowdStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
