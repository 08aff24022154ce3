// One frame of the run: the runner moving forward with two saws whose chains run, either
// steady or while both saws animate their length (the teeth are laid afresh every frame).
// Reports time per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/heap_counter.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/services/analytics.h"
#include "engine/services/settings.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "tests/support/game_scene.h"

namespace {

using namespace game;
using test::kDt;

struct RunScene {
    bz::World world;
    std::shared_ptr<bz::Template> tooth = test::ToothTemplate();
    GameManager* gameManager = nullptr;
    DynamicTiledSawController* saws[2] = {};

    RunScene() {
        test::RegisterAllTypes();
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        world.MakeCurrent();
        const test::SawLayout layout{.chainLength = 1.84f, .toothSpacing = 0.25f, .mesh = bz::Mesh::Box()};

        world.BeginBatch();
        const test::ManagerParts managers = test::MakeManagers(world);
        gameManager = managers.gameManager;
        MenuManager* menu = managers.menu;

        const test::RunnerParts parts = test::MakeRunner(world, tooth, layout);
        parts.runner->moveBoundaries = {-3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        parts.runner->forwardMovementSpeed = 8.0f;
        menu->playerController = parts.runner;
        saws[0] = parts.saws[0];
        saws[1] = parts.saws[1];
        world.EndBatch();
        Step(2);
        gameManager->StartGame();
        Step(2);
    }
    void Step(int n) { test::StepFrames(world, n); }
    // One frame, returning the heap allocations it made.
    long long CountedFrame() {
        const long long before = bz::bench::HeapAllocations();
        Step(1);
        return bz::bench::HeapAllocations() - before;
    }
};

void ReportAllocations(benchmark::State& state, long long allocs) {
    // The casts keep the fraction: 3 allocations over 2 iterations report 1.5, not 1.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

void BM_SteadyRunFrame(benchmark::State& state) {
    RunScene scene;
    // Ten more frames pass untimed, which keeps start-up work out of the steady figures.
    scene.Step(10);
    long long allocs = 0;
    for (auto _ : state) allocs += scene.CountedFrame();
    ReportAllocations(state, allocs);
}
BENCHMARK(BM_SteadyRunFrame)->Unit(benchmark::kMicrosecond);

void BM_SawLengthAnimationFrame(benchmark::State& state) {
    RunScene scene;
    bool grow = true;
    long long allocs = 0;
    for (auto _ : state) {
        // Keep both saws animating between 2 and 6 units long.
        if (!scene.saws[0]->isScaling()) {
            // Only the first saw is asked, because both get the same target in the same frame. The
            // targets run 6, 2, 6 and so on.
            for (DynamicTiledSawController* saw : scene.saws)
                saw->UpdateSawLength(grow ? 6.0f : 2.0f, SignType::Substract);
            grow = !grow;
        }
        allocs += scene.CountedFrame();
    }
    ReportAllocations(state, allocs);
}
BENCHMARK(BM_SawLengthAnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
