#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/spline/bezier_spline.h"

namespace bz {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class BezierSplineTest : public ::testing::Test {
protected:
    BezierSpline* Make(std::vector<Vec3> points, bool loop = false) {
        GameObject* go = world.CreateObject("Path");
        auto* b = go->AddComponent<BezierSpline>();
        b->points = std::move(points);
        b->loop = loop;
        return b;
    }
    World world;
};

// Two straight segments along +x, 0..3 and 3..9, with evenly spaced handles so the point
// at a local parameter u is start + u * segment length.
std::vector<Vec3> TwoStraightSegments() {
    return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}, {7, 0, 0}, {9, 0, 0}};
}

TEST_F(BezierSplineTest, PointsPickTheSegmentFromTheWholePartOfTTimesSegments) {
    BezierSpline* b = Make(TwoStraightSegments());
    EXPECT_EQ(b->CurveCount(), 2);
    EXPECT_EQ(b->ControlPointCount(), 7);
    struct Case {
        float t;
        float x;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.25f, 1.5f}, Case{0.5f, 3}, Case{0.75f, 6}, Case{1.0f, 9}, Case{1.7f, 9},
                   Case{-2.0f, 0}}) {
        ExpectNear(b->GetPoint(c.t), {c.x, 0, 0});
        ExpectNear(b->GetDirection(c.t), {1, 0, 0});
    }
}

TEST_F(BezierSplineTest, ResultsAreInWorldSpace) {
    BezierSpline* b = Make(TwoStraightSegments());
    Transform* tr = b->transform();
    tr->SetPosition({10, 0, 0});
    tr->SetRotation(Quat::Euler(0, 90, 0));  // +x turns to -z
    tr->SetLocalScale({2, 2, 2});
    ExpectNear(b->GetPoint(0.5f), {10, 0, -6});
    ExpectNear(b->GetDirection(0.5f), {0, 0, -1});
    EXPECT_NEAR(b->GetLength(10), 18.0f, 1e-3f);
}

TEST_F(BezierSplineTest, LengthIsTheSumOfNChords) {
    // A quarter-circle-like bend: chords undershoot and converge as n grows.
    BezierSpline* b = Make({{0, 0, 0}, {0.55f, 0, 0}, {1, 0, 0.45f}, {1, 0, 1}});
    EXPECT_EQ(b->GetLength(0), 0.0f);
    EXPECT_EQ(b->GetLength(-3), 0.0f);
    EXPECT_NEAR(b->GetLength(1), std::sqrt(2.0f), 1e-5f);
    float l200 = b->GetLength(200);
    EXPECT_GT(l200, b->GetLength(4));
    EXPECT_NEAR(l200, 1.5708f, 2e-3f);
    BezierSpline* straight = Make(TwoStraightSegments());
    for (int n : {1, 2, 7, 200}) EXPECT_NEAR(straight->GetLength(n), 9.0f, 1e-3f) << n;
}

TEST_F(BezierSplineTest, LoopingPathEndsWhereItBegins) {
    // A closed loop of four segments around the origin; the file's last point is ignored.
    std::vector<Vec3> pts = {{1, 0, 0},  {1, 0, 0.55f},  {0.55f, 0, 1},  {0, 0, 1},  {-0.55f, 0, 1},
                             {-1, 0, 0.55f}, {-1, 0, 0}, {-1, 0, -0.55f}, {-0.55f, 0, -1}, {0, 0, -1},
                             {0.55f, 0, -1}, {1, 0, -0.55f}, {5, 5, 5}};
    BezierSpline* loop = Make(pts, true);
    EXPECT_EQ(loop->CurveCount(), 4);
    ExpectNear(loop->GetPoint(1.0f), loop->GetPoint(0.0f));
    ExpectNear(loop->GetPoint(0.25f), {0, 0, 1});
    ExpectNear(loop->GetDirection(0.0f), {0, 0, 1});
    ExpectNear(loop->GetDirection(1.0f), {0, 0, 1}, 1e-3f);
    EXPECT_NEAR(loop->GetLength(400), 2.0f * 3.14159f, 0.02f);
    BezierSpline* open = Make(pts, false);
    ExpectNear(open->GetPoint(1.0f), {5, 5, 5});
}

// A NaN parameter (a progress divided by a zero length) once became a segment index far
// outside the points; every non-finite parameter now reads as the start of the path.
TEST_F(BezierSplineTest, NonFiniteParameterReadsAsTheStart) {
    BezierSpline* b = Make(TwoStraightSegments());
    b->transform()->SetPosition({0, 1, 0});
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(t);
        ExpectNear(b->GetPoint(t), {0, 1, 0});
        ExpectNear(b->GetDirection(t), {1, 0, 0});
        ExpectNear(b->GetVelocity(t), {3, 0, 0});
    }
}

TEST_F(BezierSplineTest, TooFewPointsGiveTheFirstPointOrTheObject) {
    BezierSpline* three = Make({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(three->CurveCount(), 0);
    ExpectNear(three->GetPoint(0.5f), {1, 2, 3});
    ExpectNear(three->GetDirection(0.5f), {0, 0, 0});
    EXPECT_EQ(three->GetLength(10), 0.0f);
    BezierSpline* none = Make({});
    none->transform()->SetPosition({4, 0, 0});
    ExpectNear(none->GetPoint(0.3f), {4, 0, 0});
}

}  // namespace
}  // namespace bz
