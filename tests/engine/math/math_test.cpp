/*
 * Checks the vector, quaternion and scalar helpers against literal or hand-derived results.
 * Rotations are mostly judged by where they send a unit axis, because q and -q are the same
 * rotation and comparing components would tell them apart. Vectors and angles are compared within
 * a tolerance, while the scalar helpers must match exactly. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "engine/math/mathf.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

TEST(EulerTest, RoundTripsIntoZeroTo360) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{0, 180, 0}, {0, 180, 0}},   {{-90, 0, 0}, {270, 0, 0}},
        {{90, 0, 0}, {90, 0, 0}},     {{10, 20, 30}, {10, 20, 30}}, {{0, -45, 0}, {0, 315, 0}},
        {{30, 200, 350}, {30, 200, 350}}, {{0, 0, -90}, {0, 0, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        // Components are compared without wrapping, so 359.999 where 0 is expected would fail. At
        // pitch 90 and 270 yaw and roll turn about the same line, and those cases expect both to
        // be 0.
        ExpectNear(Quat::Euler(c.in).EulerAngles(), c.out, 2e-3f);
    }
}

TEST(EulerTest, ConventionTurnsForwardAsTheGameExpects) {
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});  // yaw turns +z to +x
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});  // pitch tips forward down
    ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), {0, 1, 0});    // roll lifts +x
    // Roll first, then pitch, then yaw.
    Quat q = Quat::Euler(90, 90, 0);
    // Pitch takes up to +z, then yaw takes that to +x. In the other order yaw would leave up alone
    // and the result would be +z.
    ExpectNear(q * Vec3::Up(), Quat::Euler(0, 90, 0) * (Quat::Euler(90, 0, 0) * Vec3::Up()));
    ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
}

TEST(SlerpTest, TurnsOnTheArcAndScalesLinearly) {
    // Quarter turn from +x (length 1) to +z (length 3): halfway is 45 degrees at length 2.
    Vec3 mid = Slerp({1, 0, 0}, {0, 0, 3}, 0.5f);
    ExpectNear(mid, Vec3{std::sqrt(2.0f), 0, std::sqrt(2.0f)});
    ExpectNear(Slerp({1, 0, 0}, {0, 0, 3}, 2.0f), {0, 0, 3});   // t clamped
    ExpectNear(Slerp({1, 0, 0}, {0, 0, 3}, -1.0f), {1, 0, 0});
    ExpectNear(Slerp({4, 0, 0}, {0, 0, 0}, 0.25f), {3, 0, 0});  // towards zero: linear shrink
    ExpectNear(Slerp({0, 0, 0}, {0, 2, 0}, 0.5f), {0, 1, 0});
    // Straight blending would give the zero vector here, and the two inputs define no plane to
    // turn in.
    Vec3 opposite = Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);       // any perpendicular, length kept
    EXPECT_NEAR(opposite.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(opposite.x, 0.0f, 1e-4f);
}

TEST(SmoothDampTest, MatchesTheCriticallyDampedStep) {
    // Hand computation: s = 0.5, dt = 0.02 -> omega = 4, x = 0.08,
    // e = 1 / (1 + 0.08 + 0.48 * 0.0064 + 0.235 * 0.000512) = 0.922907...
    Vec3 vel;
    Vec3 out = SmoothDamp({0, 0, 0}, {10, 0, 0}, vel, 0.5f, 0.02f);
    double x = 0.08;
    double e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    double change = -10.0;
    // temp is 4 * -10 * 0.02 = -0.8, which makes v about 2.95 and o about 0.03: most of the first
    // step goes into speed.
    double temp = (0.0 + 4.0 * change) * 0.02;
    double v = (0.0 - 4.0 * temp) * e;
    double o = 10.0 + (change + temp) * e;
    EXPECT_NEAR(out.x, o, 1e-4);
    EXPECT_NEAR(vel.x, v, 1e-4);
    // Never overshoots; once there it stays with zero velocity.
    Vec3 p;
    Vec3 v2;
    for (int i = 0; i < 2000; ++i) {
        // With s = 0.05 omega is 40 and x is 4, so the step is longer than the smoothing time,
        // which is where overshoot would show.
        p = SmoothDamp(p, {10, 0, 0}, v2, 0.05f, 0.1f);
        ASSERT_LE(p.x, 10.0f + 1e-5f);
    }
    EXPECT_NEAR(p.x, 10.0f, 1e-3f);
}

TEST(QuatTest, NlerpTakesTheShortArcAndClamps) {
    Quat a = Quat::Euler(0, 0, 0);
    Quat b = Quat::Euler(0, 90, 0);
    ExpectNear(Nlerp(a, b, 0.5f) * Vec3::Forward(), Vec3{std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    // The same rotation as b with all signs flipped. Blending it as it stands would go the long
    // way and face (-0.707, 0, -0.707).
    Quat negB{-b.x, -b.y, -b.z, -b.w};
    ExpectNear(Nlerp(a, negB, 0.5f) * Vec3::Forward(), Vec3{std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    ExpectNear(Nlerp(a, b, 3.0f) * Vec3::Forward(), {1, 0, 0});
}

TEST(ScalarTest, ClampAndMoveTowards) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Clamp(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.125f), 0.125f);
    // The remaining 0.1 is less than the step, so the result must be the target itself, not 1.025.
    EXPECT_EQ(MoveTowards(0.9f, 1.0f, 0.125f), 1.0f);
    ExpectNear(MoveTowards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 1.0f), {0.6f, 0.8f, 0});
}

}  // namespace
}  // namespace bz
