/*
 * Runs a built level with the autoplay input source switched on and lets world steps alone do the
 * rest: the play control must be pressed on the menu after a short wait, and the runner must then
 * swing to both sides of the road.
 */
#include "tests/game/game_fixture.h"

#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "game/autoplay.h"

namespace game::test {
namespace {

class AutoplayTest : public LevelTest {};

TEST_F(AutoplayTest, PressesPlayThenWeavesTheRunnerAcrossTheRoad) {
    BuildLevel();
    auto* play = Obj("PlayButton", menuPanel)->AddComponent<bz::Button>();
    play->onClick.push_back({"MenuManager", "PlayGame", {}});
    runner->sidewaysMovementSpeed = 400.0f;  // the drag gain is per frame: scenes use a few hundred
    EnableAutoplay(world);
    for (int i = 0; i < 30; ++i) {
        bz::InputSystem::Of(world);  // the input step runs the autoplay source
        world.Step(kDt);
    }
    EXPECT_EQ(gameManager->gameState(), GameState::NotStarted) << "the play control is pressed after a moment";
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
    // Both extremes start at 0, so a run that stays in the middle or drifts to one side only fails
    // at least one of the two bounds.
    float minX = 0.0f, maxX = 0.0f;
    for (int i = 0; i < 240; ++i) {
        world.Step(kDt);
        const float x = player->transform()->position().x;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_LT(minX, -0.5f);
    EXPECT_GT(maxX, 0.5f);
}

}  // namespace
}  // namespace game::test
