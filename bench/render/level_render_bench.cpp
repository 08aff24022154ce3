// The real level drawn as a player sees it: the seeded level from assets/ is played by the
// built-in player to a moment of the run and a moment of the arena fight, then that frame
// (scene, UI and the copy to the window) is drawn again and again in each rendering mode.
// Prints per mode the median milliseconds, frames per second, the fastest frame and the
// processor milliseconds. Run under Xvfb, pinned like a small device:
//   LP_NUM_THREADS=2 taskset -c 2,3 xvfb-run -a bench_level_render [frames [mode [run_s fight_s]]]
// (mode -1: every mode; run_s and fight_s: the two moments, in seconds of play).
// On a shared machine every clock here wanders by a third; to compare two builds, count
// instructions instead, the same to 0.003 % from run to run with the rasteriser on one thread:
//   LP_NUM_THREADS=0 xvfb-run -a valgrind --tool=cachegrind --cache-sim=no bench_level_render 4 MODE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/median.h"
#include "engine/platform/window_platform.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "tests/support/bot_level.h"

namespace {

using WallClock = std::chrono::steady_clock;

struct Mode {
    const char* name;
    bool shadows;
    bool fxaa;
    bool lowEnd;
    int msaa = 0;  // samples, instead of FXAA
};

constexpr Mode kModes[] = {
    {"full (shadows, FXAA)", true, true, false},
    {"no FXAA", true, false, false},
    {"no shadows", false, true, false},
    {"neither", false, false, false},
    {"low-end", false, false, true},
    {"MSAA 4x (no FXAA)", true, false, false, 4},
};

// The processor time of every thread of the process, the software rasteriser's too.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

struct FrameCost {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    double fastestMs = 0.0;  // the least disturbed frame: the steadiest figure on a busy machine
};

FrameCost MedianCost(bz::Renderer& renderer, bz::World& world, const bz::UiSystem& ui, int frames) {
    std::vector<double> wall, cpu;
    for (int i = -3; i < frames; ++i) {  // the first frames upload meshes and textures
        const auto start = WallClock::now();
        const double cpuStart = ProcessCpuMs();
        renderer.RenderFrame(world, bz::Screen::width(), bz::Screen::height(), &ui.screenDrawList(), &ui.worldCanvases());
        renderer.Present(bz::Screen::width(), bz::Screen::height());
        renderer.Finish();
        if (i < 0) continue;
        wall.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
        cpu.push_back(ProcessCpuMs() - cpuStart);
    }
    return {bz::bench::Median(wall), bz::bench::Median(cpu), *std::min_element(wall.begin(), wall.end())};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bz;
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // A second argument draws one mode only (its number in the list above, from 0).
    const int onlyMode = argc > 2 ? std::atoi(argv[2]) : -1;
    WindowOptions hidden;
    hidden.visible = false;
    hidden.vsync = false;
    Result<std::unique_ptr<GlWindow>> window = GlWindow::Create(hidden);
    std::string error = window.message();
    Renderer renderer;
    if (window) error = renderer.Init().message();
    if (!window || !error.empty()) {
        std::fprintf(stderr, "level_render: no GL context: %s\n", error.c_str());
        return 1;
    }
    testing::BotLevel level(3);
    if (!level.loadError.empty()) {
        std::fprintf(stderr, "level_render: %s\n", level.loadError.c_str());
        return 1;
    }
    RenderSystem::PrepareTexts(level.world);
    const UiSystem& ui = UiSystem::Of(level.world);
    // Seed 3 is on the road at 12 s and cutting the arena's enemies at 40 s.
    const double runAt = argc > 3 ? std::atof(argv[3]) : 12.0;
    const double fightAt = argc > 4 ? std::atof(argv[4]) : 40.0;
    for (double at : {runAt, fightAt}) {
        level.StepUntil([&] { return Time::time >= at; }, at + 1.0);
        for (int m = 0; m < static_cast<int>(std::size(kModes)); ++m) {
            if (onlyMode >= 0 && m != onlyMode) continue;
            const Mode& mode = kModes[m];
            renderer.fxaa = mode.fxaa;
            renderer.lowEnd = mode.lowEnd;
            renderer.msaaSamples = mode.msaa;
            for (DirectionalLight* light : level.world.FindObjectsOfType<DirectionalLight>()) light->shadows = mode.shadows;
            const FrameCost cost = MedianCost(renderer, level.world, ui, frames);
            const RenderStats& st = renderer.stats();
            std::printf("level_render: %s at %.0f s, %d x %d, %-22s %6.2f ms/frame = %5.1f frames/s (fastest %6.2f ms), "
                        "%6.2f ms of processor time (%d draws, %d triangles, %d shadow casters)\n",
                        at == runAt ? "run  " : "fight", at, Screen::width(), Screen::height(), mode.name, cost.wallMs,
                        1000.0 / cost.wallMs, cost.fastestMs, cost.cpuMs, st.drawCalls, st.triangles, st.shadowCasters);
        }
    }
    return 0;
}
