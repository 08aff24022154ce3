// The 3D picture's dynamic resolution: frame intervals in, the scale to draw at out.
#include "engine/render/render_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bz {
namespace {

constexpr double kTarget = 1.0 / 60.0;

struct Run {
    // 1.0 is a frame exactly on time; 2.0 took twice the target, about 33 ms at 60 frames a
    // second.
    double intervals;  // in target intervals
    int frames;
};

struct Case {
    std::string what;
    float minScale;
    std::vector<Run> runs;
    float expected;
};

// Each case gets a fresh governor, with its lowest share set before the first update. Only the
// last scale is returned, so a dip that recovers within the runs goes unseen.
float Play(const Case& c) {
    RenderScaleGovernor g;
    g.minScale = c.minScale;
    float scale = g.scale();
    for (const Run& r : c.runs)
        for (int i = 0; i < r.frames; ++i) scale = g.Update(r.intervals * kTarget, kTarget);
    return scale;
}

TEST(RenderScaleGovernorTest, DropsWhileFramesRunLateAndRisesOnceTheyKeepTime) {
    const float third = 1.0f / 3.0f;
    // The four hitches equal the four late frames that cause a drop, so that case fails if late
    // frames add up across the timely ones between them. The case that rises a step ends at 0.75,
    // so its eight late frames must have taken the scale lower first.
    const std::vector<Case> cases = {
        {"frames on time keep the full size", third, {{1.0, 1000}}, 1.0f},
        {"three late frames are not yet a trend", third, {{2.0, 3}}, 1.0f},
        {"four late frames drop one step", third, {{2.0, 4}}, 0.75f},
        {"frames always late go down to the lowest share and no further", third, {{3.0, 400}}, third},
        {"a hitch now and then among frames on time drops nothing", third, {{1.0, 10}, {3.0, 1}, {1.0, 10}, {3.0, 1},
                                                                           {1.0, 10}, {3.0, 1}, {1.0, 10}, {3.0, 1}}, 1.0f},
        {"frames between late and on time hold the share", third, {{2.0, 4}, {1.15, 1000}}, 0.75f},
        {"after a long run on time the share rises a step", third, {{2.0, 8}, {1.0, 240}}, 0.75f},
        {"and back to the full size in time", third, {{3.0, 400}, {1.0, 240 * 5}}, 1.0f},
        {"a lowest share of 1 never drops (a screen of one pixel per point)", 1.0f, {{3.0, 400}}, 1.0f},
        {"a lowest share below a quarter is held at a quarter", 0.1f, {{3.0, 400}}, 0.25f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Play(c), c.expected) << c.what;
}

TEST(RenderScaleGovernorTest, BadIntervalsChangeNothingAndResetGoesBackToFull) {
    RenderScaleGovernor g;
    for (int i = 0; i < 4; ++i) g.Update(3 * kTarget, kTarget);
    ASSERT_FLOAT_EQ(g.scale(), 0.75f);
    // Eight calls are twice the four late frames that cause a drop, so a bad interval taken for a
    // late one would show.
    for (double bad : {-1.0, std::nan("")})
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(g.Update(bad, kTarget), 0.75f);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(g.Update(3 * kTarget, 0.0), 0.75f);
    g.Reset();
    EXPECT_FLOAT_EQ(g.scale(), 1.0f);
}

}  // namespace
}  // namespace bz
