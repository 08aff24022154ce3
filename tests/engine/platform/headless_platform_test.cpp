#include "engine/platform/headless_platform.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"

namespace bz {
namespace {

TEST(HeadlessPlatformTest, StopsAtTheFrameOrTimeLimit) {
    struct Case {
        RunLimits limits;
        float dt;
        int64_t frames;
    };
    const Case cases[] = {
        {{10, -1.0}, 1.0f / 60.0f, 10}, {{0, -1.0}, 1.0f / 60.0f, 0},
        {{-1, 1.0}, 1.0f / 60.0f, 60},  // float steps add up to just under or over 1: still 60
        // round(S / dt): the float frame time is a hair short of 0.005 and 0.01, which
        // must not add a frame.
        {{-1, 1.0}, 0.3f, 3},           {{-1, 1.2}, 0.3f, 4},           {{-1, 0.0}, 0.02f, 0},
        {{-1, 90.0}, 0.005f, 18000},    {{-1, 100.0}, 0.01f, 10000},     {{-1, 0.25}, 1.0f / 60.0f, 15},
    };
    for (const Case& c : cases) {
        World world;
        HeadlessPlatform platform(world, c.dt, c.limits);
        int guard = 0;
        while (platform.Step() && ++guard < 20000) {
        }
        EXPECT_EQ(platform.framesRun(), c.frames) << c.limits.frames << " " << c.limits.seconds << " " << c.dt;
        EXPECT_EQ(world.frame(), c.frames);
        EXPECT_FALSE(platform.Step());
        EXPECT_EQ(platform.framesRun(), c.frames);
    }
}

TEST(HeadlessPlatformTest, EndsWhenTheWorldAsksToQuit) {
    World world;
    HeadlessPlatform platform(world);
    EXPECT_TRUE(platform.Step());
    world.RequestQuit();
    EXPECT_FALSE(platform.Step());
    EXPECT_EQ(platform.framesRun(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Time::time), 1.0f / 60.0f);
}

}  // namespace
}  // namespace bz
