#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/world.h"
#include "engine/spline/register.h"
#include "engine/spline/spline.h"

namespace bz {
namespace {

SplineNode Node(Vec3 p, Vec3 d) { return SplineNode{p, d}; }

// A straight spline along +z from 0 to 10 (handles 1 unit in, so t is not uniform).
std::vector<SplineNode> Straight10() {
    // The control points along z are 0, 1, 9 and 10. At t = 0.1 the curve is at 0.243 + 0.243 +
    // 0.01 = 0.496 rather than 1, so taking distance / length as t would be about half a unit off
    // there.
    return {Node({0, 0, 0}, {0, 0, 1}), Node({0, 0, 10}, {0, 0, 11})};
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Arc length by a very fine chord sum of the same Bezier, as the reference.
double ReferenceLength(const SplineNode& a, const SplineNode& b, double tEnd = 1.0) {
    // A node stores one handle, as a point and not as an offset. The handle leading into b is its
    // mirror image through the position: for b at z = 10 with its handle at 11, the third control
    // point is 2 * 10 - 11 = 9.
    Vec3 p[4] = {a.position, a.direction, b.position * 2.0f - b.direction, b.position};
    auto at = [&](double t) {
        double u = 1.0 - t;
        double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        double x = 0, y = 0, z = 0;
        for (int i = 0; i < 4; ++i) {
            x += w[i] * p[i].x;
            y += w[i] * p[i].y;
            z += w[i] * p[i].z;
        }
        return std::array<double, 3>{x, y, z};
    };
    // Chords cut corners, so the sum falls slightly short; this many keep the error far below the
    // 0.1 % tolerance, and doubles keep the tiny additions from being rounded away.
    const int n = 200000;
    double total = 0;
    auto prev = at(0);
    for (int k = 1; k <= n; ++k) {
        auto q = at(tEnd * k / n);
        total += std::sqrt((q[0] - prev[0]) * (q[0] - prev[0]) + (q[1] - prev[1]) * (q[1] - prev[1]) +
                           (q[2] - prev[2]) * (q[2] - prev[2]));
        prev = q;
    }
    return total;
}

TEST(SplineTest, StraightSplineOfLengthTenSamplesWhereExpected) {
    Spline s;
    s.SetNodes(Straight10());
    EXPECT_NEAR(s.length(), 10.0f, 1e-4f);
    for (float d : {0.0f, 5.0f, 10.0f}) {
        auto sample = s.GetSampleAtDistance(d);
        ASSERT_TRUE(sample) << d;
        ExpectNear(sample->location, {0, 0, d});
        ExpectNear(sample->tangent, {0, 0, 1});
        EXPECT_NEAR(sample->distance, d, 1e-6f);
        ExpectNear(sample->rotation * Vec3::Forward(), {0, 0, 1});
        ExpectNear(sample->rotation * Vec3::Up(), {0, 1, 0});
    }
    EXPECT_EQ(s.GetSampleAtDistance(10.0f)->timeInCurve, 1.0f);
}

TEST(SplineTest, DistancesOutsideTheSplineAreRefusedNotClamped) {
    Spline s;
    s.SetNodes(Straight10());
    // NaN compares false with everything, so a check of the form d < 0 || d > length would let it
    // through; listing it holds the range test to refusing it.
    for (float d : {-0.5f, 10.5f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(s.GetSampleAtDistance(d)) << d;
    // Rounding slack at the ends is clamped, not refused.
    auto end = s.GetSampleAtDistance(10.0005f);
    // This overshoots by 0.0005 and is accepted, while 10.5 above is refused, so the slack lies
    // somewhere between those two overshoots.
    ASSERT_TRUE(end);
    ExpectNear(end->location, {0, 0, 10});

    Spline empty;
    empty.SetNodes({});
    EXPECT_FALSE(empty.GetSampleAtDistance(0.0f));
    EXPECT_EQ(empty.length(), 0.0f);
    EXPECT_TRUE(empty.curves().empty());
}

TEST(SplineTest, DegenerateSplinesStillSampleAtZero) {
    Spline single;
    single.SetNodes({Node({1, 2, 3}, {1, 2, 4})});
    EXPECT_EQ(single.length(), 0.0f);
    auto s = single.GetSampleAtDistance(0.0f);
    ASSERT_TRUE(s);
    ExpectNear(s->location, {1, 2, 3});
    ExpectNear(s->tangent, {0, 0, 1});
    EXPECT_FALSE(single.GetSampleAtDistance(0.5f));

    // Two nodes on one spot with handles on the node: length 0, one valid sample.
    Spline point;
    point.SetNodes({Node({0, 0, 0}, {0, 0, 0}), Node({0, 0, 0}, {0, 0, 0})});
    EXPECT_EQ(point.length(), 0.0f);
    ASSERT_TRUE(point.GetSampleAtDistance(0.0f));
    // With position and handle equal there is no direction to normalise; dividing by the zero
    // length would put NaN in the rotation.
    EXPECT_TRUE(std::isfinite(point.GetSampleAtDistance(0.0f)->rotation.w));
}

struct CurveCase {
    const char* name;
    SplineNode a, b;
};

// Shapes like the saw's: a bar with a tight turn at the tip, an S bend, a handle that sits
// on its node (zero speed at one end), a hairpin.
const CurveCase kCurves[] = {
    {"straight_uneven", Node({0, 0, 0}, {0, 0.2f, 0}), Node({0, 8, 0}, {0, 8.1f, 0})},
    {"quarter_turn", Node({0, 0, 0}, {0, 0.55f, 0}), Node({1, 1, 0}, {1.55f, 1, 0})},
    {"s_bend", Node({0, 0, 0}, {3, 0, 0}), Node({2, 4, 0}, {5, 4, 0})},
    {"saw_tip_turn", Node({0, -3.68f, 0.1f}, {0, -4.5f, 0.1f}), Node({0, -3.68f, -0.1f}, {0, -2.86f, -0.1f})},
    {"handle_on_node", Node({0, 0, 0}, {0, 0, 0}), Node({3, 1, 2}, {4, 1, 2})},
    {"hairpin", Node({0, 0, 0}, {5, 0, 0}), Node({0, 0.5f, 0}, {-5, 0.5f, 0})},
};

TEST(SplineTest, CurveLengthsAndDistancesAreWithinATenthOfAPercent) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        Spline s;
        s.SetNodes({c.a, c.b});
        double ref = ReferenceLength(c.a, c.b);
        EXPECT_NEAR(s.length(), ref, ref * 1e-3);
        // The sample at a distance sits where the reference arc length is that distance.
        for (float f : {0.1f, 0.37f, 0.5f, 0.81f}) {
            // Distances are fractions of the reference length, and the largest, 0.81, leaves room
            // for a small length error without running off the end.
            float d = static_cast<float>(ref) * f;
            auto sample = s.GetSampleAtDistance(d);
            ASSERT_TRUE(sample);
            // Checks the round trip: the sampler turns d into a t, and the reference length up to
            // that t has to give d back. This catches a wrong t even when the total length is
            // right.
            EXPECT_NEAR(ReferenceLength(c.a, c.b, sample->timeInCurve), d, ref * 1e-3) << f;
        }
    }
}

TEST(SplineTest, SamplesInterpolateUpScaleAndRollAndCrossCurves) {
    Spline s;
    SplineNode a = Node({0, 0, 0}, {0, 0, 1});
    SplineNode b = Node({0, 0, 10}, {0, 0, 11});
    SplineNode c = Node({0, 0, 20}, {0, 0, 21});
    b.scale = {3, 5};
    b.roll = 90.0f;
    s.SetNodes({a, b, c});
    ASSERT_EQ(s.curves().size(), 2u);
    EXPECT_NEAR(s.length(), 20.0f, 1e-3f);
    // Distance 10 is the joint at b. Whether the sample comes from the end of the first curve or
    // the start of the second, it has to carry b's scale and roll.
    auto mid = s.GetSampleAtDistance(10.0f);
    ASSERT_TRUE(mid);
    EXPECT_NEAR(mid->scale.x, 3.0f, 1e-4f);
    EXPECT_NEAR(mid->scale.y, 5.0f, 1e-4f);
    // Roll 90 about +z turns the sample's up from +y to -x.
    ExpectNear(mid->rotation * Vec3::Up(), {-1, 0, 0}, 1e-3f);
    auto later = s.GetSampleAtDistance(15.0f);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->curveIndex, 1);
    ExpectNear(later->location, {0, 0, 15}, 1e-3f);
}

// Records which curves announced a change, and the spline length they saw.
struct ChangeLog {
    std::vector<int> curves;
    std::vector<float> lengths;
    std::vector<Subscription> subs;
    void Listen(Spline& s) {
        subs.clear();
        for (size_t i = 0; i < s.curves().size(); ++i)
            subs.push_back(s.curves()[i]->changed.Subscribe([this, &s, i](CubicBezierCurve&) {
                // The index is the curve's place when Listen ran. Curves added later are not heard
                // until Listen is called again.
                curves.push_back(static_cast<int>(i));
                lengths.push_back(s.length());
            }));
    }
};

class SplineChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.SetNodes({Node({0, 0, 0}, {0, 0, 1}), Node({0, 0, 3}, {0, 0, 4}), Node({0, 0, 6}, {0, 0, 7}),
                    Node({0, 0, 9}, {0, 0, 10})});
        log.Listen(s);
    }
    // Declared before log, so it is destroyed after it: the log's listeners hold a reference to
    // this spline.
    Spline s;
    ChangeLog log;
};

// Node i ends curve i - 1 and starts curve i, so an inner node touches two curves and an end node
// one. Comparing whole vectors also fixes the order, lower index first, and rules out repeated
// notices.
TEST_F(SplineChangeTest, EachWrittenNodeTellsTheCurvesNextToIt) {
    struct Case {
        int node;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{0, {0}}, Case{1, {0, 1}}, Case{2, {1, 2}}, Case{3, {2}}}) {
        log.curves.clear();
        SplineNode n = *s.GetNode(c.node);
        n.position.x += 1.0f;
        ASSERT_TRUE(s.SetNode(c.node, n));
        EXPECT_EQ(log.curves, c.expected) << "node " << c.node;
    }
}

TEST_F(SplineChangeTest, ListenersSeeTheNewLengthAndUnchangedWritesAreSilent) {
    ASSERT_TRUE(s.SetNode(3, Node({0, 0, 12}, {0, 0, 13})));
    // Curve 2 now runs from z = 6 to 12, making 3 + 3 + 6 = 12. The length is read inside the
    // callback, so the spline has to update its total before it notifies.
    ASSERT_EQ(log.lengths.size(), 1u);
    EXPECT_NEAR(log.lengths[0], 12.0f, 1e-3f);
    ASSERT_TRUE(s.SetNodeDirection(3, {0, 0, 14}));
    ASSERT_TRUE(s.SetNodePosition(3, {0, 0, 13}));
    ASSERT_EQ(log.lengths.size(), 3u);
    EXPECT_NEAR(log.lengths[2], 13.0f, 1e-3f);
    EXPECT_NEAR(s.length(), 13.0f, 1e-3f);
    log.curves.clear();
    // Writing back the same value succeeds but is silent: the result tells that the index was
    // valid, not that anything changed.
    EXPECT_TRUE(s.SetNode(1, *s.GetNode(1)));
    EXPECT_TRUE(log.curves.empty());
    EXPECT_FALSE(s.SetNode(4, SplineNode{}));
    EXPECT_FALSE(s.SetNode(-1, SplineNode{}));
    EXPECT_TRUE(log.curves.empty());
}

TEST_F(SplineChangeTest, NodeListChangesAreAnnounced) {
    std::vector<NodeListChange> changes;
    Subscription sub = s.nodeListChanged.Subscribe([&](const NodeListChange& c) { changes.push_back(c); });
    s.AddNode(Node({0, 0, 12}, {0, 0, 13}));
    EXPECT_EQ(s.curves().size(), 4u);
    EXPECT_NEAR(s.length(), 12.0f, 1e-3f);
    EXPECT_TRUE(s.InsertNode(0, Node({0, 0, -3}, {0, 0, -2})));
    EXPECT_TRUE(s.RemoveNode(2));
    EXPECT_FALSE(s.RemoveNode(9));
    EXPECT_FALSE(s.InsertNode(7, SplineNode{}));
    // Five calls, three entries: the refused removal and insertion announce nothing.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, NodeListChange::Kind::Added);
    EXPECT_EQ(changes[0].index, 4);
    EXPECT_EQ(changes[1].kind, NodeListChange::Kind::Inserted);
    EXPECT_EQ(changes[2].kind, NodeListChange::Kind::Removed);
    EXPECT_EQ(changes[2].index, 2);
    EXPECT_EQ(s.nodeCount(), 5);
    EXPECT_EQ(s.curves().size(), 4u);
}

TEST_F(SplineChangeTest, DeadListenersAreSafe) {
    // A dropped subscription is never called.
    log.subs[0].Reset();
    s.SetNodePosition(0, {1, 0, 0});
    EXPECT_TRUE(log.curves.empty());

    // A listener that unsubscribes itself and another one while being called.
    int calls = 0;
    Subscription a, b;
    a = s.curveChanged.Subscribe([&](CubicBezierCurve&) {
        ++calls;
        a.Reset();
        b.Reset();
    });
    b = s.curveChanged.Subscribe([&](CubicBezierCurve&) { ++calls; });
    s.SetNodePosition(1, {1, 0, 3});  // two curves change
    // Node 1 raises curveChanged twice. In the first round a runs and removes itself and b, so b
    // is skipped in that same round and the second round finds no one.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.curveChanged.listenerCount(), 0u);

    // Subscriptions that outlive their curves (removed nodes) and their spline.
    s.SetNodes({});
    // The curves are already gone here, so releasing these handles must not reach into them.
    log.subs.clear();
    auto* other = new Spline;
    Subscription late = other->nodeListChanged.Subscribe([](const NodeListChange&) {});
    delete other;
    late.Reset();
}

// The saw's shape (assets/templates/player/chainsaw.json): down a bar, round the tip, back
// up, with the blade's up out of its plane, as the teeth ride it.
std::vector<SplineNode> SawLoop(float length) {
    const Vec3 up{0, 0, 1};
    return {{{-0.2f, 0, 0}, {-0.2f, -0.1f, 0}, up},
            {{-0.2f, -length, 0}, {-0.2f, -length - 0.11f, 0}, up},
            {{0, -length - 0.2f, 0}, {0.11f, -length - 0.2f, 0}, up},
            {{0.2f, -length, 0}, {0.2f, -length + 0.11f, 0}, up},
            {{0.2f, 0, 0}, {0.2f, 0.1f, 0}, up}};
}

// Points along the whole spline by a fine chord walk, as the reference for a location at a
// distance (interpolated between neighbouring points).
struct FineWalk {
    std::vector<double> distance;
    std::vector<Vec3> point;
    explicit FineWalk(const Spline& s) {
        for (const auto& c : s.curves()) {
            for (int k = 0; k <= 20000; ++k) {
                const Vec3 p = c->GetLocation(static_cast<float>(k) / 20000.0f);
                distance.push_back(point.empty() ? 0.0 : distance.back() + Distance(p, point.back()));
                point.push_back(p);
            }
        }
    }
    Vec3 At(double d) const {
        size_t j = static_cast<size_t>(std::lower_bound(distance.begin(), distance.end(), d) - distance.begin());
        j = std::clamp<size_t>(j, 1, distance.size() - 1);
        const double span = distance[j] - distance[j - 1];
        const float f = span > 0.0 ? static_cast<float>((d - distance[j - 1]) / span) : 0.0f;
        return point[j - 1] + (point[j] - point[j - 1]) * f;
    }
};

float AngleBetween(const Quat& a, const Quat& b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(1.0f, d)) * 57.29578f;
}

// Poses from the tables lie where the arc length says (against a fine chord walk) and turn
// as full samples do, along the whole spline, for straight, bent, rolled and saw-shaped
// paths; outside the spline they are refused as samples are.
TEST(SplinePoseTest, PosesAgreeWithSamplesEverywhere) {
    SplineNode rolled = Node({0, 0, 4}, {2, 0, 6});
    rolled.roll = 90.0f;
    const struct {
        const char* name;
        std::vector<SplineNode> nodes;
    } cases[] = {
        {"straight", Straight10()},
        {"bent", {Node({0, 0, 0}, {0, 0, 3}), Node({5, 0, 5}, {8, 0, 5})}},
        {"rolled", {Node({0, 0, 0}, {0, 1, 2}), rolled}},
        {"saw", SawLoop(4.0f)},
        {"short saw", SawLoop(0.5f)},
    };
    for (const auto& c : cases) {
        Spline s;
        s.SetNodes(c.nodes);
        const float len = s.length();
        const FineWalk walk(s);
        float worstMove = 0.0f, worstTurn = 0.0f;
        for (int k = 0; k <= 997; ++k) {
            const float d = len * static_cast<float>(k) / 997.0f;
            const auto sample = s.GetSampleAtDistance(d);
            Vec3 location;
            Quat rotation;
            ASSERT_TRUE(sample) << c.name << " " << d;
            ASSERT_TRUE(s.GetPoseAtDistance(d, location, rotation)) << c.name << " " << d;
            worstMove = std::max(worstMove, Distance(location, walk.At(d)));
            worstTurn = std::max(worstTurn, AngleBetween(rotation, sample->rotation));
        }
        EXPECT_LT(worstMove, 5e-4f) << c.name;
        EXPECT_LT(worstTurn, 0.2f) << c.name;
        Vec3 location{7, 7, 7};
        Quat rotation;
        EXPECT_FALSE(s.GetPoseAtDistance(len * 1.01f + 0.1f, location, rotation)) << c.name;
        EXPECT_FALSE(s.GetPoseAtDistance(-0.1f, location, rotation)) << c.name;
        EXPECT_FALSE(s.GetPoseAtDistance(std::numeric_limits<float>::quiet_NaN(), location, rotation)) << c.name;
        EXPECT_EQ(location, (Vec3{7, 7, 7})) << c.name << ": a refusal writes nothing";
    }
}

// Poses read, then the blade lengthened (by node writes, or by a direct write of the whole
// list): the next poses follow the new shape, not the tables of the old one.
TEST(SplinePoseTest, PosesFollowAChangedShape) {
    for (bool direct : {false, true}) {
        Spline s;
        s.SetNodes(SawLoop(2.0f));
        Vec3 location;
        Quat rotation;
        for (float d = 0.0f; d <= s.length(); d += 0.1f) ASSERT_TRUE(s.GetPoseAtDistance(d, location, rotation));
        const std::vector<SplineNode> longer = SawLoop(3.0f);
        if (direct) {
            s.SetNodes(longer);
        } else {
            for (int i = 0; i < s.nodeCount(); ++i) s.SetNode(i, longer[static_cast<size_t>(i)]);
        }
        const FineWalk walk(s);
        for (float d : {1.0f, 2.5f, 0.5f * s.length(), s.length() - 1.0f}) {
            ASSERT_TRUE(s.GetPoseAtDistance(d, location, rotation)) << direct << " " << d;
            ExpectNear(location, walk.At(d), 5e-4f);
        }
        ExpectNear(location, {0.2f, -1.0f, 0.0f}, 1e-3f);
    }
}

TEST(SplineTest, TemplateCopiesAndFilesCarryTheNodes) {
    RegisterSplineTypes();
    World world;
    Template t;
    Spline* original = t.root()->AddComponent<Spline>();
    original->SetNodes(Straight10());
    int calls = 0;
    Subscription sub = original->curveChanged.Subscribe([&](CubicBezierCurve&) { ++calls; });

    GameObject* copy = world.Instantiate(t);
    Spline* s = copy->GetComponent<Spline>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nodes(), original->nodes());
    EXPECT_NEAR(s->length(), 10.0f, 1e-4f);
    s->SetNodePosition(1, {0, 0, 20});
    EXPECT_EQ(calls, 0);  // listeners stay with the original

    const FieldInfo* f = TypeRegistry::Get().Find<Spline>()->FindField("nodes");
    ASSERT_NE(f, nullptr);
    // Resolves no objects or assets: the node fields read below are plain numbers and need
    // neither.
    struct NoContext : LoadContext {
        GameObject* FindObject(std::string_view) override { return nullptr; }
        std::shared_ptr<Asset> FindAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
    } ctx;
    auto j = nlohmann::json::parse(R"([{"position": [0,0,0], "direction": [0,0,1]},
                                       {"position": [0,0,4], "direction": [0,0,5], "up": [0,0,1], "roll": 30}])");
    // An empty string means success. The length of 4 afterwards shows that reading rebuilt the
    // curves, not just the node list.
    EXPECT_EQ(f->read(*s, j, ctx), "");
    EXPECT_NEAR(s->length(), 4.0f, 1e-4f);
    EXPECT_EQ(s->GetNode(1)->roll, 30.0f);
    EXPECT_EQ(f->write(*s)[1]["roll"], 30.0f);
    auto bad = nlohmann::json::parse(R"([{"position": [0,0,0]}])");
    EXPECT_NE(f->read(*s, bad, ctx).find("direction"), std::string::npos);
}

}  // namespace
}  // namespace bz

namespace bz {
namespace {

// Structured values say what they are: a spline's nodes are a list of records.
TEST(SplineReflectionTest, NodesAreAListOfRecords) {
    RegisterSplineTypes();
    const TypeInfo* spline = TypeRegistry::Get().Find<Spline>();
    ASSERT_NE(spline, nullptr);
    const FieldInfo* nodes = spline->FindField("nodes");
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->kind, FieldKind::List);
    EXPECT_EQ(nodes->elementKind, FieldKind::Record);
    // For this list of records, detail carries the name of the record type.
    EXPECT_EQ(nodes->detail, "SplineNode");
    EXPECT_STREQ(FieldKindName(nodes->elementKind), "record");
}

}  // namespace
}  // namespace bz
