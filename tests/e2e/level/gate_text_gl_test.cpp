// A gate reads where the player must decide: at 540 x 960 the value on a gate two seconds
// ahead of the runner is at least 24 pixels tall on the screen. Measured from two pictures
// of the same frame, one with the value and one without: the rows that differ are the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/world_text.h"
#include "game/road/portal_manager.h"
#include "level_harness.h"
#include "picture.h"
#include "shots.h"
#include "tests/support/gl_test.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(GateTextTest, TheValueOfAGateTwoSecondsAheadIsAtLeast24PixelsTall) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) BZ_GL_UNAVAILABLE("no display: run under xvfb-run");
    constexpr int kWidth = 540, kHeight = 960;
    level::Level level(kWidth, kHeight);
    ASSERT_EQ(level.Load(), "");
    ASSERT_TRUE(level.StartLevel());
    level.StepSeconds(1.0);
    const game::PlayerMovementController* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
    const game::PortalManager* portals = level.world.FindObjectOfType<game::PortalManager>();
    ASSERT_TRUE(runner && portals && portals->bluePortal);
    // A gate where a pair's right gate stands, as far ahead as the runner goes in 2 s.
    const bz::Vec3 at = level.playerPosition();
    const float ahead = 2.0f * runner->forwardMovementSpeed;
    bz::GameObject* gate = level.world.Instantiate(*portals->bluePortal, bz::Vec3{2.2f, 0.0f, at.z + ahead},
                                                   bz::Quat::Identity());
    ASSERT_TRUE(gate);
    bz::Transform* value = gate->transform()->Find("Frame/Gate/Value");
    ASSERT_TRUE(value);
    bz::WorldText* text = value->gameObject()->GetComponent<bz::WorldText>();
    ASSERT_TRUE(text);
    // The pictures are of one frame: nothing moves between them.
    level.Step();
    bz::Time::timeScale = 0.0f;
    bz::testing::TempDir out("buzzline-gate-text");
    text->SetText("+25");
    ASSERT_TRUE(level::WriteShot(level.world, out.path() / "with.png", kWidth, kHeight));
    text->SetText("");
    ASSERT_TRUE(level::WriteShot(level.world, out.path() / "without.png", kWidth, kHeight));
    bz::Time::timeScale = 1.0f;
    const level::Picture with = level::ReadPng(out.path() / "with.png");
    const level::Picture without = level::ReadPng(out.path() / "without.png");
    ASSERT_EQ(with.width, kWidth);
    ASSERT_EQ(without.height, kHeight);
    const auto [top, bottom] = level::DifferingRows(with, without);
    ASSERT_GE(top, 0) << "the value is not seen at all";
    std::printf("gate value: %d px tall (rows %d to %d)\n", bottom - top + 1, top, bottom);
    EXPECT_GE(bottom - top + 1, 24) << "the value is " << bottom - top + 1 << " px tall (rows " << top << " to "
                                    << bottom << ")";
}

}  // namespace
