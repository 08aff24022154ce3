/*
 * Checks the game's part of the run summary, first with no managers and then with a started level.
 */
#include "game/levelrun/summary.h"

#include "engine/services/run_summary.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

using SummaryTest = LevelTest;

TEST_F(SummaryTest, SummaryReadsTheLiveManagers) {
    nlohmann::json empty;
    FillGameSummary(empty);
    EXPECT_TRUE(empty["gameState"].is_null()) << "no managers yet";
    // Saved before the level is built, because the rig takes its coin total from the settings;
    // 1234 then shows as "$1.2k".
    bz::Settings::SetInt(PlayerManager::kCoinsKey, 1234);
    BuildLevel();
    Step();
    gameManager->StartGame();
    nlohmann::json summary;
    bz::RunSummary::Collect(summary);
    EXPECT_EQ(summary["gameState"], "Started");
    EXPECT_EQ(summary["currentLevel"], 1);
    EXPECT_EQ(summary["coins"], 1234);
    EXPECT_EQ(summary["visiblePanel"], "GamePlay");
    EXPECT_EQ(coins->text(), "$1.2k");
}

}  // namespace
}  // namespace game::test
