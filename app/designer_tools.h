// The program's designer tools: hot reload of the assets folder while the game runs, the
// checks of --validate --watch, and the inspector (engine/inspect).
#pragma once

#include <filesystem>
#include <functional>

#include "engine/core/world.h"

namespace bz::app {

// Watches the assets folder of the scene files' loader and applies valid changes as the
// game runs: templates, scenes, materials, sounds and the level table.
void StartHotReload(World& world);

// The inspector over the game (F1 shows and hides it), open from the start when asked.
void InstallInspector(World& world, const std::filesystem::path& assetsDir, bool open);
// What a screenshot draws over the game: the inspector when it is open; empty otherwise.
std::function<void()> InspectorOverlay(World& world);

// --validate --watch: prints every problem now and again after every change of a file
// under assetsDir, until stop() says so. The exit code of the last check (0 or 3).
int ValidateAndWatch(const std::filesystem::path& assetsDir, const std::function<bool()>& stop);

}  // namespace bz::app
