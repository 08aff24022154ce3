// One scene of the scene list (assets/scenes/index.json) loaded through the scene files into
// a world stepped by hand at 1/60 s, with a finger the test can put down on a UI control.
// Shared by the headless demo tests and the pictures of the demos.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/modules.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/settings.h"
#include "engine/ui/ui_system.h"
#include "tests/support/scene_harness.h"

namespace demos {

// The scene list from assets/, read once per call; empty with the error set when it is bad.
inline std::vector<bz::SceneEntry> SceneList(std::string& error) {
    bz::app::RegisterModuleTypes();
    bz::Result<std::vector<bz::SceneEntry>> scenes = bz::LoadSceneList(BUZZLINE_ASSETS_DIR);
    error = scenes.message();
    return scenes.value_or({});
}

// Indices of the kits' demo scenes: the entries whose name starts with "Demo".
inline std::vector<int> DemoIndices(const std::vector<bz::SceneEntry>& scenes) {
    std::vector<int> out;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name.starts_with("Demo")) out.push_back(static_cast<int>(i));
    return out;
}

// A phone-sized world with input and UI, settings kept in memory.
class Session : public bz::testing::SceneHarness {
public:
    explicit Session(int width = 540, int height = 960) {
        bz::Settings::OpenInMemory();
        Begin(width, height, 5, {270.0f, 480.0f});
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
};

}  // namespace demos
