// A scene of many top-level objects, loaded from its text: the time per object should not
// grow with the number of objects (each object leaves the file's holder once).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/world.h"
#include "engine/io/scene_file_loader.h"

namespace {

using namespace bz;

std::string FlatSceneText(int objects) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < objects; ++i)
        text += std::string(i ? ", " : "") + R"({"name": "O)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(i) + ", 0, 0]}";
    return text + "]}";
}

void BM_LoadFlatScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string text = FlatSceneText(objects);
    auto loader = SceneFileLoader::Create("/nonexistent-assets");
    for (auto _ : state) {
        World world;
        std::string e = loader->LoadSceneText(world, text, "scenes/flat.json");
        if (!e.empty()) state.SkipWithError(e.c_str());
        state.PauseTiming();
        world.ClearScene();
        state.ResumeTiming();
    }
    state.counters["per_object"] =
        benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadFlatScene)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
