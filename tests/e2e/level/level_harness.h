// The real level from assets/, loaded through the scene files into a world that is stepped
// by hand at 1/60 s, with a finger that the test moves. Shared by the level tests and the
// screenshot tool.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/number_format.h"
#include "engine/services/settings.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/core/game_manager.h"
#include "game/road/obstacle_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/ui/menu_manager.h"
#include "tests/support/scene_harness.h"
#include "tests/support/temp_dir.h"

namespace level {

inline constexpr float kDt = bz::testing::kSceneDt;
// A road whose first generated plane carries an obstacle in the runner's path at x = 0.
inline constexpr uint32_t kRoadSeed = 3;

// A base ahead of the harness, so the data directory is made before the world and removed
// after it: what the world saves while it shuts down still has its directory.
struct LevelDataDir {
    bz::testing::TempDir data_{"buzzline-level"};
};

// One level session: settings and analytics in a fresh data directory (unless the test
// writes settings first), the scene list from assets/, scene 0 loaded.
class Level : public LevelDataDir, public bz::testing::SceneHarness {
public:
    // The road is laid from the clock: a seeded clock sequence gives the same level each run,
    // as --seed does for the program.
    explicit Level(int width = 540, int height = 960, uint32_t roadSeed = kRoadSeed) {
        bz::Clock::UseSequence(roadSeed);
        bz::Settings::Open(data_.path());
        bz::Analytics::Open(data_.path());
        bz::NumberLocale::SetCurrent(bz::NumberLocale::EnUs());
        Begin(width, height, 11, {270.0f, 300.0f});
        bz::UiSystem::Of(world);
    }

    // Reads index.json and loads scene 0; the problem, empty on success.
    std::string Load() {
        bz::Result<std::vector<bz::SceneEntry>> scenes = bz::LoadSceneList(BUZZLINE_ASSETS_DIR);
        if (!scenes) return scenes.message();
        world.SetScenes(std::move(*scenes));
        return world.LoadSceneNow(0);
    }

    // Steps until done() holds or maxSeconds have passed; true when it held.
    template <class F>
    bool StepUntil(F done, double maxSeconds) {
        for (int i = 0, n = static_cast<int>(maxSeconds / kDt); i < n; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    game::GameManager* gameManager() { return world.FindObjectOfType<game::GameManager>(); }
    game::MenuManager* menu() { return world.FindObjectOfType<game::MenuManager>(); }
    game::PlayerManager* playerManager() { return world.FindObjectOfType<game::PlayerManager>(); }
    bz::GameObject* player() { return world.Find("Player"); }
    bz::Vec3 playerPosition() { return player()->transform()->position(); }
    game::GameState state() { return gameManager()->gameState(); }
    std::string CountDownText() {
        bz::GameObject* go = world.Find("Canvas/CountDown");
        if (!go || !go->activeInHierarchy()) return {};
        bz::Text* t = go->GetComponent<bz::Text>();
        return t ? std::string(t->text()) : std::string();
    }
    bz::Animator* animator() { return world.Find("Player/Model")->GetComponent<bz::Animator>(); }

    // Grows every blade to its longest (stepping 1.5 s at kDt, before the start) and sets a
    // size far past it, so no gate changes the blades' length later: the teeth, which seed the
    // shared generator at every laying, are then laid alike at every frame rate, and so is
    // the road.
    void GrowSawsToTheLongest() {
        playerManager()->scaleLevel = 200.0f;
        for (auto* saw : world.FindObjectsOfType<game::DynamicTiledSawController>())
            saw->UpdateSawLength(saw->maxLength, game::SignType::Add);
        StepUntil([] { return false; }, 1.5);
    }

    // Presses play and steps through the countdown until the level has started.
    bool StartLevel() {
        if (!Press("PlayButton")) return false;
        return StepUntil([&] { return state() == game::GameState::Started; }, 6.0);
    }

    static std::vector<bz::AnalyticsEvent> Events(bz::LevelEventKind kind) {
        std::vector<bz::AnalyticsEvent> out;
        for (const bz::AnalyticsEvent& e : bz::Analytics::events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    const std::filesystem::path& dataDir() const { return data_.path(); }
};

}  // namespace level
