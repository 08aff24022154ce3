// How fast the built-in player gets through levels.
//  BM_BotPlaysASeededLevel: one whole seeded level (the real scene from assets/, headless at
//    1/60 s, from the menu to the win or the loss), in this process; "speedup" is game time
//    over wall time, the aim being 300 or more; with the mean and peak number of awake
//    dynamic bodies after a frame.
//  BM_BalanceOfLevels: the program's --balance N, child processes and all, in wall time; the
//    aim is 100 levels in under 10 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/physics/physics_system.h"
#include "tests/support/bot_level.h"

namespace {

constexpr double kLevelLimit = 600.0;  // game seconds

void BM_BotPlaysASeededLevel(benchmark::State& state) {
    double gameSeconds = 0.0, wallSeconds = 0.0;
    int won = 0, levels = 0;
    long long frames = 0, awake = 0;
    int peakAwake = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<bz::testing::BotLevel>(seed++);
        if (!level->loadError.empty()) {
            state.SkipWithError("the level does not load");
            return;
        }
        state.ResumeTiming();
        const double start = bz::Time::time;
        const auto wallStart = std::chrono::steady_clock::now();
        bz::PhysicsSystem& physics = bz::PhysicsSystem::Of(level->world);
        level->StepUntil(
            [&] {
                const int n = physics.awakeBodyCount();
                awake += n;
                peakAwake = std::max(peakAwake, n);
                ++frames;
                return bz::app::LevelEnded(level->world);
            },
            kLevelLimit);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        gameSeconds += bz::Time::time - start;
        won += level->watch().result() == "won";
        ++levels;
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["gameSeconds"] = gameSeconds / levels;
    state.counters["speedup"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["won"] = static_cast<double>(won) / levels;
    // Dynamic bodies awake after a frame: the pieces of cut things cost by their number.
    state.counters["awakeBodies"] = frames ? static_cast<double>(awake) / static_cast<double>(frames) : 0.0;
    state.counters["peakAwakeBodies"] = peakAwake;
}
BENCHMARK(BM_BotPlaysASeededLevel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BalanceOfLevels(benchmark::State& state) {
    const std::string command =
        std::string(BUZZLINE_BIN) + " --balance " + std::to_string(state.range(0)) + " --seed 1000 > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the balance report failed");
}
BENCHMARK(BM_BalanceOfLevels)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
