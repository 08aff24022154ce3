// Pieces of the game's scenes built in code, shared by the game's tests and benchmarks:
// type registration (the program's module list), the step of the game loop, the managers, the
// tooth template, a saw blade laid out like the player's and a runner with two of them.
// No test framework here, so benchmarks can use it too.
#pragma once

#include <memory>

#include "app/modules.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/slicing/slice_blade.h"
#include "engine/spline/spline.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/example_sower.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/player/saw_spike_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/money_manager.h"
#include "game/ui/menu_manager.h"

namespace game::test {

inline constexpr float kDt = 1.0f / 60.0f;

// Every module's types, as the program registers them (app/modules.h).
inline void RegisterAllTypes() {
    bz::app::RegisterModuleTypes();
}

// Frames of the game loop: each begins the input's frame, then steps the world by dt.
inline void StepFrames(bz::World& w, int frames, float dt = kDt) {
    for (int i = 0; i < frames; ++i) {
        bz::Input::BeginFrame();
        w.Step(dt);
    }
}

// The level's managers on one "Managers" object, as the level scene has them (panels and
// references are the caller's to wire).
struct ManagerParts {
    bz::GameObject* managers = nullptr;
    GameManager* gameManager = nullptr;
    MenuManager* menu = nullptr;
    EnemyManager* enemyManager = nullptr;
    MoneyManager* money = nullptr;
    EffectsManager* effects = nullptr;
};

inline ManagerParts MakeManagers(bz::World& w) {
    ManagerParts m;
    m.managers = w.CreateObject("Managers");
    m.gameManager = m.managers->AddComponent<GameManager>();
    m.menu = m.managers->AddComponent<MenuManager>();
    m.enemyManager = m.managers->AddComponent<EnemyManager>();
    m.money = m.managers->AddComponent<MoneyManager>();
    m.effects = m.managers->AddComponent<EffectsManager>();
    return m;
}

// The pieces of one saw blade, as the player's template lays them out: base (renderer of
// two materials, slicing blade), cutting collider as the second child, tip, chain spline
// with its sower, particle holder.
struct SawParts {
    bz::GameObject* saw = nullptr;
    DynamicTiledSawController* controller = nullptr;
    bz::Transform* base = nullptr;
    bz::Transform* bar = nullptr;  // the drawn bar under the base
    bz::Transform* tip = nullptr;
    bz::Spline* spline = nullptr;
    ExampleSower* sower = nullptr;
    bz::BoxCollider* cutter = nullptr;
    bz::SliceBlade* blade = nullptr;
};

inline std::shared_ptr<bz::Template> ToothTemplate() {
    auto t = std::make_shared<bz::Template>();
    t->name = "Tooth";
    t->root()->AddComponent<SawSpikeController>();
    return t;
}

// How a saw is laid out: how far the chain hangs below the base, how far apart its teeth
// are, and the mesh the base and the tip draw (none by default: headless tests need none).
struct SawLayout {
    float chainLength = 1.0f;
    float toothSpacing = 0.5f;
    std::shared_ptr<bz::Mesh> mesh;
};

inline SawParts MakeSaw(bz::World& w, bz::Transform* parent, const std::shared_ptr<bz::Template>& tooth,
                        const SawLayout& layout = {}) {
    SawParts s;
    s.saw = w.CreateObject("Chainsaw", parent);
    bz::GameObject* base = w.CreateObject("Base", s.saw->transform());
    bz::GameObject* bar = w.CreateObject("Bar", base->transform());
    bz::GameObject* cutter = w.CreateObject("Cutter", s.saw->transform());
    bz::GameObject* tip = w.CreateObject("Tip", s.saw->transform());
    bz::GameObject* chain = w.CreateObject("Chain", s.saw->transform());
    bz::GameObject* holder = w.CreateObject("Particles", s.saw->transform());
    for (bz::GameObject* piece : {bar, tip}) {
        auto* r = piece->AddComponent<bz::MeshRenderer>();
        r->mesh = layout.mesh;
        r->sharedMaterials = {std::make_shared<bz::Material>(bz::ColorRGBA(0.2f, 0.2f, 0.2f)),
                              std::make_shared<bz::Material>(bz::ColorRGBA(0.9f, 0.9f, 0.9f))};
    }
    s.blade = base->AddComponent<bz::SliceBlade>();
    s.cutter = cutter->AddComponent<bz::BoxCollider>();
    s.cutter->isTrigger = true;
    s.spline = chain->AddComponent<bz::Spline>();
    s.spline->SetNodes({{bz::Vec3{0.0f, 0.0f, 0.0f}, bz::Vec3{0.0f, -0.5f, 0.0f}},
                        {bz::Vec3{0.0f, -layout.chainLength, 0.0f}, bz::Vec3{0.0f, -layout.chainLength - 0.5f, 0.0f}}});
    s.sower = chain->AddComponent<ExampleSower>();
    s.sower->prefab = tooth;
    s.sower->spacing = layout.toothSpacing;
    s.controller = s.saw->AddComponent<DynamicTiledSawController>();
    s.controller->sawBaseTr = base->transform();
    s.controller->sawTipTr = tip->transform();
    s.controller->sawBarTr = bar->transform();
    s.controller->sawSpline = s.spline;
    s.controller->sawNodeOffsets = {{0.0f, -0.5f}};
    s.controller->particleHolderTr = holder->transform();
    s.controller->defaultBladeColor = bz::ColorRGBA(0.2f, 0.2f, 0.2f);
    s.controller->defaultStrokeColor = bz::ColorRGBA(0.9f, 0.9f, 0.9f);
    s.controller->positiveScaleColor = bz::ColorRGBA(0.0f, 0.4f, 1.0f);
    s.controller->negativeScaleColor = bz::ColorRGBA(1.0f, 0.1f, 0.1f);
    s.base = base->transform();
    s.bar = bar->transform();
    s.tip = tip->transform();
    return s;
}

// A runner as the benchmarks build it: a body without gravity on the player's layer, its
// model, the movement controller and the rig with two saws laid out as the player's.
struct RunnerParts {
    bz::GameObject* player = nullptr;
    PlayerMovementController* runner = nullptr;
    PlayerManager* rig = nullptr;
    DynamicTiledSawController* saws[2] = {};
};

inline RunnerParts MakeRunner(bz::World& w, const std::shared_ptr<bz::Template>& tooth, const SawLayout& layout) {
    RunnerParts r;
    r.player = w.CreateObject("Player");
    r.player->SetLayer(6);
    r.player->AddComponent<bz::Rigidbody>()->useGravity = false;
    r.player->AddComponent<bz::CapsuleCollider>();
    w.CreateObject("Model", r.player->transform());
    r.runner = r.player->AddComponent<PlayerMovementController>();
    r.rig = r.player->AddComponent<PlayerManager>();
    for (int i = 0; i < 2; ++i) {
        SawParts saw = MakeSaw(w, r.player->transform(), tooth, layout);
        saw.saw->transform()->SetLocalPosition({i == 0 ? -1.0f : 1.0f, 1.0f, 0.5f});
        saw.base->SetLocalScale({1.0f, 2.0f, 1.0f});
        r.rig->chainsaws.push_back(saw.saw);
        r.rig->dynamicSawControllers.push_back(saw.controller);
        r.saws[i] = saw.controller;
    }
    return r;
}

}  // namespace game::test
