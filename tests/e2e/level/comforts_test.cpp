// The real level's comforts as a player uses them: the pause control freezes the run and
// resume lets it go on, restart plays the level again at once and menu goes back to the
// menu; a switch set on the settings panel is still set in the next level.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/services/vibration.h"
#include "game/ui/pause_menu.h"
#include "game/ui/settings_menu.h"
#include "level_harness.h"

namespace {

using game::GameState;
using level::Level;

class LevelComfortsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(level.Load(), ""); }
    void TearDown() override { bz::Vibration::Reset(); }
    Level level;
};

TEST_F(LevelComfortsTest, ThePauseControlFreezesTheRunAndResumeGoesOn) {
    ASSERT_TRUE(level.StartLevel());
    level.StepSeconds(0.5);
    ASSERT_TRUE(level.Press("PauseButton"));
    ASSERT_TRUE(level.Active("Canvas/PausePanel"));
    EXPECT_FALSE(level.Active("Canvas/GamePlayPanel/PauseButton"));
    // Sampled after the press, so movement before the pause took hold does not count.
    const bz::Vec3 at = level.playerPosition();
    const bz::Vec3 cameraAt = level.world.Find("MainCamera")->transform()->position();
    const double time = bz::Time::time;
    level.StepSeconds(2.0);
    EXPECT_EQ(level.playerPosition(), at);
    EXPECT_EQ(level.world.Find("MainCamera")->transform()->position(), cameraAt);
    EXPECT_EQ(bz::Time::time, time);
    // Pausing is not a game state of its own: the level stays Started throughout.
    EXPECT_EQ(level.state(), GameState::Started);

    ASSERT_TRUE(level.Press("ResumeButton"));
    EXPECT_FALSE(level.Active("Canvas/PausePanel"));
    level.StepSeconds(0.5);
    // More than 3 units in half a second means an average above 6 units per second.
    EXPECT_GT(level.playerPosition().z, at.z + 3.0f) << "the same run goes on";
}

TEST_F(LevelComfortsTest, RestartAndMenuOnThePausePanelLoadTheLevelAgain) {
    struct Case {
        const char* control;
        GameState after;  // the new scene's state without another press
        const char* panel;
    };
    const Case cases[] = {{"RestartButton", GameState::Started, "Canvas/GamePlayPanel"},
                          {"MenuButton", GameState::NotStarted, "Canvas/MenuPanel"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(level.StartLevel()) << c.control;
        level.StepSeconds(1.0);
        const float reached = level.playerPosition().z;
        ASSERT_TRUE(level.Press("PauseButton")) << c.control;
        ASSERT_TRUE(level.Press(c.control)) << c.control;
        level.Step(3);
        EXPECT_EQ(level.state(), c.after) << c.control;
        EXPECT_TRUE(level.Active(c.panel)) << c.control;
        EXPECT_FALSE(level.Active("Canvas/PausePanel")) << c.control;
        EXPECT_EQ(bz::Time::timeScale, 1.0f) << c.control << ": the new level must not stay frozen";
        EXPECT_LT(level.playerPosition().z, reached) << c.control << ": the runner is back at the start";
        EXPECT_EQ(level.gameManager()->currentLevel, 1) << c.control;
        if (c.after == GameState::Started) {
            // Back to the menu for the next case.
            ASSERT_TRUE(level.Press("PauseButton"));
            ASSERT_TRUE(level.Press("MenuButton"));
            level.Step(3);
        }
    }
    // Only the restart is a new start; a level left from the pause panel is no failure.
    EXPECT_EQ(Level::Events(bz::LevelEventKind::Start).size(), 3u);
    EXPECT_TRUE(Level::Events(bz::LevelEventKind::Fail).empty());
}

TEST_F(LevelComfortsTest, ASwitchSetOnTheSettingsPanelHoldsInTheNextLevel) {
    level.Step();
    ASSERT_TRUE(level.Press("MenuPanel/SettingsButton"));
    ASSERT_TRUE(level.Press("VibrationRow"));
    ASSERT_TRUE(level.Press("BatterySaverRow"));
    ASSERT_TRUE(level.Press("DoneButton"));
    EXPECT_FALSE(bz::Vibration::enabled());
    EXPECT_EQ(bz::Application::targetFrameRate(), 30);

    bz::Vibration::Reset();  // as if the program started again
    bz::Application::SetTargetFrameRate(0);
    level.world.LoadScene(0);
    level.Step(2);
    EXPECT_FALSE(bz::Vibration::enabled());
    EXPECT_EQ(bz::Application::targetFrameRate(), 30);
    EXPECT_EQ(bz::Settings::GetInt("key_haptics", 1), 0);
    EXPECT_EQ(bz::Settings::GetInt("key_battery_saver", 0), 1);
}

}  // namespace
