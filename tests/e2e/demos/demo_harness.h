// One scene of the scene list (assets/scenes/index.json) loaded through the scene files into
// a world stepped by hand at 1/60 s, with a finger the test can put down on a UI control.
// Shared by the headless demo tests and the pictures of the demos.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/modules.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "engine/ui/ui_system.h"

namespace demos {

inline constexpr float kDt = 1.0f / 60.0f;

// The primary pointer as the test sets it (pixels, origin bottom-left).
class Finger : public bz::InputSource {
public:
    bz::Vec2 position{270.0f, 480.0f};
    bool down = false;
    void Apply(double) override { bz::Input::SetPointer(position, down); }
};

// The scene list from assets/, read once per call.
inline std::vector<bz::SceneEntry> SceneList(std::string& error) {
    bz::app::RegisterModuleTypes();
    return bz::LoadSceneList(BUZZLINE_ASSETS_DIR, error);
}

// Indices of the kits' demo scenes: the entries whose name starts with "Demo".
inline std::vector<int> DemoIndices(const std::vector<bz::SceneEntry>& scenes) {
    std::vector<int> out;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name.starts_with("Demo")) out.push_back(static_cast<int>(i));
    return out;
}

// A phone-sized world with input and UI, settings kept in memory.
class Session {
public:
    explicit Session(int width = 540, int height = 960) {
        bz::app::RegisterModuleTypes();
        bz::Settings::OpenInMemory();
        bz::Input::Reset();
        bz::Screen::width = width;
        bz::Screen::height = height;
        bz::Random::InitState(5);
        world.MakeCurrent();
        finger = bz::InputSystem::Of(world).AddSource<Finger>();
        bz::app::InstallModuleSystems(world);
    }

    // Loads scene `index` of the list; the problem, empty on success.
    std::string Load(int index) {
        std::string error;
        std::vector<bz::SceneEntry> scenes = SceneList(error);
        if (!error.empty()) return error;
        world.SetScenes(std::move(scenes));
        return world.LoadSceneNow(index);
    }
    // Loads the scene of that name in the list.
    std::string Load(std::string_view name) {
        std::string error;
        std::vector<bz::SceneEntry> scenes = SceneList(error);
        if (!error.empty()) return error;
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i].name == name) return Load(static_cast<int>(i));
        return "no scene named \"" + std::string(name) + "\" in the scene list";
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5)); }

    // Taps a UI control at its centre: down for one frame, up the next. False when the
    // control is not on screen.
    bool Press(std::string_view control) {
        std::optional<bz::Vec2> at = bz::Input::LocateControl(control);
        if (!at) return false;
        finger->position = *at;
        finger->down = true;
        Step();
        finger->down = false;
        Step();
        return true;
    }

    bool Active(std::string_view path) const {
        bz::GameObject* go = world.Find(path);
        return go && go->activeInHierarchy();
    }

    bz::World world;
    Finger* finger = nullptr;
};

}  // namespace demos
