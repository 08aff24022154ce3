// Whole levels on the real scene, headless and seeded: played from the menu through the
// road into the arena, won at the chest or lost in the fight.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "arena_pilot.h"
#include "engine/services/clock.h"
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

}  // namespace
