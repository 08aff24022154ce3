/*
 * Ties the engine's watching and inspecting tools to a running world and to the command line. Hot
 * reload and the inspector are systems held by the world, while ValidateAndWatch needs no world
 * and blocks in its own loop until told to stop. A changed level table is checked first and
 * replaces the one in play only when no problem was found.
 */
#include "app/designer_tools.h"

#include <algorithm>
#include <iostream>

#include "app/modules.h"
#include "engine/inspect/file_watcher.h"
#include "engine/inspect/hot_reload.h"
#include "engine/inspect/inspector.h"
#include "engine/io/scene_file_loader.h"
#include "game/progression/level_table.h"

namespace bz::app {

void StartHotReload(World& world) {
    SceneFileLoader* loader = SceneFiles();
    if (!loader) return;
    auto* system = world.AddSystem<inspect::HotReloadSystem>(world, *loader);
    // The level table is the game's: checked against the level's scene, then played from
    // the same level again.
    system->reload().AddHandler(game::LevelTable::kFile, [&world, loader] {
        std::vector<std::string> problems = game::ValidateLevelTable(*loader);
        // Either list of problems ends the handler before SetTable, so a broken file leaves the
        // current table and level as they are.
        if (!problems.empty()) return problems;
        game::LevelTable table = game::LevelTable::Load(loader->assetsDir(), problems);
        if (!problems.empty()) return problems;
        game::LevelTableSystem::Of(world).SetTable(std::move(table));
        // StartHotReload may be called before the first scene is loaded; a negative index leaves
        // nothing to restart.
        if (world.activeSceneIndex() >= 0) world.LoadScene(world.activeSceneIndex());
        return problems;
    });
}

void InstallInspector(World& world, const std::filesystem::path& assetsDir, bool open) {
    inspect::InspectorSystem::Of(world, assetsDir).inspector().SetOpen(open);
}

std::function<void()> InspectorOverlay(World& world) {
    auto* system = world.FindSystem<inspect::InspectorSystem>();
    // Whether it is open is read here, once, not when the picture is drawn. The returned function
    // keeps a bare pointer to the system, so the world must outlive it.
    if (!system || !system->inspector().isOpen()) return {};
    return [system] {
        // The screenshot's context goes after this picture: so do the inspector's GL objects.
        system->inspector().Draw(true);
        system->inspector().ReleaseGl();
    };
}

int ValidateAndWatch(const std::filesystem::path& assetsDir, const std::function<bool()>& stop) {
    inspect::FileWatcher watcher(assetsDir);
    if (!watcher.ok()) {
        std::cerr << "buzzline: " << watcher.error() << "\n";
        return 1;
    }
    auto check = [&] {
        std::vector<std::string> problems = ValidateAssets(assetsDir);
        for (const std::string& p : problems) std::cout << p << "\n";
        if (problems.empty()) std::cout << "all scenes and templates in " << assetsDir.string() << " are valid\n";
        else std::cout << problems.size() << " problem(s)\n";
        std::cout << std::flush;
        return problems.empty() ? 0 : 3;
    };
    std::cout << "watching " << assetsDir.string() << " (Ctrl-C stops)\n";
    int code = check();
    while (!stop()) {
        // Short waits, so a stop request is heard soon.
        std::vector<std::string> changed = watcher.Wait(200);
        if (changed.empty()) continue;
        // An editor's save is often several writes in a row: take them as one change.
        for (std::vector<std::string> more = watcher.Wait(100); !more.empty(); more = watcher.Wait(100))
            changed.insert(changed.end(), more.begin(), more.end());
        // unique drops only equal neighbours, hence the sort: b, a, b becomes a, b, b and then a,
        // b.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        std::cout << "changed:";
        for (const std::string& f : changed) std::cout << " " << f;
        std::cout << "\n";
        // Replaces the earlier code: a run that began with 3 returns 0 if its last check found no
        // problems.
        code = check();
    }
    return code;
}

}  // namespace bz::app
