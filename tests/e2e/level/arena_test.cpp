// Whole levels on the real scene, headless and seeded: played from the menu through the
// road into the arena, won at the chest or lost in the fight.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "arena_pilot.h"
#include "drawn_bounds.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/clock.h"
#include "engine/ui/ui_system.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/finish_controller.h"

namespace {

using bz::LevelEventKind;
using game::GameState;
using level::Level;

class ArenaLevelTest : public ::testing::Test {
protected:
    // The same clock sequence the program's --seed gives.
    void SetUp() override {
        bz::Clock::UseSequence(kSeed);
        ASSERT_EQ(level.Load(), "");
    }
    void TearDown() override { bz::Clock::UseSystemClock(); }

    // Plays until the level leaves Started (or maxSeconds pass); the state then.
    GameState PlayOut(level::Pilot& pilot, double maxSeconds) {
        for (int i = 0, n = static_cast<int>(maxSeconds / level::kDt); i < n; ++i) {
            pilot.Frame();
            if (auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
                runner && runner->fighting && fightStart < 0.0)
                fightStart = bz::Time::time;
            if (level.state() != GameState::Started) break;
        }
        level.finger->down = false;  // the finger leaves the screen with the end of the level
        level.Step();
        return level.state();
    }
    game::EnemyManager* enemies() { return level.world.FindObjectOfType<game::EnemyManager>(); }

    static constexpr uint32_t kSeed = 1;
    Level level;
    double fightStart = -1.0;
};

TEST_F(ArenaLevelTest, ALevelPlayedToTheChestIsWonPaidSavedAndLeadsToTheNext) {
    ASSERT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    EXPECT_EQ(PlayOut(pilot, 90.0), GameState::GameFinished);
    ASSERT_GT(fightStart, 0.0) << "the runner reached the arena";
    const double fightSeconds = bz::Time::time - fightStart;
    EXPECT_GT(fightSeconds, 3.0);
    EXPECT_LT(fightSeconds, 30.0);
    game::EnemyManager* arena = enemies();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->enemiesKilledCount(), arena->GetEnemiesCount());
    EXPECT_EQ(arena->enemiesLeft(), 0);
    EXPECT_TRUE(game::FinishController::laid()->didFinish());

    // Reported in order, saved, and paid: every kill's value in coins, on disk.
    const auto& events = bz::Analytics::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, LevelEventKind::Start);
    EXPECT_EQ(events[1].kind, LevelEventKind::Complete);
    EXPECT_EQ(events[0].level, 1);
    EXPECT_EQ(events[1].level, 1);
    EXPECT_EQ(bz::Settings::GetInt("key_lvl", -1), 2);
    int paid = 0;
    for (const game::EnemyModel& m : arena->spawned()) paid += m.enemyController ? m.enemyController->enemyValue : 0;
    EXPECT_GT(paid, 0);
    EXPECT_EQ(level.playerManager()->currentCoins(), paid);
    std::ifstream saved(level.dataDir() / "settings.json");
    const nlohmann::json onDisk = nlohmann::json::parse(saved);
    EXPECT_EQ(onDisk.value("key_coins", -1), paid);
    EXPECT_EQ(onDisk.value("key_lvl", -1), 2);

    // The finished panel's control starts level 2 with the coins kept.
    ASSERT_TRUE(level.StepUntil([&] { return level.Active("Canvas/GameFinishedPanel/Card/NextLevelButton"); }, 3.0));
    bz::Ref<game::GameManager> before = level.gameManager();
    ASSERT_TRUE(level.Press("NextLevelButton"));
    level.Step();
    EXPECT_FALSE(before) << "a fresh scene";
    ASSERT_NE(level.gameManager(), nullptr);
    EXPECT_EQ(level.gameManager()->currentLevel, 2);
    EXPECT_EQ(level.state(), GameState::NotStarted);
    EXPECT_EQ(level.playerManager()->currentCoins(), paid);
    ASSERT_TRUE(level.StartLevel());
    const auto& after = bz::Analytics::events();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].kind, LevelEventKind::Start);
    EXPECT_EQ(after[2].level, 2);
}

TEST_F(ArenaLevelTest, ALevelLostInTheFightReportsFailAndKeepsTheLevel) {
    ASSERT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    pilot.fight = false;  // stands in the arena with the finger up: the enemies wear it down
    EXPECT_EQ(PlayOut(pilot, 90.0), GameState::GameOver);
    ASSERT_GT(fightStart, 0.0) << "lost in the fight, not on the road";
    auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
    EXPECT_LE(runner->currentHealth(), 0.0f);
    EXPECT_TRUE(level.animator()->GetBool("dead"));
    const auto& events = bz::Analytics::events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, LevelEventKind::Fail);
    EXPECT_EQ(events[1].level, 1);
    EXPECT_FALSE(bz::Settings::HasKey("key_lvl"));
    // The spawn is over and no chest comes after the loss.
    level.StepSeconds(5.0);
    EXPECT_FALSE(enemies()->chestCalled());
    EXPECT_EQ(level.state(), GameState::GameOver);
    EXPECT_EQ(bz::Analytics::events().size(), 2u);
}

// The screen box around a world box, as the main camera sees it at width x height.
bz::Rect ScreenBox(const bz::Bounds& b, int width, int height) {
    const bz::Vec3 lo = b.min(), hi = b.max();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const bz::Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        const bz::Vec3 p = bz::Camera::main()->WorldToScreenPoint(corner, width, height);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Won at the chest, the win panel's card leaves the opened chest in sight at the shapes
// players hold, with and without insets.
TEST_F(ArenaLevelTest, TheWinPanelsCardLeavesTheChestInSight) {
    ASSERT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    ASSERT_EQ(PlayOut(pilot, 90.0), GameState::GameFinished);
    level.StepSeconds(1.5);  // the lid open, the camera at rest
    const game::FinishController* finish = game::FinishController::laid();
    ASSERT_TRUE(finish && finish->chest);
    std::vector<bz::MeshRenderer*> parts;
    finish->chest->GetComponentsInChildren(parts);
    ASSERT_FALSE(parts.empty());
    bz::Bounds chest = parts[0]->worldBounds();
    for (const bz::MeshRenderer* part : parts) {
        chest.Encapsulate(part->worldBounds().min());
        chest.Encapsulate(part->worldBounds().max());
    }
    bz::GameObject* card = level.world.Find("Canvas/GameFinishedPanel/Card");
    ASSERT_TRUE(card && card->activeInHierarchy());

    // The shapes change this level's screen, which goes with its world.
    for (const level::Shape& s : level::kShapes) {
        SCOPED_TRACE(s.name);
        bz::Screen::SetSize(s.width, s.height);
        bz::Screen::SetSafeInsets(s.insets);
        bz::UiSystem::Of(level.world).Layout(s.width, s.height);
        const bz::Rect seen = ScreenBox(chest, s.width, s.height);
        ASSERT_TRUE(seen.x >= 0.0f && seen.y >= 0.0f && seen.xMax() <= s.width && seen.yMax() <= s.height)
            << "the chest is not on the screen";
        bz::Rect drawn;
        bool any = false;
        ASSERT_TRUE(level::DrawnBounds(card, drawn, any));
        const float w = std::min(drawn.xMax(), seen.xMax()) - std::max(drawn.x, seen.x);
        const float h = std::min(drawn.yMax(), seen.yMax()) - std::max(drawn.y, seen.y);
        EXPECT_FALSE(w > 0.0f && h > 0.0f) << "the card (" << drawn.x << ", " << drawn.y << ") to (" << drawn.xMax()
                                           << ", " << drawn.yMax() << ") covers the chest (" << seen.x << ", " << seen.y
                                           << ") to (" << seen.xMax() << ", " << seen.yMax() << ")";
    }
}

// A runner that has fallen out of the arena (through its floor) can never fight again: the
// level is lost, where it once waited for ever.
TEST_F(ArenaLevelTest, ARunnerThatFallsOutOfTheArenaLosesTheLevel) {
    ASSERT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    pilot.fight = false;
    auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
    for (int i = 0; i < static_cast<int>(60.0 / level::kDt) && !runner->fighting; ++i) pilot.Frame();
    ASSERT_TRUE(runner->fighting);
    ASSERT_EQ(level.state(), GameState::Started);
    const bz::Vec3 p = level.playerPosition();
    level.player()->transform()->SetPosition({p.x, -6.0f, p.z});
    level.StepSeconds(1.0);
    EXPECT_EQ(level.state(), GameState::GameOver);
    ASSERT_EQ(bz::Analytics::events().size(), 2u);
    EXPECT_EQ(bz::Analytics::events()[1].kind, LevelEventKind::Fail);
    EXPECT_TRUE(level.animator()->GetBool("dead"));
}

}  // namespace
