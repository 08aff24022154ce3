// The whole-engine comparison scene, laid out the same in every engine we compare with:
//   20 static road boxes 6 x 0.2 x 40 centred at (0, -0.1, 40 i), and a yard 20 x 0.2 x 44
//   centred at (0, -0.1, -40) where the chasers start;
//   a player box 0.8 x 1.8 x 0.8 at (0, 1, 0), kinematic, moved by its transform at
//   8 units/s along +z and 3 sin(2t) units/s along x (its box counts the gates it enters),
//   with a trigger box of its size on its own layer that counts the chasers it meets;
//   G trigger boxes 3 x 3 x 0.4 at (-1.5 / +1.5 alternating, 1, 5 + 7 i);
//   C chasers from x = 2 (i mod 10) - 9, z = -20 - 2 floor(i / 10): crowd agents (radius 0.4,
//   height 1.8, at most 4 units/s) on a navigation mesh baked from the road and the yard,
//   steering around each other towards the player every frame, each with a kinematic body
//   and a capsule collider that the player's trigger meets.
// Layers: road 0, player 6, chasers 7, gates 8, the player's hit box 9 (it meets chasers
// only); chasers meet neither each other nor the gates. Runs 3,000 frames of 0.02 s (one
// physics step each) after set-up and prints the median and mean milliseconds per frame, the
// player's trigger entries, the broadphase's pairs (and the pairs it found only for the
// filter to refuse) and the heap allocations.
//   bench_peer_scene [chasers gates]     (default 50 100; the large scene is 200 400)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/physics_scene.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace bz;

constexpr int kPlayerLayer = 6;
constexpr int kChaserLayer = 7;
constexpr int kGateLayer = 8;
constexpr int kHitBoxLayer = 9;

class PlayerMover final : public Component {
public:
    int gateEntries = 0;
    int chaserEntries = 0;

protected:
    void Update() override {
        float dt = Time::deltaTime;
        Vec3 p = transform()->position();
        p.z += 8.0f * dt;
        p.x += 3.0f * std::sin(2.0f * static_cast<float>(Time::time)) * dt;
        transform()->SetPosition(p);
    }
    void OnTriggerEnter(Collider& other) override {
        if (other.gameObject()->layer() == kGateLayer)
            ++gateEntries;
        else if (other.gameObject()->layer() == kChaserLayer)
            ++chaserEntries;
    }
};

class Chaser final : public Component {
public:
    Transform* target = nullptr;
    NavMeshAgent* agent = nullptr;

protected:
    void Update() override { agent->SetDestination(target->position()); }
};

int Count(char** argv, int index, int fallback) {
    if (!argv[index]) return fallback;
    int n = std::atoi(argv[index]);
    return n >= 0 ? n : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int chasers = argc > 1 ? Count(argv, 1, 50) : 50;
    const int gates = argc > 2 ? Count(argv, 2, 100) : 100;
    bench::CountBulletAllocations();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    Time::fixedDeltaTime = 0.02f;
    Physics::ResetLayerMatrix();
    Physics::SetLayerCollision(kChaserLayer, kChaserLayer, false);
    Physics::SetLayerCollision(kChaserLayer, kGateLayer, false);
    Physics::SetLayerCollision(kGateLayer, kGateLayer, false);
    for (int layer : {0, kPlayerLayer, kGateLayer, kHitBoxLayer})
        Physics::SetLayerCollision(kHitBoxLayer, layer, false);
    World world;
    world.MakeCurrent();
    for (int i = 0; i < 20; ++i) bench::AddBox(world, "Road", {0.0f, -0.1f, 40.0f * i}, {6.0f, 0.2f, 40.0f}, false);
    bench::AddBox(world, "Yard", {0.0f, -0.1f, -40.0f}, {20.0f, 0.2f, 44.0f}, false);
    auto* surface = world.CreateObject("NavSurface")->AddComponent<NavMeshSurface>();
    surface->bakeOnStart = false;
    surface->layerMask = 1 << 0;
    surface->center = {0.0f, 0.0f, 95.0f};  // the yard and the first 280 units of road
    surface->size = {22.0f, 4.0f, 320.0f};
    surface->agentRadius = 0.4f;
    surface->agentHeight = 1.8f;
    surface->voxelSize = 0.25f;
    surface->BuildNavMesh();
    if (!surface->navMesh()) {
        std::fprintf(stderr, "peer_scene: the navigation mesh did not bake: %s\n", surface->bakeError().c_str());
        return 1;
    }

    GameObject* player = bench::AddBox(world, "Player", {0.0f, 1.0f, 0.0f}, {0.8f, 1.8f, 0.8f}, false);
    player->SetLayer(kPlayerLayer);
    player->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* hitBox = bench::AddBox(world, "HitBox", {0.0f, 1.0f, 0.0f}, {0.8f, 1.8f, 0.8f}, true);
    hitBox->SetLayer(kHitBoxLayer);
    hitBox->transform()->SetParent(player->transform(), true);
    auto* mover = player->AddComponent<PlayerMover>();
    for (int i = 0; i < gates; ++i) {
        GameObject* g =
            bench::AddBox(world, "Gate", {i % 2 == 0 ? -1.5f : 1.5f, 1.0f, 5.0f + 7.0f * i}, {3.0f, 3.0f, 0.4f}, true);
        g->SetLayer(kGateLayer);
    }
    for (int i = 0; i < chasers; ++i) {
        GameObject* c = world.CreateObject("Chaser");
        c->SetLayer(kChaserLayer);
        c->transform()->SetPosition({2.0f * (i % 10) - 9.0f, 0.0f, -20.0f - 2.0f * (i / 10)});
        c->AddComponent<Rigidbody>()->isKinematic = true;
        auto* capsule = c->AddComponent<CapsuleCollider>();
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        capsule->center = {0.0f, 0.9f, 0.0f};
        auto* agent = c->AddComponent<NavMeshAgent>();
        agent->radius = 0.4f;
        agent->height = 1.8f;
        agent->speed = 4.0f;
        agent->acceleration = 16.0f;
        auto* chaser = c->AddComponent<Chaser>();
        chaser->target = player->transform();
        chaser->agent = agent;
    }

    Physics::SyncTransforms();
    world.Step(0.02f);  // the agents join the crowd

    constexpr int kFrames = 3000;
    std::vector<double> ms(kFrames);
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    const long long refusedBefore = physics.refusedPairCount();
    long long allocationsBefore = bench::HeapAllocations();
    long long allocationsAfterWarmUp = 0;  // Bullet's trees and arrays settle in the first frames
    for (int f = 0; f < kFrames; ++f) {
        if (f == 10) allocationsAfterWarmUp = bench::HeapAllocations();
        auto t0 = std::chrono::steady_clock::now();
        world.Step(0.02f);
        auto t1 = std::chrono::steady_clock::now();
        ms[f] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    long long allocations = bench::HeapAllocations() - allocationsBefore;
    long long steadyAllocations = bench::HeapAllocations() - allocationsAfterWarmUp;
    std::vector<double> sorted = ms;
    std::nth_element(sorted.begin(), sorted.begin() + kFrames / 2, sorted.end());
    double median = sorted[kFrames / 2];
    double total = 0.0;
    for (double v : ms) total += v;
    int onMesh = 0;
    for (NavMeshAgent* a : world.FindObjectsOfType<NavMeshAgent>()) onMesh += a->isOnNavMesh();
    const double refusedPerFrame = static_cast<double>(physics.refusedPairCount() - refusedBefore) / kFrames;
    std::printf(
        "peer_scene %d chasers / %d gates: %d frames, median %.4f ms/frame, mean %.4f ms/frame, gate entries %d, "
        "chaser touches %d, agents on the mesh %d, broadphase pairs %d (%.2f refused a frame), "
        "heap allocations %lld (%lld after the first 10 frames), paths planned %lld, path ends slid %lld\n",
        chasers, gates, kFrames, median, total / kFrames, mover->gateEntries, mover->chaserEntries, onMesh,
        physics.broadphasePairCount(), refusedPerFrame, allocations, steadyAllocations,
        static_cast<long long>(NavSystem::Of(world).pathRequests()), static_cast<long long>(NavSystem::Of(world).retargets()));
    return 0;
}
