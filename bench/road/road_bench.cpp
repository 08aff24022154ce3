// The road of the real level (assets/scenes/main.json):
// - LayPlane: one frame in which a plane is laid with its gates or obstacle and a
//   sliceable (template copies, physics bodies added), against a frame that lays nothing;
// - WholeLevel: a seeded level played headless by a runner who never steers (saws long
//   enough to survive), reporting the slowest frame and the mean frame of its first and last
//   seconds, so that a cost growing with the level shows;
// - SteadyFrameAfterPlanes: the median frame that lays nothing once N planes are laid
//   behind the runner (an endless road), so that the frame stays flat as the road grows;
// - DrawCalls (needs GL: run under xvfb-run): draw calls of one frame with the whole road
//   laid, seen from the start and from the middle.
// Wall-clock readings here measure the program; nothing in the game reads them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/heap_counter.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/display.h"
#include "engine/platform/window_platform.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/road/obstacle_manager.h"
#include "game/road/runner_level_gen.h"
#include "tests/e2e/level/level_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// A started level on an endless road, sliceables offered on every section, the runner
// carried forward by hand.
struct RoadLevel {
    std::unique_ptr<level::Level> level;
    game::RunnerLevelGen* road = nullptr;
    bz::Rigidbody* body = nullptr;

    explicit RoadLevel(uint32_t seed, bool endless = true) {
        level = std::make_unique<level::Level>(540, 960, seed);
        if (!level->Load().empty()) return;
        level->Step();
        road = level->world.FindObjectOfType<game::RunnerLevelGen>();
        if (endless) road->MaximumGroundSpawns = 0;
        level->world.FindObjectOfType<game::ObstacleManager>()->slicablesSpawnChance = 0.0f;
        level->playerManager()->scaleLevel = 400.0f;
        level->gameManager()->StartGame();
        body = level->player()->GetComponent<bz::Rigidbody>();
        body->isKinematic = true;
        level->Step(30);
    }
    // Moves the runner on by one plane: the next frame lays exactly one.
    void Advance(float dz) {
        bz::Transform* p = level->player()->transform();
        p->SetPosition(p->position() + bz::Vec3{0.0f, 0.0f, dz});
    }
};

void BM_LayPlane(benchmark::State& state) {
    const bool lays = state.range(0) != 0;
    auto scene = std::make_unique<RoadLevel>(1);
    if (!scene->road) {
        state.SkipWithError("the level did not load");
        return;
    }
    const float spacing = scene->road->SpawnDistance;
    int64_t allocations = 0, frames = 0;
    int sinceReload = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++sinceReload > 150) {  // keep the world the size of a real level
            scene.reset();  // one level at a time: the managers are scene singletons
            scene = std::make_unique<RoadLevel>(1);
            sinceReload = 0;
        }
        const size_t planes = scene->road->GroundPlanes.size();
        scene->Advance(lays ? spacing : 0.0f);
        const int64_t before = bz::bench::HeapAllocations();
        state.ResumeTiming();
        scene->level->Step();
        state.PauseTiming();
        allocations += bz::bench::HeapAllocations() - before;
        ++frames;
        if (lays && scene->road->GroundPlanes.size() != planes + 1) state.SkipWithError("no plane was laid");
        state.ResumeTiming();
    }
    state.counters["allocsPerFrame"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_LayPlane)->ArgName("lays")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameAfterPlanes(benchmark::State& state) {
    const size_t wanted = static_cast<size_t>(state.range(0));
    RoadLevel scene(1);
    if (!scene.road) {
        state.SkipWithError("the level did not load");
        return;
    }
    const float spacing = scene.road->SpawnDistance;
    // One plane a frame until N are laid, then a few calm frames for the last one's effects.
    while (scene.road->GroundPlanes.size() < wanted) {
        scene.Advance(spacing);
        scene.level->Step();
    }
    scene.level->Step(120);
    for (auto _ : state) scene.level->Step();
    state.counters["planes"] = static_cast<double>(scene.road->GroundPlanes.size());
    state.counters["objects"] = static_cast<double>(scene.level->world.AllObjects().size());
}
BENCHMARK(BM_SteadyFrameAfterPlanes)->ArgName("planes")->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_WholeLevel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RoadLevel scene(static_cast<uint32_t>(state.range(0)), false);
        scene.body->isKinematic = false;
        state.ResumeTiming();
        std::vector<double> ms;
        const auto start = Clock::now();
        while (scene.level->state() == game::GameState::Started && ms.size() < 60 * 60) {
            const auto t0 = Clock::now();
            scene.level->Step();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (scene.level->world.FindObjectOfType<game::PlayerMovementController>()->fighting) break;  // at the finish
        }
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        auto mean = [&](size_t from, size_t to) {
            double s = 0.0;
            for (size_t i = from; i < to; ++i) s += ms[i];
            return to > from ? s / static_cast<double>(to - from) : 0.0;
        };
        const size_t n = ms.size();
        state.counters["frames"] = static_cast<double>(n);
        state.counters["slowestFrameMs"] = n ? *std::max_element(ms.begin(), ms.end()) : 0.0;
        state.counters["firstSecondMs"] = mean(0, std::min<size_t>(60, n));
        state.counters["lastSecondMs"] = mean(n > 60 ? n - 60 : 0, n);
        // The road grows behind the runner: the fifth second against the last one.
        state.counters["fifthSecondMs"] = mean(std::min<size_t>(240, n), std::min<size_t>(300, n));
        state.counters["meanFrameMs"] = n ? total / static_cast<double>(n) : 0.0;
        state.counters["runnerZ"] = scene.level->playerPosition().z;
    }
}
BENCHMARK(BM_WholeLevel)->ArgName("seed")->Arg(1)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DrawCalls(benchmark::State& state) {
    if (!bz::HasDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    bz::WindowOptions hidden;
    hidden.visible = false;
    hidden.vsync = false;
    bz::Result<std::unique_ptr<bz::GlWindow>> window = bz::GlWindow::Create(hidden);
    std::string error = window.message();
    if (!window) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    RoadLevel scene(1, false);
    bz::RenderSystem& render = bz::RenderSystem::Of(scene.level->world);
    if (error = render.Init().message(); !error.empty()) {
        state.SkipWithError(("no renderer: " + error).c_str());
        return;
    }
    render.width = 540;
    render.height = 960;
    // The whole road laid: every plane, its gates, obstacles and scenery, and the finish.
    scene.Advance(2000.0f);
    scene.level->Step(40);
    bz::Transform* p = scene.level->player()->transform();
    p->SetPosition({0.0f, 0.0f, static_cast<float>(state.range(0))});
    scene.level->Step(150);  // the follow camera catches up with the runner
    bz::UiSystem::Of(scene.level->world).Layout(540, 960);
    for (auto _ : state) {
        render.Render();
        render.renderer().Finish();
    }
    state.counters["drawCalls"] = render.renderer().stats().drawCalls;
    state.counters["meshBatches"] = render.renderer().stats().meshBatches;
    state.counters["planes"] = static_cast<double>(scene.road->GroundPlanes.size());
    render.renderer().Release();
}
BENCHMARK(BM_DrawCalls)->ArgName("z")->Arg(5)->Arg(170)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
