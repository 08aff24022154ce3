// The exact overlap tests the trigger pass measures its pairs with.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/physics/detail/overlap.h"

namespace bz::detail {
namespace {

OverlapBox AxisBox(const Vec3& centre, const Vec3& half) {
    return {centre, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, half};
}

// A box turned by an angle (degrees) about +y.
OverlapBox TurnedBox(const Vec3& centre, const Vec3& half, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    return {centre, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, half};
}

// A unit-half box turned 45 degrees about x (axis 0) or z (axis 2).
OverlapBox TurnedAbout(int axis, const Vec3& centre) {
    const float s = 0.70710678f;
    if (axis == 0) return {centre, {{1, 0, 0}, {0, s, s}, {0, -s, s}}, {1, 1, 1}};
    return {centre, {{s, s, 0}, {-s, s, 0}, {0, 0, 1}}, {1, 1, 1}};
}

OverlapCapsule Sphere(const Vec3& centre, float radius) { return {centre, centre, radius}; }

TEST(OverlapTest, CapsulesAndSpheres) {
    struct Case {
        std::string name;
        OverlapCapsule p, q;
        bool overlap;
    };
    const Case cases[] = {
        {"spheres apart", Sphere({0, 0, 0}, 1), Sphere({2.1f, 0, 0}, 1), false},
        {"spheres overlapping", Sphere({0, 0, 0}, 1), Sphere({1.9f, 0, 0}, 1), true},
        {"spheres just touching", Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1), false},
        {"parallel capsules side by side", {{0, 0, 0}, {0, 4, 0}, 0.5f}, {{0.9f, 1, 0}, {0.9f, 5, 0}, 0.5f}, true},
        {"parallel capsules end to end", {{0, 0, 0}, {0, 4, 0}, 0.5f}, {{0, 5.1f, 0}, {0, 9, 0}, 0.5f}, false},
        // Ends far apart, the middles crossing: an ends-only test misses it.
        {"crossing capsules", {{-3, 0, 0}, {3, 0, 0}, 0.1f}, {{0, 0.15f, -3}, {0, 0.15f, 3}, 0.1f}, true},
        {"crossing capsules just apart", {{-3, 0, 0}, {3, 0, 0}, 0.1f}, {{0, 0.25f, -3}, {0, 0.25f, 3}, 0.1f}, false},
        {"sphere beside a capsule's middle", Sphere({0, 2, 0.55f}, 0.1f), {{0, 0, 0}, {0, 4, 0}, 0.5f}, true},
        {"sphere past a capsule's end", Sphere({0, 4.65f, 0}, 0.1f), {{0, 0, 0}, {0, 4, 0}, 0.5f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.p, c.q), c.overlap) << c.name;
        EXPECT_EQ(Overlaps(c.q, c.p), c.overlap) << c.name << " (swapped)";
    }
}

TEST(OverlapTest, CapsulesAgainstBoxes) {
    struct Case {
        std::string name;
        OverlapCapsule capsule;
        OverlapBox box;
        bool overlap;
    };
    const OverlapBox floor = AxisBox({0, -0.5f, 0}, {15, 0.5f, 18});
    const OverlapBox unit = AxisBox({0, 0, 0}, {1, 1, 1});
    const Case cases[] = {
        {"standing on the floor, sunk a little", {{0, 0.37f, 0}, {0, 1.43f, 0}, 0.38f}, floor, true},
        {"standing just above the floor", {{0, 0.39f, 0}, {0, 1.43f, 0}, 0.38f}, floor, false},
        {"sphere touching a face", Sphere({2, 0, 0}, 1), unit, false},
        {"sphere into a face", Sphere({1.99f, 0, 0}, 1), unit, true},
        // Off a corner: within the radius on each axis, farther than it along the diagonal.
        {"sphere off a corner", Sphere({1.6f, 1.6f, 1.6f}, 1), unit, false},
        {"sphere at a corner", Sphere({1.5f, 1.5f, 1.5f}, 1), unit, true},
        {"through the box, both ends outside", {{-3, 0.5f, 0}, {3, 0.5f, 0}, 0.01f}, unit, true},
        // Both ends beyond the edge's two faces, the middle passing the edge 0.354 off.
        {"past an edge, middle closest", {{2.5f, 0, 0.5f}, {0, 2.5f, 0.5f}, 0.37f}, unit, true},
        {"past an edge, just apart", {{2.5f, 0, 0.5f}, {0, 2.5f, 0.5f}, 0.34f}, unit, false},
        {"turned box: apart on its face", Sphere({1.5f, 0, 0}, 0.4f), TurnedBox({0, 0, 0}, {1, 1, 1}, 0), false},
        // Turned 45 degrees, the box's edge points at the sphere (sqrt 2 from the centre).
        {"turned box: its edge reaches", Sphere({1.5f, 0, 0}, 0.4f), TurnedBox({0, 0, 0}, {1, 1, 1}, 45), true},
    };
    for (const Case& c : cases) EXPECT_EQ(Overlaps(c.capsule, c.box), c.overlap) << c.name;
}

TEST(OverlapTest, BoxesAgainstBoxes) {
    struct Case {
        std::string name;
        OverlapBox p, q;
        bool overlap;
    };
    const OverlapBox unit = AxisBox({0, 0, 0}, {1, 1, 1});
    const Case cases[] = {
        {"apart", unit, AxisBox({2.5f, 0, 0}, {1, 1, 1}), false},
        {"faces touching", unit, AxisBox({2, 0, 0}, {1, 1, 1}), false},
        {"overlapping", unit, AxisBox({1.9f, 1.9f, 0}, {1, 1, 1}), true},
        {"one inside the other", unit, AxisBox({0.2f, 0, 0}, {0.1f, 0.1f, 0.1f}), true},
        {"turned, edge into a face", unit, TurnedBox({2.3f, 0, 0}, {1, 1, 1}, 45), true},
        {"turned, edge short of a face", unit, TurnedBox({2.5f, 0, 0}, {1, 1, 1}, 45), false},
        // Turned about z and about x, one above the other, edge across edge: their faces'
        // axes all overlap at both heights; at 2.9 the cross of the two edges parts them.
        {"edge across edge, apart", TurnedAbout(2, {0, 0, 0}), TurnedAbout(0, {0, 2.9f, 0}), false},
        {"edge across edge, into each other", TurnedAbout(2, {0, 0, 0}), TurnedAbout(0, {0, 2.7f, 0}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.p, c.q), c.overlap) << c.name;
        EXPECT_EQ(Overlaps(c.q, c.p), c.overlap) << c.name << " (swapped)";
    }
}

// The segment-to-box distance against a fine walk along the segment, on random segments
// and turned boxes: never above the walk's least distance, and close to it.
TEST(OverlapTest, SegmentBoxDistanceMatchesAWalkAlongTheSegment) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f), size(0.1f, 1.5f), angle(0.0f, 180.0f);
    auto pointBoxSq = [](const Vec3& p, const OverlapBox& box) {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = std::fabs(Dot(p - box.centre, box.axis[i])) - box.half[i];
            if (x > 0.0f) d += x * x;
        }
        return d;
    };
    int below = 0, far = 0;
    for (int n = 0; n < 300; ++n) {
        const OverlapBox box = TurnedBox({coord(rng), coord(rng), coord(rng)}, {size(rng), size(rng), size(rng)}, angle(rng));
        const Vec3 a{coord(rng), coord(rng), coord(rng)}, b{coord(rng), coord(rng), coord(rng)};
        float walk = pointBoxSq(a, box);
        for (int k = 1; k <= 4000; ++k) walk = std::min(walk, pointBoxSq(a + (b - a) * (k / 4000.0f), box));
        const float exact = SegmentBoxDistanceSq(a, b, box);
        below += exact <= walk + 1e-5f;
        far += std::fabs(std::sqrt(exact) - std::sqrt(walk)) > 5e-3f;
    }
    EXPECT_EQ(below, 300);
    EXPECT_EQ(far, 0);
}

}  // namespace
}  // namespace bz::detail
