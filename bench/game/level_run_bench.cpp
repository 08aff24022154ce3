// The real level from assets/, headless, as the program runs it: the time from an empty
// world to the end of the first frame (scene load included), then a steady run at 1/60 s
// after the play control: median frame time, heap allocations per frame (mean, and how many
// frames allocate nothing: the frames that lay road or cut things allocate their objects),
// and the UI's share of the frame (the UI system's steps, timed on their own each frame).
// Settings and analytics stay in memory; the road is seeded. Run it pinned to one core: taskset -c N bench_level_run
// With --designer-tools, the inspector (closed) and hot reload are installed as a window
// run has them, so the two runs show what they cost when the designer is not looking.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/modules.h"
#include "bench/support/heap_counter.h"
#include "bench/support/median.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/inspect/hot_reload.h"
#include "engine/inspect/inspector.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "engine/ui/ui_system.h"
#include "game/ui/menu_manager.h"

namespace {

using WallClock = std::chrono::steady_clock;

double Ms(WallClock::time_point a, WallClock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
    using namespace bz;
    const bool designerTools = argc > 1 && std::string(argv[1]) == "--designer-tools";
    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kWarmFrames = 120;
    constexpr int kFrames = 600;

    Settings::OpenInMemory();
    Analytics::OpenInMemory();
    // Seeded as the program's --seed 11 is, so that every run lays the same road.
    bz::Clock::UseSequence(11);
    Random::SeedStreams(11);
    Random::InitState(11);

    WallClock::time_point start = WallClock::now();
    app::RegisterModuleTypes();
    World world;
    world.MakeCurrent();
    Screen::SetSize(540, 960);
    InputSystem::Of(world);
    app::InstallModuleSystems(world);
    Result<std::vector<SceneEntry>> scenes = LoadSceneList(BUZZLINE_ASSETS_DIR);
    std::string error = scenes.message();
    if (scenes) world.SetScenes(std::move(*scenes));
    if (error.empty()) error = world.LoadSceneNow(0);
    if (!error.empty()) {
        std::fprintf(stderr, "level_run: %s\n", error.c_str());
        return 1;
    }
    if (designerTools) {
        inspect::InspectorSystem::Of(world, BUZZLINE_ASSETS_DIR);
        world.AddSystem<inspect::HotReloadSystem>(world, *SceneFiles());
    }
    WallClock::time_point loaded = WallClock::now();
    world.Step(kDt);
    WallClock::time_point firstFrame = WallClock::now();

    game::MenuManager* menu = world.FindObjectOfType<game::MenuManager>();
    if (!menu) {
        std::fprintf(stderr, "level_run: the scene has no MenuManager\n");
        return 1;
    }
    menu->PlayGame();
    for (int i = 0; i < kWarmFrames; ++i) world.Step(kDt);

    UiSystem& ui = UiSystem::Of(world);
    std::vector<double> frame(kFrames), uiMs(kFrames);
    long long allocations = 0;
    int quietFrames = 0;
    for (int f = 0; f < kFrames; ++f) {
        long long before = bench::HeapAllocations();
        WallClock::time_point t0 = WallClock::now();
        world.Step(kDt);
        WallClock::time_point t1 = WallClock::now();
        const long long made = bench::HeapAllocations() - before;
        allocations += made;
        quietFrames += made == 0;
        frame[f] = Ms(t0, t1);
        ui.PollInput();
        ui.Render();
        uiMs[f] = Ms(t1, WallClock::now());
    }
    double median = bz::bench::Median(frame);
    std::printf(
        "level_run%s: first frame %.2f ms after start (scene load %.2f ms, the frame %.2f ms); steady: median %.4f "
        "ms/frame, %.2f heap allocations/frame (%d of %d frames allocate nothing), UI %.4f ms/frame = %.1f %% of "
        "the frame\n",
        designerTools ? " (designer tools, closed)" : "", Ms(start, firstFrame), Ms(start, loaded), Ms(loaded, firstFrame), median,
        static_cast<double>(allocations) / kFrames, quietFrames, kFrames, bz::bench::Median(uiMs),
        100.0 * bz::bench::Median(uiMs) / median);
    return 0;
}
