// The built-in player on the real level: it starts the level with a tap, steers through the
// seeded road into the arena, and everything it does goes through the input.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/core/game_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_manager.h"
#include "tests/support/bot_level.h"

namespace {

using bz::testing::BotLevel;
using game::GameState;

struct Sight {
    explicit Sight(bz::World& w) : world(w) {}
    bz::World& world;
    game::GameManager* gm() { return world.FindObjectOfType<game::GameManager>(); }
    game::PlayerMovementController* runner() { return world.FindObjectOfType<game::PlayerMovementController>(); }
    GameState state() { return gm() ? gm()->gameState() : GameState::NotStarted; }
};

TEST(BotTest, TapsPlayAfterAMomentThenSteersAcrossTheRoad) {
    BotLevel level(3);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    // The tap comes a moment after the menu shows, as a finger: down, then up.
    bool sawDown = false;
    level.StepUntil([&] { return bz::Time::time > 0.9; }, 2.0);
    EXPECT_EQ(see.state(), GameState::NotStarted);
    ASSERT_TRUE(level.StepUntil(
        [&] {
            sawDown = sawDown || bz::Input::GetMouseButtonDown(0);
            return see.state() == GameState::Started;
        },
        8.0));
    EXPECT_TRUE(sawDown);
    float minX = 0.0f, maxX = 0.0f;
    level.StepUntil(
        [&] {
            const float x = see.runner()->transform()->position().x;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            return false;
        },
        15.0);
    EXPECT_GT(maxX - minX, 1.5f) << "the runner is steered from side to side";
}

TEST(BotTest, RunsTheRoadsOfFixedSeedsIntoTheArena) {
    for (uint32_t seed : {3u, 11u, 40u}) {
        BotLevel level(seed);
        ASSERT_EQ(level.loadError, "");
        Sight see(level.world);
        const bool arena = level.StepUntil(
            [&] {
                const bool ended = see.state() == GameState::GameOver || see.state() == GameState::GameFinished;
                return ended || (see.runner() && see.runner()->fighting);
            },
            70.0);
        ASSERT_TRUE(arena) << "seed " << seed << ": still on the road after 70 s";
        EXPECT_EQ(see.state(), GameState::Started) << "seed " << seed << ": " << level.watch().result();
        EXPECT_TRUE(see.runner()->fighting) << "seed " << seed;
        const game::PlayerManager* rig = level.world.FindObjectOfType<game::PlayerManager>();
        EXPECT_GT(rig->scaleLevel, 2.0f) << "seed " << seed << ": blue gates grow the saws";
        EXPECT_GT(level.world.FindObjectOfType<game::PortalManager>()->gatesPassed, 2) << "seed " << seed;
        EXPECT_EQ(level.world.FindObjectOfType<game::ObstacleManager>()->obstaclesHit, 0) << "seed " << seed;
    }
}

}  // namespace
