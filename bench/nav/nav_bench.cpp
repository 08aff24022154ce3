// Navigation costs: baking a 60 x 60 arena with obstacles (from colliders, and from
// ready triangles), one crowd update of 50 walking agents, 50 repeated destinations, and
// the arena's chase by 30 to 400 agents in DetourCrowd alone and through the engine.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/heap_counter.h"

#include "engine/core/world.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/detail/detour_mesh.h"  // the anchor drives DetourCrowd on the engine's own mesh
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

namespace bz {
namespace {

// Measures mesh baking, crowd steps and destination requests on one fixed arena. ArenaSurface lays
// out the obstacles and returns a surface that is not yet baked. The bake benchmarks rebuild its
// mesh in every iteration, while CrowdScene bakes once, adds agents and steps the world 50 times
// before timing starts. Destinations come from this generator, whose constant seed gives each new
// CrowdScene the same first targets.
struct Lcg {
    uint32_t state = 12345u;
    float Next01() {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at
        // least 0 and stays below 1.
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
    // Centred at -0.1 and 0.2 thick, the floor has its top at y = 0, the height at which the
    // agents are placed.
    AddBox(world, {0, -0.1f, 0}, {60, 0.2f, 60});
    for (int side = 0; side < 4; ++side) {
        // Even sides are negative, odd ones positive. A wall 1 thick centred at 29.5 ends at 30,
        // flush with the floor's edge.
        float s = side % 2 ? 1.0f : -1.0f;
        if (side < 2)
            AddBox(world, {29.5f * s, 1, 0}, {1, 2, 60});
        else
            AddBox(world, {0, 1, 29.5f * s}, {60, 2, 1});
    }
    // Crate centres run from -20 to 20 in steps of 8, and the yaw from 0 to 150 degrees; i = 2, j
    // = 3 gives (-4, 4) at 75 degrees.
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
    // Baking is left to explicit BuildNavMesh calls, so each benchmark decides whether it falls
    // inside the timed loop.
    s->bakeOnStart = false;
    s->size = {62, 10, 62};
    s->voxelSize = voxelSize;
    return s;
}

void BM_BakeArena60FromColliders(benchmark::State& state) {
    World world;
    // Benchmark arguments are integers, so the voxel size is passed in hundredths: 20 becomes 0.2.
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
    // The triangles are gathered once before the loop, so the time leaves out reading the
    // colliders.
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
            // Rows of ten, 4 apart in x and 2 in z: agent 23 starts at (-6, 0, -22).
            go->transform()->SetPosition({-18.0f + 4.0f * (i % 10), 0, -26.0f + 2.0f * (i / 10)});
            auto* a = go->AddComponent<NavMeshAgent>();
            a->SetDestination({rng.Range(-26, 26), 0, rng.Range(-26, 26)});
            agents.push_back(a);
        }
        // Let every agent find its place and first path.
        for (int i = 0; i < 50; ++i) world.Step(0.02f);
    }
    void Retarget() {
        // An agent gets a new target only when it has no path and none is pending, so a journey
        // under way is not cut short.
        for (NavMeshAgent* a : agents)
            if (!a->hasPath() && !a->pathPending()) a->SetDestination({rng.Range(-26, 26), 0, rng.Range(-26, 26)});
    }
};

void BM_CrowdUpdate50Agents(benchmark::State& state) {
    CrowdScene scene(50);
    NavSystem& nav = NavSystem::Of(scene.world);
    for (auto _ : state) {
        // Steps navigation alone rather than the whole world. Retargeting happens with the timer
        // paused, yet keeps the agents supplied with destinations.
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
        // The point shifts a little each iteration, so no request repeats the previous one
        // exactly. Navigation is not stepped here, and the reported time covers all 50 requests.
        target.x += 0.001f;
        for (NavMeshAgent* a : scene.agents) a->SetDestination(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetDestinationEveryFrame50Agents)->Unit(benchmark::kNanosecond);


// The arena's chase on one mesh, three ways: DetourCrowd alone (the anchor), the engine's
// agents (the crowd with the engine around it), and in bench_arena the game's fight (with
// the enemies' bodies and the physics). A 30 x 36 floor with its walls, as the finish's
// arena; n agents as the enemies (radius 0.38, height 1.8, 3.4 units/s, acceleration 24)
// spread over a disc of radius 9, all chasing a point that circles 5 units about the centre
// at 0.8 rad/s, one step of 1/60 s a frame.
constexpr float kChaseDt = 1.0f / 60.0f;

NavMeshSurface* ChaseArenaSurface(World& world) {
    AddBox(world, {0, -0.1f, 0}, {30, 0.2f, 36});
    AddBox(world, {-15.5f, 1, 0}, {1, 2, 36});
    AddBox(world, {15.5f, 1, 0}, {1, 2, 36});
    AddBox(world, {0, 1, -18.5f}, {32, 2, 1});
    AddBox(world, {0, 1, 18.5f}, {32, 2, 1});
    auto* s = world.CreateObject("Surface")->AddComponent<NavMeshSurface>();
    s->bakeOnStart = false;
    s->size = {32, 6, 38};
    s->BuildNavMesh();
    return s;
}

Vec3 ChaseStart(int i, int n) {
    const float r = 9.0f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    const float a = 2.39996f * static_cast<float>(i);
    return {r * std::cos(a), 0.0f, r * std::sin(a)};
}

Vec3 ChaseTarget(float t) {
    return {5.0f * std::cos(0.8f * t), 0.0f, 5.0f * std::sin(0.8f * t)};
}

// 90 frames to get going, then the frames measured, with their allocations and the time
// per agent.
template <class Frame>
void MeasureChase(benchmark::State& state, int agents, Frame& frame) {
    for (int i = 0; i < 90; ++i) frame();
    const long long before = bench::HeapAllocations();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] = static_cast<double>(bench::HeapAllocations() - before) /
                                         static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["us_per_agent"] = benchmark::Counter(static_cast<double>(state.iterations()) * agents,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// DetourCrowd alone, set up as the engine sets up its crowd (the same avoidance and agent
// settings); the chased point is found on the mesh once a frame and every agent asked to go
// there (requestMoveTarget: this DetourCrowd has no call that slides a target).
void BM_ChaseRawDetourCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    NavMeshSurface* surface = ChaseArenaSurface(world);
    const NavMesh::Impl& m = surface->navMesh()->impl();
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(n, 1.0f, m.mesh);
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    dtCrowdAgentParams p{};
    p.radius = 0.38f;
    p.height = 1.8f;
    p.maxAcceleration = 24.0f;
    p.maxSpeed = 3.4f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    for (int i = 0; i < n; ++i) {
        const Vec3 at = ChaseStart(i, n);
        const float pos[3] = {at.x, at.y, at.z};
        crowd->addAgent(pos, &p);
    }
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    float t = 0.0f;
    auto frame = [&] {
        t += kChaseDt;
        const Vec3 target = ChaseTarget(t);
        const float centre[3] = {target.x, target.y, target.z};
        dtPolyRef ref = 0;
        float nearest[3];
        m.query->findNearestPoly(centre, extents, &m.filter, &ref, nearest);
        for (int i = 0; i < n; ++i) crowd->requestMoveTarget(i, ref, nearest);
        crowd->update(kChaseDt, nullptr);
    };
    MeasureChase(state, n, frame);
    dtFreeCrowd(crowd);
}
BENCHMARK(BM_ChaseRawDetourCrowd)->ArgName("agents")->Arg(30)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The same chase through the engine's agents: each frame every agent is told the point
// (SetDestination) and the world steps, crowd and all, without bodies or colliders.
void BM_ChaseEngineAgents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Time::fixedDeltaTime = kChaseDt;
    World world;
    ChaseArenaSurface(world);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        GameObject* go = world.CreateObject("Agent");
        go->transform()->SetPosition(ChaseStart(i, n));
        auto* a = go->AddComponent<NavMeshAgent>();
        a->radius = 0.38f;
        a->height = 1.8f;
        a->speed = 3.4f;
        a->acceleration = 24.0f;
        a->angularSpeed = 540.0f;
        a->stoppingDistance = 0.0f;
        a->autoBraking = false;
        agents.push_back(a);
    }
    float t = 0.0f;
    auto frame = [&] {
        t += kChaseDt;
        const Vec3 target = ChaseTarget(t);
        for (NavMeshAgent* a : agents) a->SetDestination(target);
        world.Step(kChaseDt);
    };
    MeasureChase(state, n, frame);
}
BENCHMARK(BM_ChaseEngineAgents)->ArgName("agents")->Arg(30)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
