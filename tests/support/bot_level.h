// The real level from assets/, in this process, played by the built-in player: settings and
// analytics in memory, the road seeded, stepped headless at 1/60 s. Shared by the bot's
// tests and its benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/level_tools.h"
#include "app/modules.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "game/levelrun/autoplay.h"
#include "game/levelrun/level_watch.h"
#include "game/progression/level_table.h"

namespace bz::testing {

class BotLevel {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    // level: the saved level number the scene starts with; skill: the built-in player's;
    // table: the level table instead of assets/levels.json (an empty one plays the scene as written).
    explicit BotLevel(uint32_t seed, int level = 1, const game::Skill& skill = game::Skill::Expert(),
                      std::optional<game::LevelTable> table = std::nullopt) {
        app::RegisterModuleTypes();
        Settings::OpenInMemory();
        Analytics::OpenInMemory();
        if (level != 1) Settings::SetInt("key_lvl", level);
        Screen::SetSize(540, 960);
        Clock::UseSequence(seed);
        Random::SeedStreams(seed);
        world.MakeCurrent();
        InputSystem::Of(world);
        app::InstallModuleSystems(world);
        if (table) game::LevelTableSystem::Of(world).SetTable(std::move(*table));
        app::WatchLevel(world);
        Result<std::vector<SceneEntry>> scenes = LoadSceneList(BUZZLINE_ASSETS_DIR);
        if (scenes) world.SetScenes(std::move(*scenes));
        loadError = scenes ? world.LoadSceneNow(0) : scenes.message();
        if (loadError.empty()) game::EnableAutoplay(world, skill);
    }
    ~BotLevel() {
        world.Quit();
        Clock::UseSystemClock();
    }
    BotLevel(const BotLevel&) = delete;
    BotLevel& operator=(const BotLevel&) = delete;

    // Steps until done() holds or maxSeconds of game time have passed; true when it held.
    template <class F>
    bool StepUntil(F done, double maxSeconds, float dt = kDt) {
        const double end = Time::time + maxSeconds;
        while (!done()) {
            if (Time::time >= end) return false;
            world.Step(dt);
        }
        return true;
    }
    // The level watch, up to date with the state the last step left.
    game::LevelWatch& watch() {
        game::LevelWatch& w = game::LevelWatch::Of(world);
        w.Observe(Time::time);
        return w;
    }

    World world;
    std::string loadError;
};

}  // namespace bz::testing
