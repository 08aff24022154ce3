// Each kit's demo scene drawn for real (under xvfb-run) after two seconds, with a finger
// held on the screen, through the program's screenshot path: the picture must show
// something, not one flat colour. The pictures stay in the working directory as
// demo_<index>.png, for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/gl_test.h"
#include "tests/support/picture.h"
#include "demo_harness.h"
#include "engine/platform/window_platform.h"

namespace demos {
namespace {

using bz::testing::Picture;
using bz::testing::ReadPng;

TEST(DemoShots, EveryDemoSceneDrawsAPictureWithSomethingInIt) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) BZ_GL_UNAVAILABLE("no display: run under xvfb-run");
    std::string error;
    std::vector<bz::SceneEntry> scenes = SceneList(error);
    ASSERT_EQ(error, "");
    std::vector<int> demos = DemoIndices(scenes);
    ASSERT_FALSE(demos.empty());
    constexpr int kWidth = 540, kHeight = 960;
    for (int index : demos) {
        SCOPED_TRACE(scenes[index].name);
        Session s(kWidth, kHeight);
        ASSERT_EQ(s.Load(index), "");
        s.StepSeconds(1.8);
        // A finger held and dragged right of the middle, so that a joystick shows.
        s.finger->position = {250.0f, 560.0f};
        s.finger->down = true;
        s.Step();
        for (int i = 0; i < 11; ++i) {
            s.finger->position = s.finger->position + bz::Vec2{5.0f, 2.0f};
            s.Step();
        }
        const std::string file = "demo_" + std::to_string(index) + ".png";
        ASSERT_EQ(bz::RenderScreenshot(s.world, file, kWidth, kHeight), "");
        Picture p = ReadPng(file);
        ASSERT_EQ(p.width, kWidth);
        ASSERT_EQ(p.height, kHeight);
        // Colours to 4 bits a channel: a lit scene with a caption has many; a blank or
        // single-colour frame has one or two.
        std::map<int, int> counts;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            ++counts[(p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4)];
        int commonest = 0;
        for (const auto& [colour, n] : counts) commonest = std::max(commonest, n);
        EXPECT_GT(counts.size(), 60u);
        EXPECT_LT(commonest, kWidth * kHeight * 6 / 10);
    }
}

}  // namespace
}  // namespace demos
