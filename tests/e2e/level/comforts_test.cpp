// The real level's comforts as a player uses them: the pause control freezes the run and
// resume lets it go on; a switch set on the settings panel is still set in the next level.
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
    // Load returns an error text, empty on success. A fatal failure here skips the test body, but
    // TearDown still runs.
    void SetUp() override { ASSERT_EQ(level.Load(), ""); }
    // Both settings are static and outlive the fixture's level, so they are put back here for the
    // next test.
    void TearDown() override {
        bz::Vibration::Reset();
        bz::Application::targetFrameRate = 0;
    }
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

TEST_F(LevelComfortsTest, ASwitchSetOnTheSettingsPanelHoldsInTheNextLevel) {
    level.Step();
    // The path is needed because the pause panel has a SettingsButton too.
    ASSERT_TRUE(level.Press("MenuPanel/SettingsButton"));
    ASSERT_TRUE(level.Press("VibrationRow"));
    ASSERT_TRUE(level.Press("BatterySaverRow"));
    ASSERT_TRUE(level.Press("DoneButton"));
    EXPECT_FALSE(bz::Vibration::enabled());
    EXPECT_EQ(bz::Application::targetFrameRate, 30);

    bz::Vibration::Reset();  // as if the program started again
    // Without this the 30 set above would outlast the load, and the later check would pass with
    // nothing restored.
    bz::Application::targetFrameRate = 0;
    level.world.LoadScene(0);
    level.Step(2);
    EXPECT_FALSE(bz::Vibration::enabled());
    EXPECT_EQ(bz::Application::targetFrameRate, 30);
    // Each fallback is the opposite of the expected value, so a key that was never saved fails the
    // check.
    EXPECT_EQ(bz::Settings::GetInt("key_haptics", 1), 0);
    EXPECT_EQ(bz::Settings::GetInt("key_battery_saver", 0), 1);
}

}  // namespace
