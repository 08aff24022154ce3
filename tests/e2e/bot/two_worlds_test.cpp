// Two seeded levels stepping at once, each on its own thread, go exactly the way each goes
// alone: nothing one world does (input, screen, physics settings, random draws, the game's
// singletons) leaks into the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "game/core/game_manager.h"

#include "game/levelrun/state_hash.h"
#include "tests/support/bot_level.h"

namespace {

using bz::testing::BotLevel;

// The level of this seed played by the built-in player for a stretch of game time that
// covers the start tap and the road's first gates.
constexpr double kSeconds = 12.0;

struct Played {
    std::string hash;
    bool running = false;  // the level started and is still on
    bool operator==(const Played&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Played& p) {
        return o << p.hash << (p.running ? " (running)" : " (not running)");
    }
};

Played Play(uint32_t seed) {
    BotLevel level(seed);
    if (!level.loadError.empty()) return {"load error: " + level.loadError};
    level.StepUntil([] { return false; }, kSeconds);
    const game::GameManager* gm = level.world.FindObjectOfType<game::GameManager>();
    return {game::StateHashText(level.world), gm && gm->gameState() == game::GameState::Started};
}

TEST(TwoWorldsTest, TwoSeededLevelsOnTwoThreadsHashAsEachDoesAlone) {
    // Alone first: this also loads the shared assets and registers the types, which must
    // not change while the two threads step.
    const Played alone3 = Play(3);
    const Played alone11 = Play(11);
    ASSERT_TRUE(alone3.running && alone11.running) << alone3 << ", " << alone11;
    ASSERT_NE(alone3.hash, alone11.hash) << "two seeds that play alike would not show a leak";

    Played together3, together11;
    std::thread a([&] { together3 = Play(3); });
    std::thread b([&] { together11 = Play(11); });
    a.join();
    b.join();
    EXPECT_EQ(together3, alone3) << "seed 3 beside seed 11";
    EXPECT_EQ(together11, alone11) << "seed 11 beside seed 3";
}

}  // namespace
