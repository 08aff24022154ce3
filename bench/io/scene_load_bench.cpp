// Template copies and file loads: a template of 50 objects (with references inside it)
// copied 100 times, the template file loaded, and a scene of 100 copies loaded.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/io/scene_file_loader.h"

namespace {

using namespace bz;

class Part : public Component {
public:
    int count = 0;
    float speed = 1.0f;
    Vec3 offset;
    ColorRGBA tint;
    std::string label;
    Ref<GameObject> target;
    Ref<Part> next;
    std::vector<float> weights;
    static void Reflect(TypeBuilder<Part>& t) {
        t.Field("count", &Part::count, Range(0, 100))
            .Field("speed", &Part::speed, Range(0, 10))
            .Field("offset", &Part::offset)
            .Field("tint", &Part::tint)
            .Field("label", &Part::label)
            .Field("target", &Part::target)
            .Field("next", &Part::next)
            .Field("weights", &Part::weights);
    }
};

constexpr int kObjects = 50;
constexpr int kCopies = 100;

// A root with 7 arms of 7 objects each; every object has a Part pointing at a neighbour.
std::string TemplateText() {
    std::string arms;
    for (int a = 0; a < 7; ++a) {
        std::string chain;
        for (int i = 6; i >= 0; --i) {
            std::string path = "Arm" + std::to_string(a);
            for (int k = 1; k <= i; ++k) path += "/Seg" + std::to_string(k);
            std::string name = i == 0 ? "Arm" + std::to_string(a) : "Seg" + std::to_string(i);
            std::string part = R"({"type": "Part", "count": )" + std::to_string(i) +
                               R"(, "speed": 2.5, "offset": [1, 2, 3], "tint": "#ff8800", "label": "seg", )" +
                               R"("target": ".", "next": ")" + path + R"(:Part", "weights": [0.1, 0.2, 0.3]})";
            chain = R"({"name": ")" + name + R"(", "position": [0, 0.5, 0], "rotation": [0, 15, 0], "components": [)" +
                    part + "]" + (chain.empty() ? "" : R"(, "children": [)" + chain + "]") + "}";
        }
        arms += (a ? ", " : "") + chain;
    }
    return R"({"name": "Rig", "components": [{"type": "Part", "target": "Arm3/Seg1"}], "children": [)" + arms + "]}";
}

struct Assets {
    std::filesystem::path dir;
    Assets() {
        RegisterType<Part>("Part");
        dir = std::filesystem::temp_directory_path() / ("bz_io_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "templates");
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "templates/rig.json") << TemplateText();
        std::string objects;
        for (int i = 0; i < kCopies; ++i)
            objects += std::string(i ? ", " : "") + R"({"template": "rig", "name": "Rig)" + std::to_string(i) +
                       R"(", "position": [)" + std::to_string(i) + ", 0, 0]}";
        std::ofstream(dir / "scenes/main.json") << R"({"objects": [)" + objects + "]}";
    }
    ~Assets() { std::filesystem::remove_all(dir); }
};

Assets& TheAssets() {
    static Assets assets;
    return assets;
}

void BM_InstantiateTemplate(benchmark::State& state) {
    auto loader = SceneFileLoader::Create(TheAssets().dir);
    std::shared_ptr<Template> rig;
    if (std::string e = loader->LoadTemplate("rig", &rig); !e.empty()) {
        state.SkipWithError(e.c_str());
        return;
    }
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        state.ResumeTiming();
        for (int i = 0; i < kCopies; ++i) world.Instantiate(*rig, Vec3{static_cast<float>(i), 0, 0}, Quat::Identity());
        objects = world.objectCount();
        state.PauseTiming();
        world.ClearScene();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["per_copy"] =
        benchmark::Counter(kCopies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMillisecond);

void BM_LoadTemplateFile(benchmark::State& state) {
    for (auto _ : state) {
        auto loader = SceneFileLoader::Create(TheAssets().dir);
        std::string e = loader->LoadTemplate("rig");
        if (!e.empty()) state.SkipWithError(e.c_str());
    }
}
BENCHMARK(BM_LoadTemplateFile)->Unit(benchmark::kMicrosecond);

// Loads the scene into a fresh world each iteration and reports the time per template copy.
// With a fresh loader the file is parsed and staged every time; with one kept loader (a
// replay) the staged file is reused, so only the copy remains.
void TimeSceneLoads(benchmark::State& state, bool freshLoader) {
    auto loader = SceneFileLoader::Create(TheAssets().dir);
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        if (freshLoader) loader = SceneFileLoader::Create(TheAssets().dir);
        state.ResumeTiming();
        std::string e = loader->LoadScene(world, "scenes/main.json");
        if (!e.empty()) state.SkipWithError(e.c_str());
        state.PauseTiming();
        world.ClearScene();
        state.ResumeTiming();
    }
    state.counters["per_copy"] =
        benchmark::Counter(kCopies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Parses and stages the scene (100 template uses), then copies it into the world.
void BM_LoadSceneOf100Copies(benchmark::State& state) {
    TimeSceneLoads(state, true);
}
BENCHMARK(BM_LoadSceneOf100Copies)->Unit(benchmark::kMillisecond);

// A scene loaded again (a replay): the staged file is kept, so only the copy remains.
void BM_ReloadScene(benchmark::State& state) {
    TimeSceneLoads(state, false);
}
BENCHMARK(BM_ReloadScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
