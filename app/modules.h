// The one list of modules: every engine module and the game register their types here (each
// by name: a module whose register.h moves fails the build instead of dropping its types),
// with the asset kinds and the systems every world runs. The program, the tests and the
// benchmarks link it as the library buzzline_modules, so they all install the same set. The
// scene list comes from the scene files (one empty scene built in code when the assets folder
// has no scene list).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/world.h"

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

// The program's scenes: the folder's scene list, or the empty scene when there is none (the
// error is a scene file problem: the program exits 3). assetsGiven: the folder came from
// --assets, so it must hold a scene list.
Result<std::vector<SceneEntry>> BuildSceneList(const std::filesystem::path& assetsDir, bool assetsGiven);

// Every problem of every scene and template file; none when all are valid.
std::vector<std::string> ValidateAssets(const std::filesystem::path& assetsDir);
// The level table's problems against the loaded scene list's level (after BuildSceneList).
std::vector<std::string> CheckLevelTable();


}  // namespace bz::app
