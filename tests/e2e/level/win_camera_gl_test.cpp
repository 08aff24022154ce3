// The win frames the chest on the arena's floor: at every screen shape players hold, at
// most 3 % of the picture is blank, that is the sky beyond the arena or its walls. Measured
// from two pictures of the same frame: as drawn, and with the walls gone and the sky turned
// a colour of its own; the pixels that differ are the blank ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena_pilot.h"
#include "drawn_bounds.h"
#include "engine/render/camera.h"
#include "engine/services/clock.h"
#include "game/enemies/finish_controller.h"
#include "picture.h"
#include "shots.h"
#include "tests/support/gl_test.h"
#include "tests/support/temp_dir.h"

namespace {

// The arena's walls and the pillars at their corners, under the finish.
const char* const kWalls[] = {"WallL",   "WallR",   "WallFar", "WallFrontL", "WallFrontR", "Pillar0",
                              "Pillar1", "Pillar2", "Pillar3", "PillarCap0", "PillarCap1", "PillarCap2",
                              "PillarCap3"};

class WinCameraTest : public ::testing::Test {
protected:
    void TearDown() override {
        bz::Clock::UseSystemClock();
        bz::Time::timeScale = 1.0f;
    }
};

TEST_F(WinCameraTest, TheChestIsFramedWithoutBlankWallAtEveryShape) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) BZ_GL_UNAVAILABLE("no display: run under xvfb-run");
    level::Level level;
    bz::Clock::UseSequence(1);  // the seeded level the program's --seed 1 plays
    ASSERT_EQ(level.Load(), "");
    ASSERT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    for (int i = 0; i < static_cast<int>(90.0 / level::kDt) && level.state() == game::GameState::Started; ++i)
        pilot.Frame();
    level.finger->down = false;
    ASSERT_EQ(level.state(), game::GameState::GameFinished);
    level.StepSeconds(1.5);  // the lid open, the camera at rest
    bz::Time::timeScale = 0.0f;  // the pictures are of one frame

    const game::FinishController* finish = game::FinishController::laid();
    ASSERT_TRUE(finish);
    std::vector<bz::GameObject*> walls;
    for (const char* name : kWalls) {
        bz::Transform* wall = finish->transform()->Find(name);
        ASSERT_TRUE(wall) << name;
        walls.push_back(wall->gameObject());
    }
    bz::Camera* camera = bz::Camera::MainIn(level.world);
    ASSERT_TRUE(camera);

    // The shapes change this level's screen, which goes with its world.
    bz::testing::TempDir out("buzzline-win-camera");
    for (const level::Shape& s : level::kShapes) {
        SCOPED_TRACE(s.name);
        bz::Screen::SetSize(s.width, s.height);
        bz::Screen::SetSafeInsets(s.insets);
        ASSERT_TRUE(level::WriteShot(level.world, out.path() / "drawn.png", s.width, s.height));
        for (bz::GameObject* wall : walls) wall->SetActive(false);
        camera->clearFlags = bz::CameraClear::SolidColor;
        camera->backgroundColor = bz::ColorRGBA::Hex(0x00ff00);
        const bool bare = level::WriteShot(level.world, out.path() / "bare.png", s.width, s.height);
        camera->clearFlags = bz::CameraClear::Sky;
        for (bz::GameObject* wall : walls) wall->SetActive(true);
        ASSERT_TRUE(bare);
        const level::Picture drawn = level::ReadPng(out.path() / "drawn.png");
        const level::Picture without = level::ReadPng(out.path() / "bare.png");
        ASSERT_EQ(drawn.width, s.width);
        ASSERT_EQ(without.height, s.height);
        const double share = level::DifferingShare(drawn, without);
        std::printf("%s %dx%d: %.1f %% blank\n", s.name, s.width, s.height, 100.0 * share);
        EXPECT_LE(share, 0.03) << 100.0 * share << " % of the picture is the sky or the arena's walls";
    }
}

}  // namespace
