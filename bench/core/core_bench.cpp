// Cost of the engine core: one frame of a scene of per-frame components, template copies,
// and resolving handles (every Ref deref and trigger callback goes through Object::Resolve).
// Frames report their heap allocations.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/heap_counter.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace {

// One addition a frame is the whole of its work, which leaves the engine's own cost per component
// to dominate the frame benchmark.
class Spinner : public bz::Component {
public:
    float angle = 0.0f;
    static void Reflect(bz::TypeBuilder<Spinner>& t) { t.Field("angle", &Spinner::angle); }

protected:
    void Update() override { angle += bz::Time::deltaTime; }
};

// Gives the average per iteration, so it belongs after the timing loop, when the iteration count
// is complete.
void ReportAllocations(benchmark::State& state, long long allocs) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

void BM_FrameOf1000Objects(benchmark::State& state) {
    bz::RegisterType<Spinner>("Spinner");
    bz::World world;
    for (int i = 0; i < 1000; ++i) world.CreateObject("o")->AddComponent<Spinner>();
    // One step runs before the timing starts, so the work of the objects' first frame is not
    // counted.
    world.Step(1.0f / 60);
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = bz::bench::HeapAllocations();
        world.Step(1.0f / 60);
        allocs += bz::bench::HeapAllocations() - before;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    ReportAllocations(state, allocs);
}
BENCHMARK(BM_FrameOf1000Objects);

void BM_InstantiateAndDestroy20ObjectTemplate(benchmark::State& state) {
    bz::RegisterType<Spinner>("Spinner");
    bz::Template t;
    bz::GameObject* parent = t.root();
    // With the root this makes 20 objects. The parts at i = 0, 4, 8, 12 and 16 each become the
    // parent of those that follow, so the copy has a chain five levels deep under the root, not a
    // flat list.
    for (int i = 0; i < 19; ++i) {
        bz::GameObject* go = t.CreateObject("part", parent->transform());
        go->AddComponent<Spinner>();
        if (i % 4 == 0) parent = go;
    }
    bz::World world;
    for (auto _ : state) {
        bz::GameObject* copy = world.Instantiate(t, bz::Vec3{1, 2, 3}, bz::Quat::Identity());
        world.Destroy(copy);
        world.Step(0.0f);
    }
}
BENCHMARK(BM_InstantiateAndDestroy20ObjectTemplate);

// Handles to 1000 components, a quarter of them destroyed: the mix a trigger pass or a
// manager walking its Refs sees.
struct RefScene {
    bz::World world;
    std::vector<bz::Ref<Spinner>> refs;
    RefScene() {
        for (int i = 0; i < 1000; ++i) refs.emplace_back(world.CreateObject("o")->AddComponent<Spinner>());
        // Indices 0, 4, 8 and so on up to 996 go, which is 250 objects spread evenly. Their Refs
        // stay in the array, so the loops keep meeting handles whose target was destroyed.
        for (size_t i = 0; i < refs.size(); i += 4) world.Destroy(refs[i]->gameObject());
        world.Step(0.0f);
    }
};

void BM_ResolveRefs(benchmark::State& state) {
    RefScene scene;
    for (auto _ : state) {
        int live = 0;
        // This measures the bare lookup by id, without reading the component. DoNotOptimize keeps
        // the compiler from dropping the count and the loop with it.
        for (const auto& r : scene.refs) live += bz::Object::Resolve(r.id()) != nullptr;
        benchmark::DoNotOptimize(live);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.refs.size()));
}
BENCHMARK(BM_ResolveRefs);

// Unlike the bare lookup above, this goes through the typed get() and reads a field of each live
// component, so the cost of reaching its memory is included.
void BM_DerefRefs(benchmark::State& state) {
    RefScene scene;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& r : scene.refs)
            if (Spinner* s = r.get()) sum += s->angle;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.refs.size()));
}
BENCHMARK(BM_DerefRefs);

}  // namespace

BENCHMARK_MAIN();
