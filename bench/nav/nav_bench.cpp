// Navigation costs: baking a 60 x 60 arena with obstacles (from colliders, and from
// ready triangles), one crowd update of 50 walking agents, and 50 repeated destinations.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/world.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

namespace bz {
namespace {

struct Lcg {
    uint32_t state = 12345u;
    float Next01() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next01(); }
};

void AddBox(World& world, Vec3 position, Vec3 size, float yaw = 0.0f) {
    GameObject* go = world.CreateObject("Box");
    go->transform()->SetPositionAndRotation(position, Quat::Euler(0, yaw, 0));
    go->AddComponent<BoxCollider>()->size = size;
}

// A 60 x 60 floor, four border walls, 36 crates at varied angles and 12 round pillars.
void LayArena(World& world) {
    AddBox(world, {0, -0.1f, 0}, {60, 0.2f, 60});
    for (int side = 0; side < 4; ++side) {
        float s = side % 2 ? 1.0f : -1.0f;
        if (side < 2)
            AddBox(world, {29.5f * s, 1, 0}, {1, 2, 60});
        else
            AddBox(world, {0, 1, 29.5f * s}, {60, 2, 1});
    }
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            AddBox(world, {-20.0f + 8.0f * i, 0.75f, -20.0f + 8.0f * j}, {2, 1.5f, 2}, 15.0f * (i + j));
    for (int i = 0; i < 12; ++i) {
        GameObject* go = world.CreateObject("Pillar");
        go->transform()->SetPosition({-22.0f + 4.0f * i, 1, i % 2 ? 24.0f : -24.0f});
        go->AddComponent<SphereCollider>()->radius = 0.8f;
    }
}

NavMeshSurface* ArenaSurface(World& world, float voxelSize) {
    LayArena(world);
    auto* s = world.CreateObject("Surface")->AddComponent<NavMeshSurface>();
    s->bakeOnStart = false;
    s->size = {62, 10, 62};
    s->voxelSize = voxelSize;
    return s;
}

void BM_BakeArena60FromColliders(benchmark::State& state) {
    World world;
    NavMeshSurface* s = ArenaSurface(world, static_cast<float>(state.range(0)) / 100.0f);
    for (auto _ : state) {
        s->BuildNavMesh();
        benchmark::DoNotOptimize(s->navMesh().get());
    }
    state.counters["polygons"] = s->navMesh() ? s->navMesh()->polygonCount() : 0;
}
BENCHMARK(BM_BakeArena60FromColliders)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_BakeArena60FromTriangles(benchmark::State& state) {
    World world;
    NavMeshSurface* s = ArenaSurface(world, static_cast<float>(state.range(0)) / 100.0f);
    NavGeometry g;
    s->CollectGeometry(g);
    for (auto _ : state) benchmark::DoNotOptimize(s->BuildNavMesh(g));
    state.counters["triangles"] = g.triangleCount();
}
BENCHMARK(BM_BakeArena60FromTriangles)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

struct CrowdScene {
    World world;
    std::vector<NavMeshAgent*> agents;
    Lcg rng;
    explicit CrowdScene(int count) {
        Time::fixedDeltaTime = 0.02f;
        NavMeshSurface* s = ArenaSurface(world, 0.2f);
        s->BuildNavMesh();
        for (int i = 0; i < count; ++i) {
            GameObject* go = world.CreateObject("Agent");
            go->transform()->SetPosition({-18.0f + 4.0f * (i % 10), 0, -26.0f + 2.0f * (i / 10)});
            auto* a = go->AddComponent<NavMeshAgent>();
            a->SetDestination({rng.Range(-26, 26), 0, rng.Range(-26, 26)});
            agents.push_back(a);
        }
        // Let every agent find its place and first path.
        for (int i = 0; i < 50; ++i) world.Step(0.02f);
    }
    void Retarget() {
        for (NavMeshAgent* a : agents)
            if (!a->hasPath() && !a->pathPending()) a->SetDestination({rng.Range(-26, 26), 0, rng.Range(-26, 26)});
    }
};

void BM_CrowdUpdate50Agents(benchmark::State& state) {
    CrowdScene scene(50);
    NavSystem& nav = NavSystem::Of(scene.world);
    for (auto _ : state) {
        nav.PhysicsStep(0.02f);
        state.PauseTiming();
        scene.Retarget();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CrowdUpdate50Agents)->Unit(benchmark::kMicrosecond);

// A chase: every agent told every frame to go to the same (slowly moving) point.
void BM_SetDestinationEveryFrame50Agents(benchmark::State& state) {
    CrowdScene scene(50);
    Vec3 target{0, 0, 20};
    for (auto _ : state) {
        target.x += 0.001f;
        for (NavMeshAgent* a : scene.agents) a->SetDestination(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetDestinationEveryFrame50Agents)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
