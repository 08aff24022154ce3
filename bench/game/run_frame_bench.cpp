// One frame of the run: the runner moving forward with two saws whose chains run, either
// steady or while both saws animate their length (the teeth are laid afresh every frame).
// Reports time per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/anim/register.h"
#include "engine/core/world.h"
#include "engine/fx/register.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/services/analytics.h"
#include "engine/services/settings.h"
#include "engine/slicing/register.h"
#include "engine/slicing/slice_blade.h"
#include "engine/spline/register.h"
#include "engine/spline/spline.h"
#include "engine/ui/register.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/example_sower.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/player/saw_spike_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/money_manager.h"
#include "game/register.h"
#include "game/ui/menu_manager.h"

namespace {

std::atomic<long long> gAllocations{0};

}  // namespace

// Counting every allocation of the process: new goes to malloc, delete to free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace game;

constexpr float kDt = 1.0f / 60.0f;

struct RunScene {
    bz::World world;
    std::shared_ptr<bz::Template> tooth = std::make_shared<bz::Template>();
    GameManager* gameManager = nullptr;
    DynamicTiledSawController* saws[2] = {};

    RunScene() {
        bz::RegisterPhysicsTypes();
        bz::RegisterAnimTypes();
        bz::RegisterSplineTypes();
        bz::RegisterRenderTypes();
        bz::RegisterUiTypes();
        bz::RegisterFxTypes();
        bz::RegisterSlicingTypes();
        RegisterGameTypes();
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        world.MakeCurrent();
        tooth->root()->AddComponent<SawSpikeController>();
        auto mesh = bz::Mesh::Box();

        world.BeginBatch();
        bz::GameObject* managers = world.CreateObject("Managers");
        gameManager = managers->AddComponent<GameManager>();
        auto* menu = managers->AddComponent<MenuManager>();
        managers->AddComponent<EnemyManager>();
        managers->AddComponent<MoneyManager>();
        managers->AddComponent<EffectsManager>();

        bz::GameObject* player = world.CreateObject("Player");
        player->SetLayer(6);
        player->AddComponent<bz::Rigidbody>()->useGravity = false;
        player->AddComponent<bz::CapsuleCollider>();
        world.CreateObject("Model", player->transform());
        auto* runner = player->AddComponent<PlayerMovementController>();
        runner->moveBoundaries = {-3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        runner->forwardMovementSpeed = 8.0f;
        menu->playerController = runner;
        auto* rig = player->AddComponent<PlayerManager>();
        for (int i = 0; i < 2; ++i) {
            bz::GameObject* saw = world.CreateObject("Chainsaw", player->transform());
            saw->transform()->SetLocalPosition({i == 0 ? -1.0f : 1.0f, 1.0f, 0.5f});
            bz::GameObject* base = world.CreateObject("Base", saw->transform());
            bz::GameObject* cutter = world.CreateObject("Cutter", saw->transform());
            bz::GameObject* tip = world.CreateObject("Tip", saw->transform());
            bz::GameObject* chain = world.CreateObject("Chain", saw->transform());
            bz::GameObject* holder = world.CreateObject("Particles", saw->transform());
            for (bz::GameObject* piece : {base, tip}) {
                auto* r = piece->AddComponent<bz::MeshRenderer>();
                r->mesh = mesh;
                r->sharedMaterials = {std::make_shared<bz::Material>(bz::ColorRGBA(0.2f, 0.2f, 0.2f)),
                                      std::make_shared<bz::Material>(bz::ColorRGBA(0.9f, 0.9f, 0.9f))};
            }
            base->AddComponent<bz::SliceBlade>();
            cutter->AddComponent<bz::BoxCollider>()->isTrigger = true;
            auto* spline = chain->AddComponent<bz::Spline>();
            spline->SetNodes({{bz::Vec3{0.0f, 0.0f, 0.0f}, bz::Vec3{0.0f, -0.5f, 0.0f}},
                              {bz::Vec3{0.0f, -1.84f, 0.0f}, bz::Vec3{0.0f, -2.34f, 0.0f}}});
            auto* sower = chain->AddComponent<ExampleSower>();
            sower->prefab = tooth;
            sower->spacing = 0.25f;
            auto* c = saw->AddComponent<DynamicTiledSawController>();
            c->sawBaseTr = base->transform();
            c->sawTipTr = tip->transform();
            c->sawSpline = spline;
            c->sawNodeOffsets = {{0.0f, -0.5f}};
            c->particleHolderTr = holder->transform();
            base->transform()->SetLocalScale({1.0f, 2.0f, 1.0f});
            rig->chainsaws.push_back(saw);
            rig->dynamicSawControllers.push_back(c);
            saws[i] = c;
        }
        world.EndBatch();
        Step(2);
        gameManager->StartGame();
        Step(2);
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            bz::Input::BeginFrame();
            world.Step(kDt);
        }
    }
};

void BM_SteadyRunFrame(benchmark::State& state) {
    RunScene scene;
    scene.Step(10);
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = gAllocations.load(std::memory_order_relaxed);
        bz::Input::BeginFrame();
        scene.world.Step(kDt);
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SteadyRunFrame)->Unit(benchmark::kMicrosecond);

void BM_SawLengthAnimationFrame(benchmark::State& state) {
    RunScene scene;
    bool grow = true;
    long long allocs = 0;
    for (auto _ : state) {
        // Keep both saws animating between 2 and 6 units long.
        if (!scene.saws[0]->isScaling()) {
            for (DynamicTiledSawController* saw : scene.saws)
                saw->UpdateSawLength(grow ? 6.0f : 2.0f, SignType::Substract);
            grow = !grow;
        }
        const long long before = gAllocations.load(std::memory_order_relaxed);
        bz::Input::BeginFrame();
        scene.world.Step(kDt);
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SawLengthAnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
