// The whole-engine comparison scene, laid out the same in every engine we compare with:
//   20 static road boxes 6 x 0.2 x 40 centred at (0, -0.1, 40 i);
//   a player box 0.8 x 1.8 x 0.8 at (0, 1, 0), kinematic, moved by its transform at
//   8 units/s along +z and 3 sin(2t) units/s along x;
//   100 trigger boxes 3 x 3 x 0.4 at (-1.5 / +1.5 alternating, 1, 5 + 7 i);
//   50 kinematic chasers of the player's size from x = 2 (i mod 10) - 9, z = -20 - 2 floor(i / 10),
//   each moved straight at the player in the horizontal plane at 4 units/s until within 0.5.
// Runs 3,000 frames of 0.02 s (one physics step each) after set-up and prints the median
// milliseconds per frame and the player's trigger entries.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/support/physics_scene.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace bz;

class PlayerMover final : public Component {
public:
    int entries = 0;

protected:
    void Update() override {
        float dt = Time::deltaTime;
        Vec3 p = transform()->position();
        p.z += 8.0f * dt;
        p.x += 3.0f * std::sin(2.0f * static_cast<float>(Time::time)) * dt;
        transform()->SetPosition(p);
    }
    void OnTriggerEnter(Collider&) override { ++entries; }
};

class Chaser final : public Component {
public:
    Transform* target = nullptr;

protected:
    void Update() override {
        Vec3 p = transform()->position();
        Vec3 to = target->position() - p;
        to.y = 0.0f;
        float d = to.Length();
        if (d <= 0.5f) return;
        float step = std::min(4.0f * Time::deltaTime, d);
        transform()->SetPosition(p + to * (step / d));
    }
};

}  // namespace

int main() {
    bench::CountBulletAllocations();
    RegisterPhysicsTypes();
    Time::fixedDeltaTime = 0.02f;
    World world;
    for (int i = 0; i < 20; ++i) bench::AddBox(world, "Road", {0.0f, -0.1f, 40.0f * i}, {6.0f, 0.2f, 40.0f}, false);
    GameObject* player = bench::AddBox(world, "Player", {0.0f, 1.0f, 0.0f}, {0.8f, 1.8f, 0.8f}, false);
    player->AddComponent<Rigidbody>()->isKinematic = true;
    auto* mover = player->AddComponent<PlayerMover>();
    for (int i = 0; i < 100; ++i)
        bench::AddBox(world, "Gate", {i % 2 == 0 ? -1.5f : 1.5f, 1.0f, 5.0f + 7.0f * i}, {3.0f, 3.0f, 0.4f}, true);
    for (int i = 0; i < 50; ++i) {
        GameObject* c = bench::AddBox(world, "Chaser", {2.0f * (i % 10) - 9.0f, 1.0f, -20.0f - 2.0f * (i / 10)},
                                  {0.8f, 1.8f, 0.8f}, false);
        c->AddComponent<Rigidbody>()->isKinematic = true;
        c->AddComponent<Chaser>()->target = player->transform();
    }

    Physics::SyncTransforms();

    constexpr int kFrames = 3000;
    std::vector<double> ms(kFrames);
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
    std::printf(
        "peer_scene: %d frames, median %.4f ms/frame, mean %.4f ms/frame, player trigger entries %d, "
        "heap allocations %lld (%lld after the first 10 frames)\n",
        kFrames, median, total / kFrames, mover->entries, allocations, steadyAllocations);
    return 0;
}
