// Cost of the engine core: one frame of a scene of per-frame components, and template copies.
#include <benchmark/benchmark.h>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace {

class Spinner : public bz::Component {
public:
    float angle = 0.0f;
    static void Reflect(bz::TypeBuilder<Spinner>& t) { t.Field("angle", &Spinner::angle); }

protected:
    void Update() override { angle += bz::Time::deltaTime; }
};

void BM_FrameOf1000Objects(benchmark::State& state) {
    bz::RegisterType<Spinner>("Spinner");
    bz::World world;
    for (int i = 0; i < 1000; ++i) world.CreateObject("o")->AddComponent<Spinner>();
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Objects);

void BM_InstantiateAndDestroy20ObjectTemplate(benchmark::State& state) {
    bz::RegisterType<Spinner>("Spinner");
    bz::Template t;
    bz::GameObject* parent = t.root();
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

}  // namespace

BENCHMARK_MAIN();
