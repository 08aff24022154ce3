// The built-in player's skill on the real level: its delays and errors are counted in game
// seconds, so at any frame rate it does the same things at the same times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/game_manager.h"
#include "game/progression/level_table.h"
#include "game/player/player_movement_controller.h"
#include "tests/support/bot_level.h"

namespace {

using bz::testing::BotLevel;
using game::GameState;
using game::Skill;

// The runner's sideways position at every quarter second of the first seconds after the
// start, and the game time of the first sideways drag.
struct Track {
    std::vector<float> x;
    double firstDrag = -1.0;
};

Track Follow(uint32_t seed, const Skill& skill, float dt, double seconds) {
    // The scene as written, whatever the level table makes of level 1: its first plane
    // brings something to steer for at every seed.
    BotLevel level(seed, 1, skill, game::LevelTable{});
    EXPECT_EQ(level.loadError, "");
    Track track;
    auto* gm = level.world.FindObjectOfType<game::GameManager>();
    level.StepUntil([&] { return gm->gameState() == GameState::Started; }, 10.0, dt);
    const double start = bz::Time::time;
    const float startX = bz::Input::mousePosition().x;
    bool fingerDown = false;
    level.StepUntil(
        [&] {
            const double t = bz::Time::time - start;
            const auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
            if (!runner || gm->gameState() != GameState::Started) return true;
            // Sampled at the first frame at or past each quarter second.
            while (static_cast<double>(track.x.size()) * 0.25 <= t) track.x.push_back(runner->transform()->position().x);
            if (bz::Input::GetMouseButton(0)) {
                if (!fingerDown) fingerDown = true;
                else if (track.firstDrag < 0.0 && std::fabs(bz::Input::mousePosition().x - startX) > 1.0f &&
                         bz::Input::GetMouseButton(0))
                    track.firstDrag = t;
            }
            return t >= seconds;
        },
        seconds + 12.0, dt);
    return track;
}

TEST(SkillFrameRateTest, DecisionsComeAtTheSameGameTimesAtAnyFrameRate) {
    for (const Skill& skill : {Skill::Casual(), Skill::Expert()}) {
        for (uint32_t seed : {5u, 12u}) {
            const Track at60 = Follow(seed, skill, 1.0f / 60.0f, 4.0);
            const Track at144 = Follow(seed, skill, 1.0f / 144.0f, 4.0);
            ASSERT_GE(at60.firstDrag, 0.0) << "seed " << seed;
            // A look ahead comes every 0.1 s, so the first drag may move by a look and a frame.
            EXPECT_NEAR(at144.firstDrag, at60.firstDrag, 0.12) << "seed " << seed;
            ASSERT_EQ(at60.x.size(), at144.x.size());
            for (size_t i = 0; i < at60.x.size(); ++i)
                EXPECT_NEAR(at144.x[i], at60.x[i], 0.35f) << "seed " << seed << " at " << 0.25 * i << " s";
        }
    }
}

}  // namespace
