// The arena's costs on the real templates (assets/templates/road/finish.json and the enemy
// kinds): one fight frame with 30 enemies chasing a runner that circles while both saws
// animate their length (their teeth are laid afresh every frame), and the frame that lays
// the finish, with its navigation mesh prepared at scene load or baked cold. Reports time
// per frame, time per agent and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/modules.h"
#include "bench/support/heap_counter.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/io/scene_file_loader.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/services/analytics.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/finish_controller.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/money_manager.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "game/ui/menu_manager.h"
#include "tests/support/game_scene.h"

namespace {

using namespace game;
using test::kDt;

std::shared_ptr<bz::Template> Load(const char* name) {
    static bool listed = false;
    if (!listed) {
        bz::app::RegisterModuleTypes();
        (void)bz::LoadSceneList(BUZZLINE_ASSETS_DIR);  // makes the process-wide loader
        listed = true;
    }
    std::shared_ptr<bz::Template> t;
    if (bz::SceneFileLoader* files = bz::SceneFiles()) files->LoadTemplate(name, &t);
    if (!t) std::abort();  // the benchmark needs the real templates
    return t;
}

struct ArenaScene {
    bz::World world;
    std::shared_ptr<bz::Template> tooth = test::ToothTemplate();
    GameManager* gameManager = nullptr;
    EnemyManager* enemies = nullptr;
    PlayerMovementController* runner = nullptr;
    DynamicTiledSawController* saws[2] = {};
    bz::GameObject* player = nullptr;
    std::shared_ptr<bz::Template> finish = Load("road/finish");

    // prebake: the scene prepares the finish's mesh at load, as the level scene does.
    explicit ArenaScene(int enemiesCount, bool prebake = true) {
        bz::app::RegisterModuleTypes();
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        bz::Random::InitState(3);
        bz::Time::fixedDeltaTime = kDt;  // one physics step a frame
        world.MakeCurrent();
        // The project's layer matrix (enemies never meet enemies): every world takes its own,
        // and only the program's first world is made after the assets are read.
        if (std::string problem = bz::Physics::LoadLayerMatrix(BUZZLINE_ASSETS_DIR "/physics.json"); !problem.empty())
            std::abort();
        const test::SawLayout layout{.chainLength = 1.84f, .toothSpacing = 0.25f, .mesh = bz::Mesh::Box()};
        world.BeginBatch();
        const test::ManagerParts managers = test::MakeManagers(world);
        gameManager = managers.gameManager;
        MenuManager* menu = managers.menu;
        enemies = managers.enemyManager;
        enemies->enemies = {Load("enemies/eye"), Load("enemies/brute"), Load("enemies/imp")};
        enemies->enemiesCount = enemiesCount;
        enemies->maxEyeEnemiesCount = enemiesCount;
        enemies->delayedDeactivationTime = 0.0f;
        enemies->spawnRadius = 9.0f;
        enemies->enemyColors = {bz::ColorRGBA(1.0f, 0.3f, 0.4f)};
        enemies->innerSlicedMats = {std::make_shared<bz::Material>(bz::ColorRGBA(0.9f, 0.1f, 0.2f))};
        enemies->EnemiesHolder = world.CreateObject("Enemies");
        managers.managers->AddComponent<RayFireBombManager>();
        const test::RunnerParts parts = test::MakeRunner(world, tooth, layout);
        player = parts.player;
        runner = parts.runner;
        menu->playerController = runner;
        saws[0] = parts.saws[0];
        saws[1] = parts.saws[1];
        world.EndBatch();
        if (prebake && finish) bz::NavMeshSurface::Prebake(world, *finish);
        Step(2);
    }

    void Step(int n) { test::StepFrames(world, n); }

    // Lays the finish at z and asks for the arena's enemies, as the road does.
    bz::GameObject* LayFinish(float z) {
        bz::GameObject* f = world.Instantiate(*finish, {0.0f, 0.0f, z}, bz::Quat::Identity());
        enemies->SpawnEnemiesInRadius({0.0f, 0.0f, z + 13.0f});
        return f;
    }
};

// The runner walks a circle of 5 units about the arena's centre, kinematic, so the chase
// never ends and every agent's destination moves every frame.
void CircleRunner(ArenaScene& s, float t, const bz::Vec3& centre) {
    const float a = t * 0.8f;
    s.player->transform()->SetPosition(centre + bz::Vec3{5.0f * std::cos(a), 0.0f, 5.0f * std::sin(a)});
}

// Fight frames with 30 chasers; animateSaws keeps both saws growing and shrinking (their
// teeth laid afresh every frame), otherwise they stay steady, to tell the agents' share
// from the teeth's.
void FightFrames(benchmark::State& state, bool animateSaws, int chasers = 30, bool untouchable = false) {
    ArenaScene s(chasers);
    // A crowd of hundreds would end the fight at once: their touches do not reach the runner.
    if (untouchable) bz::Physics::IgnoreLayerCollision(Layers::enemy, Layers::player);
    s.player->GetComponent<bz::Rigidbody>()->isKinematic = true;
    const bz::Vec3 centre{0.0f, 0.0f, 113.0f};
    s.LayFinish(100.0f);
    s.gameManager->StartGame();
    float t = 0.0f;
    // Spawned (one a frame), placed on the mesh and chasing.
    for (int i = 0; i < chasers + 90; ++i) {
        CircleRunner(s, t += kDt, centre);
        s.Step(1);
    }
    int chasing = 0, alive = 0;
    for (const EnemyModel& m : s.enemies->spawned()) {
        chasing += m.enemyController && m.enemyController->playerDetected();
        alive += m.enemyController && m.enemyController->alive;
    }
    state.counters["spawned"] = static_cast<double>(s.enemies->spawned().size());
    state.counters["alive"] = alive;
    bool grow = true;
    long long allocs = 0;
    for (auto _ : state) {
        if (animateSaws && !s.saws[0]->isScaling()) {
            for (DynamicTiledSawController* saw : s.saws) saw->UpdateSawLength(grow ? 6.0f : 2.0f, SignType::Substract);
            grow = !grow;
        }
        CircleRunner(s, t += kDt, centre);
        const long long before = bz::bench::HeapAllocations();
        s.Step(1);
        allocs += bz::bench::HeapAllocations() - before;
    }
    state.counters["chasing"] = chasing;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["us_per_agent"] = benchmark::Counter(static_cast<double>(state.iterations()) * chasers,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FightFrame30Chasers(benchmark::State& state) {
    FightFrames(state, true);
}
BENCHMARK(BM_FightFrame30Chasers)->Unit(benchmark::kMillisecond);

void BM_FightFrame30ChasersSteadySaws(benchmark::State& state) {
    FightFrames(state, false);
}
BENCHMARK(BM_FightFrame30ChasersSteadySaws)->Unit(benchmark::kMillisecond);

// Crowds of 30 to 400 chasers with steady saws, to set beside bench_nav's chase of the same
// size by DetourCrowd alone (BM_ChaseRawDetourCrowd): here with the enemies' bodies, their
// triggers and the physics.
void BM_FightFrameChasers(benchmark::State& state) {
    FightFrames(state, false, static_cast<int>(state.range(0)), true);
    bz::Physics::IgnoreLayerCollision(Layers::enemy, Layers::player, false);
}
BENCHMARK(BM_FightFrameChasers)->ArgName("chasers")->Arg(30)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The frame that lays the finish (its copy, the first enemy) plus the next one (the
// finish's first frame, where its surface takes its mesh): prepared at load, or baked.
void LayFinishFrames(benchmark::State& state, bool prebake) {
    for (auto _ : state) {
        ArenaScene s(16, prebake);
        const auto start = std::chrono::steady_clock::now();
        bz::GameObject* f = s.LayFinish(200.0f);
        s.Step(1);
        const auto laid = std::chrono::steady_clock::now();
        s.Step(1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["lay_frame_ms"] = std::chrono::duration<double, std::milli>(laid - start).count();
        state.counters["first_frame_ms"] = std::chrono::duration<double, std::milli>(end - laid).count();
        auto* surface = f->GetComponent<bz::NavMeshSurface>();
        state.counters["bake_ms"] = surface ? surface->lastBakeMilliseconds() : -1.0;
        state.counters["shared"] = surface && surface->lastBakeShared() ? 1 : 0;
    }
}
void BM_LayFinishPrebaked(benchmark::State& state) {
    LayFinishFrames(state, true);
}
void BM_LayFinishBakedCold(benchmark::State& state) {
    LayFinishFrames(state, false);
}
BENCHMARK(BM_LayFinishPrebaked)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LayFinishBakedCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The prebake itself, paid once at scene load.
void BM_PrebakeFinishAtLoad(benchmark::State& state) {
    auto finish = Load("road/finish");
    for (auto _ : state) {
        bz::World world;
        bz::NavMeshSurface::Prebake(world, *finish);
    }
}
BENCHMARK(BM_PrebakeFinishAtLoad)->Unit(benchmark::kMillisecond);

// What a kill's coin save costs the frame: writing the settings file at once (two syncs
// to the disk) against keeping the total for the level's next save.
void CoinSave(benchmark::State& state, bool deferred) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "buzzline-bench-coins";
    std::filesystem::create_directories(dir);
    bz::Settings::Open(dir);
    int coins = 0;
    for (auto _ : state) {
        coins += 10;
        if (deferred)
            bz::Settings::SetIntDeferred("key_coins", coins);
        else
            bz::Settings::SetInt("key_coins", coins);
    }
    bz::Settings::Flush();
    bz::Settings::OpenInMemory();
    std::filesystem::remove_all(dir);
}
void BM_KillCoinSaveAtOnce(benchmark::State& state) {
    CoinSave(state, false);
}
void BM_KillCoinSaveDeferred(benchmark::State& state) {
    CoinSave(state, true);
}
BENCHMARK(BM_KillCoinSaveAtOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KillCoinSaveDeferred)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
