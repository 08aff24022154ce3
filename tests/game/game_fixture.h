// Small scenes built in code for the game's tests: a world stepped by hand at a fixed
// frame time, the game's managers, the runner and its saws.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include "engine/core/world.h"
#include "engine/fx/register.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/render/world_text.h"
#include "engine/services/analytics.h"
#include "engine/services/log.h"
#include "engine/services/number_format.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "engine/services/vibration.h"
#include "engine/slicing/register.h"
#include "engine/slicing/slice_blade.h"
#include "engine/spline/register.h"
#include "engine/spline/spline.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/register.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/example_sower.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/player/saw_spike_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/money_manager.h"
#include "game/register.h"
#include "game/ui/menu_manager.h"
#include "tests/support/game_scene.h"

namespace game::test {

// A fresh world with in-memory settings and analytics, no input, a portrait screen and a
// seeded generator.
class GameTest : public ::testing::Test {
protected:
    // The settings, analytics, input, screen, generator, locale and fixed step are reached through
    // static calls, not through the world, so one test's values would carry over into the next in
    // the same process. Each is therefore set again here. The world member already exists when
    // this body runs, which is why it can be made current first.
    GameTest() {
        world.MakeCurrent();
        RegisterAllTypes();
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        bz::Analytics::Clear();
        bz::Vibration::Reset();
        bz::Input::BeginFrame();
        bz::Screen::SetSize(1080, 1920);
        bz::Random::InitState(7);
        // Money texts are compared as exact strings such as "$1.2k", so the number format must not
        // depend on the machine's locale.
        bz::NumberLocale::SetCurrent(bz::NumberLocale::EnUs());
        bz::Time::fixedDeltaTime = 0.02f;
    }

    bz::GameObject* Obj(std::string name, bz::GameObject* parent = nullptr) {
        // A null parent puts the object at the root of the scene. The world keeps the object and
        // the caller only borrows the pointer.
        return world.CreateObject(std::move(name), parent ? parent->transform() : nullptr);
    }
    void Step(int frames = 1, float dt = kDt) { StepFrames(world, frames, dt); }
    // One frame with the primary pointer at x (pixels), held or not.
    void PointerFrame(float x, bool down, float dt = kDt) {
        // The order matters: the input frame opens, the pointer is set within it, and only then
        // does the world step and read it. The height stays at 500 pixels, so successive calls
        // describe a purely sideways drag.
        bz::Input::BeginFrame();
        bz::Input::SetPointer({x, 500.0f}, down);
        world.Step(dt);
    }
    // Adding 0.5 before the cut to int rounds to the nearest whole frame. With dt 0.25, 1.1
    // seconds gives 4.4 + 0.5 = 4.9 and so 4 frames, which is 1.0 second of game time; a test near
    // a time limit should leave half a frame of room.
    void StepSeconds(float seconds, float dt = kDt) { Step(static_cast<int>(seconds / dt + 0.5f), dt); }

    // Being in the base class, the world is destroyed after all members of LevelTest, the shared
    // tooth template included.
    bz::World world;
};

// A level in code: the managers with their panels, the runner with two saws, a camera.
class LevelTest : public GameTest, protected ManagerParts {
protected:
    // Creates and wires the whole level inside one batch; new objects and their references belong
    // before EndBatch. It builds no floor, so with gravity on the runner falls unless the test
    // adds ground. After world.ClearScene it can run again in the same test: the pointers below
    // are overwritten and the new rig starts with empty saw lists.
    void BuildLevel(bool withGravity = false) {
        world.BeginBatch();
        // The cast selects the ManagerParts base, so one assignment fills the inherited manager
        // pointers, such as menu, gameManager and effects, which the lines below rely on.
        static_cast<ManagerParts&>(*this) = MakeManagers(world);
        bz::GameObject* canvas = Obj("Canvas");
        menuPanel = Obj("MenuPanel", canvas);
        gamePlayPanel = Obj("GamePlayPanel", canvas);
        gameOverPanel = Obj("GameOverPanel", canvas);
        gameFinishedPanel = Obj("GameFinishedPanel", canvas);
        slide = Obj("SlideTutorial", gamePlayPanel);
        infinite = Obj("InfiniteTutorial", gamePlayPanel);
        enemiesUI = Obj("EnemiesUI", gamePlayPanel);
        bz::GameObject* left = Obj("EnemiesLeft", enemiesUI);
        enemiesText = left->AddComponent<bz::Text>();
        slider = Obj("KillSlider", enemiesUI)->AddComponent<bz::Slider>();
        coins = Obj("Coins", gamePlayPanel)->AddComponent<bz::Text>();
        joystick = Obj("Joystick", canvas)->AddComponent<bz::FloatingJoystick>();
        // The joystick and the enemy display start inactive, so finding either active later means
        // that something turned it on.
        joystick->gameObject()->SetActive(false);
        enemiesUI->SetActive(false);
        menu->menuPanel = menuPanel;
        menu->gamePlayPanel = gamePlayPanel;
        menu->gameOverPanel = gameOverPanel;
        menu->gameFinishedPanel = gameFinishedPanel;
        menu->slideTutorial = slide;
        menu->infiniteTutorial = infinite;
        menu->enemiesUIHolder = enemiesUI;
        menu->enemiesLeft = left;
        menu->enemyKillSlider = slider;
        menu->coinsTMP = coins;
        menu->floatingJoystick = joystick;

        player = Obj("Player");
        player->SetLayer(6);
        body = player->AddComponent<bz::Rigidbody>();
        body->useGravity = withGravity;
        player->AddComponent<bz::CapsuleCollider>();
        bz::GameObject* model = Obj("Model", player);
        animator = model->AddComponent<bz::Animator>();
        auto controller = std::make_shared<bz::AnimatorController>();
        controller->AddParameter("running").AddParameter("dead").AddState("Idle", nullptr);
        animator->controller = controller;
        runner = player->AddComponent<PlayerMovementController>();
        runner->moveBoundaries = {-3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        runner->forwardMovementSpeed = 6.0f;
        runner->sidewaysMovementSpeed = 10.0f;
        hp = Obj("HpCanvas", player);
        hp->SetActive(false);
        healthBar = Obj("Bar", hp)->AddComponent<bz::Image>();
        runner->hpCanvas = hp;
        runner->healthBar = healthBar;
        rig = player->AddComponent<PlayerManager>();
        tooth = ToothTemplate();
        // The rig's lists are matched by index: entry i of chainsaws, dynamicSawControllers and
        // slicingBladeRots belongs to the same saw. Saw 0 sits at x = -1 and saw 1 at x = 1, and
        // both are made from the one tooth template.
        for (int i = 0; i < 2; ++i) {
            saws[i] = MakeSaw(world, player->transform(), tooth);
            saws[i].saw->transform()->SetLocalPosition({i == 0 ? -1.0f : 1.0f, 1.0f, 0.5f});
            rig->chainsaws.push_back(saws[i].saw);
            rig->dynamicSawControllers.push_back(saws[i].controller);
        }
        // One rotation per saw in the order of chainsaws, mirrored about z. RotateChainsaws leaves
        // a saw without an entry as it is.
        rig->slicingBladeRots = {{0.0f, 0.0f, 90.0f}, {0.0f, 0.0f, -90.0f}};
        menu->playerController = runner;

        camera = Obj("Camera");
        camera->SetTag("MainCamera");
        cam = camera->AddComponent<bz::Camera>();
        cameraController = camera->AddComponent<CameraController>();
        cameraController->target = player->transform();
        cameraController->cameraOffset = {0.0f, 8.0f, -10.0f};
        cameraController->moveBoundaries = {-2.0f, 2.0f, 0.0f, 50.0f, -100.0f, 1000.0f};
        world.EndBatch();
    }

    // What the player sees and hears happen, for the feedback tests: an effects manager in
    // place of the level's, with an empty template for each kind given, and the copies of a
    // kind shown now; a GameAudio with a short clip named after each sound given, and the
    // names of the clips sounding now, oldest first.
    EffectsManager* ReplaceEffects(std::initializer_list<EffectType> kinds) {
        world.Destroy(static_cast<bz::Component*>(effects));  // the other managers stay
        // This frame lets the destruction take effect before the new manager is added; a second
        // EffectsManager beside a living one would be removed. It also moves the game on by one
        // frame, which a test that counts time must include.
        Step();
        world.BeginBatch();
        auto* fx = Obj("Effects")->AddComponent<EffectsManager>();
        // No copies are asked for in advance, so a pool grows only as effects are shown.
        fx->effectPerType = 0;
        for (EffectType kind : kinds) {
            auto t = std::make_shared<bz::Template>();
            t->root();
            fx->effectModels.push_back({kind, t});
        }
        world.EndBatch();
        // The old pointer is stale from the Destroy above until this line; Shown reads its pools
        // through this member.
        effects = fx;
        return fx;
    }
    // Copies stay in their pool when switched off, so only the active ones count as shown. The
    // pointers are borrowed from the pool and should be read before the scene changes.
    std::vector<bz::GameObject*> Shown(EffectType kind) const {
        std::vector<bz::GameObject*> out;
        for (const auto& e : effects->Pool(kind))
            if (e.obj && e.obj->activeSelf()) out.push_back(e.obj.get());
        return out;
    }
    // Builds the GameAudio with one sound per pair. Each clip's name is what Sounding later
    // reports, so distinct names are needed to tell the sounds apart.
    GameAudio* AddSounds(std::initializer_list<std::pair<SoundType, const char*>> named) {
        bz::RegisterAudioTypes();
        world.BeginBatch();
        auto* sounds = Obj("Audio")->AddComponent<GameAudio>();
        for (const auto& [type, name] : named) {
            auto clip = std::make_shared<bz::AudioClip>();
            clip->name = name;
            clip->sampleRate = 1000;
            // 300 samples at 1000 a second: a test has to call Sounding before it has stepped that
            // much time past the start of the sound.
            clip->samples.assign(300, 1000);  // 0.3 s
            sounds->sounds.push_back({type, clip, 1.0f, 0.0f});
        }
        world.EndBatch();
        return sounds;
    }
    // Lists one name per playing voice, so a clip started twice appears twice. The names are
    // copied and stay valid after further steps.
    std::vector<std::string> Sounding() {
        std::vector<std::string> out;
        for (const auto& v : bz::AudioSystem::Of(world).oneShots()) out.push_back(v.clip->name);
        return out;
    }

    // Borrowed pointers into the world, null until BuildLevel has run and not to be used once the
    // scene is cleared.
    bz::GameObject *menuPanel = nullptr, *gamePlayPanel = nullptr, *gameOverPanel = nullptr,
                   *gameFinishedPanel = nullptr;
    bz::GameObject *slide = nullptr, *infinite = nullptr, *enemiesUI = nullptr, *hp = nullptr;
    // Sits on the same object that the menu holds as enemiesLeft.
    bz::Text* enemiesText = nullptr;
    bz::Text* coins = nullptr;
    bz::Slider* slider = nullptr;
    bz::FloatingJoystick* joystick = nullptr;
    bz::GameObject* player = nullptr;
    bz::Rigidbody* body = nullptr;
    bz::Animator* animator = nullptr;
    PlayerMovementController* runner = nullptr;
    bz::Image* healthBar = nullptr;
    PlayerManager* rig = nullptr;
    std::shared_ptr<bz::Template> tooth;
    // In the same order as rig->chainsaws, so saws[i] and the rig's entry i are one saw.
    SawParts saws[2];
    bz::GameObject* camera = nullptr;
    bz::Camera* cam = nullptr;
    CameraController* cameraController = nullptr;
};

}  // namespace game::test
