// How fast the built-in player gets through levels.
//  BM_BotPlaysASeededLevel: one whole seeded level (the real scene from assets/, headless at
//    1/60 s, from the menu to the win or the loss), in this process; "speedup" is game time
//    over wall time, the aim being 300 or more.
//  BM_BalanceOfLevels: the program's --balance N, child processes and all, in wall time; the
//    aim is 100 levels in under 10 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/level_tools.h"
#include "app/modules.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/settings.h"
#include "engine/ui/ui_system.h"
#include "game/autoplay.h"
#include "game/level_watch.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr double kLevelLimit = 600.0;  // game seconds

void BM_BotPlaysASeededLevel(benchmark::State& state) {
    bz::app::RegisterModuleTypes();
    std::string error;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    int won = 0, levels = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        bz::Input::Reset();
        bz::Clock::UseSequence(seed++);
        bz::World world;
        world.MakeCurrent();
        bz::InputSystem::Of(world);
        bz::app::InstallModuleSystems(world);
        bz::app::WatchLevel(world);
        world.SetScenes(bz::LoadSceneList(BUZZLINE_ASSETS_DIR, error));
        if (!error.empty() || !world.LoadSceneNow(0).empty()) {
            state.SkipWithError("the level does not load");
            return;
        }
        game::EnableAutoplay(world);
        const double start = bz::Time::time;
        const auto wallStart = std::chrono::steady_clock::now();
        while (!bz::app::LevelEnded(world) && bz::Time::time - start < kLevelLimit) world.Step(kDt);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        gameSeconds += bz::Time::time - start;
        won += world.FindSystem<game::LevelWatch>() && world.FindSystem<game::LevelWatch>()->result() == "won";
        ++levels;
        world.Quit();
    }
    bz::Clock::UseSystemClock();
    state.counters["gameSeconds"] = gameSeconds / levels;
    state.counters["speedup"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["won"] = static_cast<double>(won) / levels;
}
BENCHMARK(BM_BotPlaysASeededLevel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BalanceOfLevels(benchmark::State& state) {
    const std::string command = std::string(BUZZLINE_BIN) + " --balance " + std::to_string(state.range(0)) +
                                " --seed 1000 > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the balance report failed");
}
BENCHMARK(BM_BalanceOfLevels)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
