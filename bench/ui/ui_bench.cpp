// The UI's share of a frame: laying out and building the draw lists of the demo UI (about
// 90 quads), alone and in a scene with many non-UI components; and text layout itself.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/ui/register.h"
#include "tests/support/demos/ui_demo.h"
#include "engine/ui/ui_system.h"

namespace bz {
namespace {

class Filler : public Component {};

void BM_LayoutDemoUi(benchmark::State& state) {
    RegisterUiTypes();
    World world;
    world.MakeCurrent();
    for (int i = 0; i < state.range(0); ++i) world.CreateObject("Prop")->AddComponent<Filler>();
    BuildUiDemo(world);
    UiSystem& ui = UiSystem::Of(world);
    for (auto _ : state) {
        ui.Layout(540, 960);
        benchmark::DoNotOptimize(ui.screenDrawList().size());
    }
    state.counters["quads"] = static_cast<double>(ui.screenDrawList().size());
}
BENCHMARK(BM_LayoutDemoUi)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LayoutText(benchmark::State& state) {
    const Font* font = FontLibrary::Default();
    for (auto _ : state) {
        TextLayout t = LayoutText(*font, "Collect 1,250 coins to unlock the blue saw…", 48.0f,
                                  TextAlignment::MiddleCenter, {0, 0, 900, 100});
        benchmark::DoNotOptimize(t.glyphs.data());
    }
}
BENCHMARK(BM_LayoutText)->Unit(benchmark::kMicrosecond);

void BM_LoadFont(benchmark::State& state) {
    for (auto _ : state) {
        auto font = Font::Load(FontLibrary::fontDirectory() + "/DejaVuSans.ttf");
        benchmark::DoNotOptimize(font.value_or(nullptr).get());
    }
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
