// The tracked vehicle drawn for real (under xvfb-run) halfway through a right turn on the
// spot, through the program's screenshot path: the tank must stand out of the yard, big
// enough to read, clear of the caption. The picture stays in the working
// directory as vehicle_turn.png, for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_harness.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/window_platform.h"
#include "tests/support/picture.h"

namespace demos {
namespace {

TEST(VehicleShots, HalfwayThroughATurnTheTankStandsOutBigEnoughToRead) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
    constexpr int kWidth = 540, kHeight = 960;
    Session s(kWidth, kHeight);
    ASSERT_EQ(s.Load("Demo Tracked Vehicle"), "");
    bz::InputScript script = bz::ScriptedInput::Load(std::string(BUZZLINE_SOURCE_DIR) + "/tests/e2e/demos/drive_keys.jsonl");
    ASSERT_TRUE(script.ok()) << script.error;
    bz::InputSystem::Of(s.world).AddSource<bz::ScriptedInput>(script.events);
    s.StepSeconds(4.0);  // half a second into the right arrow
    const std::string file = "vehicle_turn.png";
    ASSERT_EQ(bz::RenderScreenshot(s.world, file, kWidth, kHeight), "");
    const bz::testing::Picture picture = bz::testing::ReadPng(file);
    const int w = picture.width, h = picture.height;
    ASSERT_FALSE(picture.rgb.empty());
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // The hull's yellow (not the cones' orange): how much of the picture it fills, and where.
    double n = 0, sx = 0;
    int top = h, bottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] > 200 && p[1] > 165 && p[1] < 235 && p[2] < 90) {
                n += 1;
                sx += x;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    const double share = n / (double(w) * h);
    std::printf("hull share %.3f, centre x %.0f, rows %d to %d\n", share, n > 0 ? sx / n : 0.0, top, bottom);
    EXPECT_GT(share, 0.015) << "the tank is too small to read";
    ASSERT_GT(n, 0);
    EXPECT_GT(sx / n, w * 0.25);
    EXPECT_LT(sx / n, w * 0.75);
    // Below the caption banner (the top eighth) and clear of the bottom edge.
    EXPECT_GT(top, h / 8);
    EXPECT_LT(bottom, h - 20);
}

}  // namespace
}  // namespace demos
