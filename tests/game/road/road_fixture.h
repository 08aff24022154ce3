// The road's managers on top of the level fixture: gate placement, obstacle placement and
// the generator, with templates built in code. The clock is fixed, so the reseeding of gate
// sections is the same in every run.
#pragma once

#include <memory>
#include <string>

#include "engine/physics/collider.h"
#include "engine/render/world_text.h"
#include "engine/services/clock.h"
#include "game/core/layers.h"
#include "game/ui/pop_text.h"
#include "engine/ui/ui_rect.h"
#include "engine/slicing/breakable.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "game/road/environment_rf_controller.h"
#include "game/road/obstacle_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_controller.h"
#include "game/road/portal_manager.h"
#include "game/road/runner_level_gen.h"
#include "game/road/section_controller.h"
#include "game/road/trampoline_controller.h"
#include "tests/game/game_fixture.h"

namespace game::test {

inline constexpr int64_t kFixedTicks = 638'700'000'000'000'000;

class RoadTest : public LevelTest {
protected:
    RoadTest() { bz::Clock::SetFixed(kFixedTicks); }
    ~RoadTest() override { bz::Clock::UseSystemClock(); }

    void BuildRoad() {
        BuildLevel();
        portals = managers->AddComponent<PortalManager>();
        obstacles = managers->AddComponent<ObstacleManager>();
        portalHolder = Obj("Portals");
        obstacleHolder = Obj("Obstacles");
        portals->PortalEntitiesHolder = portalHolder;
        obstacles->ObstaclesHolder = obstacleHolder;
    }

    // A template whose root carries the given components (built by add).
    template <class F>
    std::shared_ptr<bz::Template> MakeTemplate(std::string name, F add, int layer = 0) {
        auto t = std::make_shared<bz::Template>();
        t->name = name;
        t->root()->SetName(std::move(name));
        t->root()->SetLayer(layer);
        add(*t);
        return t;
    }
    std::shared_ptr<bz::Template> Plain(std::string name, int layer = 0) {
        return MakeTemplate(std::move(name), [](bz::Template&) {}, layer);
    }

    // A gate laid out as the game's templates are: root -> Frame -> Gate (controller, trigger,
    // texts), two renderers whose first has two materials.
    std::shared_ptr<bz::Template> GateTemplate(bool blue) {
        return MakeTemplate(blue ? "BlueGate" : "RedGate", [&](bz::Template& t) {
            bz::GameObject* frame = t.CreateObject("Frame", t.root()->transform());
            bz::GameObject* gate = t.CreateObject("Gate", frame->transform());
            gate->SetLayer(blue ? Layers::bluePortal : Layers::redPortal);
            gate->AddComponent<bz::BoxCollider>()->isTrigger = true;
            auto* c = gate->AddComponent<PortalController>();
            c->bluePortal = blue;
            c->sizePortalColor = {0.1f, 0.2f, 0.9f, 0.7f};
            c->speedPortalColor = {0.1f, 0.9f, 0.3f, 0.7f};
            auto* posts = t.CreateObject("Posts", gate->transform())->AddComponent<bz::MeshRenderer>();
            posts->sharedMaterials = {frameMat, glowMat};
            auto* panel = t.CreateObject("Panel", gate->transform())->AddComponent<bz::MeshRenderer>();
            panel->sharedMaterials = {panelMat};
            c->portalRenderers = {posts, panel};
            c->multiplyText = t.CreateObject("Value", gate->transform())->AddComponent<bz::WorldText>();
            c->multiplierTypeText = t.CreateObject("Kind", gate->transform())->AddComponent<bz::WorldText>();
        });
    }

    // A collider on the given layer, to hand to trigger callbacks.
    bz::Collider* ColliderOn(int layer, const std::string& name = "Other") {
        bz::GameObject* o = Obj(name);
        o->SetLayer(layer);
        return o->AddComponent<bz::BoxCollider>();
    }

    std::shared_ptr<bz::Material> frameMat = std::make_shared<bz::Material>(bz::ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f});
    std::shared_ptr<bz::Material> glowMat = std::make_shared<bz::Material>(bz::ColorRGBA{0.6f, 0.6f, 0.6f, 1.0f});
    std::shared_ptr<bz::Material> panelMat = std::make_shared<bz::Material>(bz::ColorRGBA{0.7f, 0.7f, 0.7f, 0.5f});

    // The HUD's pop number, as the scene has it: hidden until a gate or an obstacle pops it.
    PopText* AddPop() {
        bz::GameObject* go = Obj("Pop", gamePlayPanel);
        go->AddComponent<bz::UiRect>();
        bz::Text* text = go->AddComponent<bz::Text>();
        text->fontSize = 90.0f;
        text->shadowColor = {0.1f, 0.1f, 0.3f, 0.9f};
        PopText* pop = go->AddComponent<PopText>();
        go->SetActive(false);
        menu->popText = pop;
        return pop;
    }
    PortalManager* portals = nullptr;
    ObstacleManager* obstacles = nullptr;
    bz::GameObject* portalHolder = nullptr;
    bz::GameObject* obstacleHolder = nullptr;
};

}  // namespace game::test
