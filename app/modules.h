// What the program links in: every engine module and the game register their types here
// (each by name: a module whose register.h moves fails the build instead of dropping its
// types), and the scene list comes from the scene files (one empty scene built in code when
// the assets folder has no scene list).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace bz::app {

// Calls Register<Module>Types() of every module linked into this build; idempotent.
void RegisterModuleTypes();

// Adds the world systems that must run in every mode (after the input system, which the
// caller adds first).
void InstallModuleSystems(World& world);

// Plays the world's sound on the machine's sound device; silent (and no error) when there
// is none. Windowed runs only.
void OpenSoundDevice(World& world);
// The master switch off (--mute).
void MuteSound(World& world);

struct SceneList {
    std::vector<SceneEntry> scenes;
    std::string error;  // a scene file problem: the program exits 3
};
// assetsGiven: the folder came from --assets, so it must hold a scene list.
SceneList BuildSceneList(const std::filesystem::path& assetsDir, bool assetsGiven);

// Every problem of every scene and template file; none when all are valid.
std::vector<std::string> ValidateAssets(const std::filesystem::path& assetsDir);
// The level table's problems against the loaded scene list's level (after BuildSceneList).
std::vector<std::string> CheckLevelTable();

// Which optional features this build has (the option's message says when one is missing).
bool HasSceneFiles();
bool HasScreenshots();

// The windowed loop (engine/platform/window_platform.h), opened; null with error set when
// this build has none or no window can be opened.
// maxFps: the window's frame-rate cap, 0 for none.
std::unique_ptr<Platform> CreateWindow(World& world, RunLimits limits, int maxFps, std::string& error);

// Draws the world as it stands into a PNG of width x height pixels. Error text, or empty.
std::string TakeScreenshot(World& world, const std::filesystem::path& file, int width, int height);

}  // namespace bz::app
