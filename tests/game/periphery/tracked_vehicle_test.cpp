// The tracked vehicle driven from the two axes: its move and turn per frame, the tracks'
// speeds and the wheels' turns by forward, backward, turning on the spot and both at once,
// the stop when both axes are 0, and divisors of 0 that must not poison the tracks.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/services/run_summary.h"
#include "game/periphery/track_driver.h"
#include "game/periphery/tracked_vehicle_controller.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

using Vehicle = TrackedVehicleController;

void ExpectNear(const bz::Vec3& a, const bz::Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A vehicle tilted on a slope (so its own axes differ from the world's) with two tracks on
// straight paths 4 units long and one wheel a side; the axes come from an on-screen feed,
// which reads exactly the value the test sets.
class VehicleTest : public GameTest {
protected:
    void SetUp() override {
        bz::GameObject* body = Obj("Vehicle");
        body->transform()->SetPosition({1, 0.5f, 2});
        body->transform()->SetRotation(bz::Quat::Euler(-10, 30, 0));
        vehicle = body->AddComponent<Vehicle>();
        for (int side = 0; side < 2; ++side) {
            bz::GameObject* track = Obj(side == 0 ? "TrackLeft" : "TrackRight", body);
            auto* path = track->AddComponent<bz::BezierSpline>();
            path->points = {{0, 0, -2}, {0, 0, -2.0f / 3.0f}, {0, 0, 2.0f / 3.0f}, {0, 0, 2}};
            TrackDriver* driver = track->AddComponent<TrackDriver>();
            driver->bezierSpline = path;
            driver->items = {Obj("Shoe", track)->transform(), Obj("Shoe", track)->transform()};
            bz::Transform* wheel = Obj("Wheel", body)->transform();
            wheel->SetLocalRotation(bz::Quat::Euler(0, 0, 0));
            (side == 0 ? vehicle->trackLeft : vehicle->trackRight) = driver;
            (side == 0 ? vehicle->wheelsLeft : vehicle->wheelsRight).push_back(wheel);
        }
    }

    void Axes(float vertical, float horizontal) {
        bz::Input::SetAxisFeed("Vertical", vertical);
        bz::Input::SetAxisFeed("Horizontal", horizontal);
    }
    TrackDriver& Left() { return *vehicle->trackLeft; }
    TrackDriver& Right() { return *vehicle->trackRight; }
    bz::Transform& WheelLeft() { return *vehicle->wheelsLeft[0]; }
    bz::Transform& WheelRight() { return *vehicle->wheelsRight[0]; }

    Vehicle* vehicle = nullptr;
};

// How far a wheel has turned about its own x axis since it stood at identity: the sign of
// the turn shows in where its up vector went (towards +z for a positive turn).
float WheelTurn(const bz::Transform& wheel) {
    const bz::Vec3 up = wheel.localRotation() * bz::Vec3::Up();
    return std::atan2(up.z, up.y) * bz::kRad2Deg;
}

TEST_F(VehicleTest, FirstFrameMeasuresTheLeftTrack) {
    vehicle->trackLengthPrecision = 1;
    Step();
    EXPECT_NEAR(vehicle->trackLength, 4.0f, 1e-5f);
}

TEST_F(VehicleTest, MoveTurnTrackSpeedsAndWheelTurnsFollowTheAxes) {
    const float dt = 0.05f;
    const float move = 3.141592f, turn = 180.0f, length = 4.0f;
    const float c1 = 3.1415927f / 3.141592f;  // turning weight of a full horizontal input
    const float w = dt * 360.0f * move / (0.5f * 6.2831855f);
    struct Case {
        const char* what;
        float vertical, horizontal;
    };
    const Case cases[] = {
        {"forward", 1.0f, 0.0f},
        {"backward", -1.0f, 0.0f},
        {"on the spot, right", 0.0f, 1.0f},
        {"on the spot, left", 0.0f, -1.0f},
        {"half forward, turning left", 0.5f, -0.5f},
        {"full back, turning right", -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bz::Transform* tr = vehicle->transform();
        tr->SetPosition({1, 0.5f, 2});
        tr->SetRotation(bz::Quat::Euler(-10, 30, 0));
        WheelLeft().SetLocalRotation(bz::Quat::Identity());
        WheelRight().SetLocalRotation(bz::Quat::Identity());
        const bz::Vec3 start = tr->position();
        const bz::Quat startRotation = tr->rotation();
        Axes(c.vertical, c.horizontal);
        Step(1, dt);

        EXPECT_EQ(vehicle->verticalInput, c.vertical);
        EXPECT_EQ(vehicle->horizontalInput, c.horizontal);
        ExpectNear(tr->position(), start + startRotation * bz::Vec3::Forward() * (c.vertical * dt * move));
        const bz::Quat expected = startRotation * bz::Quat::Euler(0, c.horizontal * turn * dt, 0);
        EXPECT_LT(bz::Angle(tr->rotation(), expected), 0.05f);

        const float cw = c.horizontal * c1;
        EXPECT_NEAR(Left().speed, -move / length * (c.vertical + cw), 1e-5f);
        EXPECT_NEAR(Right().speed, -move / length * (c.vertical - cw), 1e-5f);
        EXPECT_NEAR(WheelTurn(WheelLeft()), w * (c.vertical + cw), 1e-2f);
        EXPECT_NEAR(WheelTurn(WheelRight()), w * (c.vertical - cw), 1e-2f);
    }
}

TEST_F(VehicleTest, TurningOnTheSpotRunsTheTracksAndWheelsOppositeAtEqualSpeed) {
    Axes(0.0f, 1.0f);
    Step();
    EXPECT_GT(Left().speed, 0.0f - 1.0f);
    EXPECT_LT(Left().speed, 0.0f);
    EXPECT_FLOAT_EQ(Right().speed, -Left().speed);
    EXPECT_GT(-Left().speed * 4.0f / 3.141592f, 1.0f) << "the turning weight is a little over 1";
    EXPECT_NEAR(WheelTurn(WheelRight()), -WheelTurn(WheelLeft()), 1e-4f);
}

TEST_F(VehicleTest, BothAxesAtZeroStopTheTracksAtOnceAndNothingMoves) {
    Axes(1.0f, 0.5f);
    Step(3);
    ASSERT_NE(Left().speed, 0.0f);
    const bz::Vec3 at = vehicle->transform()->position();
    const bz::Quat facing = vehicle->transform()->rotation();
    const bz::Quat wheel = WheelLeft().localRotation();
    const float progress = Left().progress;
    Axes(0.0f, 0.0f);
    Step(1);
    EXPECT_EQ(Left().speed, 0.0f);
    EXPECT_EQ(Right().speed, 0.0f);
    Step(5);
    ExpectNear(vehicle->transform()->position(), at, 0.0f);
    EXPECT_EQ(bz::Angle(vehicle->transform()->rotation(), facing), 0.0f);
    EXPECT_EQ(bz::Angle(WheelLeft().localRotation(), wheel), 0.0f);
    EXPECT_EQ(Left().progress, progress) << "a stopped track stands";
}

TEST_F(VehicleTest, NamedAxesComeFromTheKeys) {
    vehicle->verticalAxis = "Horizontal";
    vehicle->horizontalAxis = "Nothing";
    Axes(0.0f, 0.75f);
    Step();
    EXPECT_EQ(vehicle->verticalInput, 0.75f);
    EXPECT_EQ(vehicle->horizontalInput, 0.0f);
}

// A path of no length or a speed or radius of 0 once made the speeds divide by zero; the NaN
// progress never wrapped and reached the path's segment lookup as an index outside it.
TEST_F(VehicleTest, DivisorsOfZeroLeaveTheSpeedsAtZeroAndEverythingFinite) {
    struct Case {
        const char* what;
        float moveSpeed, wheelRadius;
        std::vector<bz::Vec3> points;  // empty: the default path, 3 units long
        bool tracksRun;
        bool wheelsTurn;
    };
    const bz::Vec3 origin{0, 0, 0}, ahead{0, 0, 1};
    const Case cases[] = {
        {"path of length 0", 3.141592f, 0.5f, {origin, origin, origin, origin}, false, true},
        // Rounding leaves a few millionths: the speed runs to a million laps a second, which
        // the progress must still wrap into the path.
        {"path of nearly no length", 3.141592f, 0.5f, {ahead, ahead, ahead, ahead}, true, true},
        {"moveSpeed 0", 0.0f, 0.5f, {}, false, false},
        {"negative moveSpeed", -2.0f, 0.5f, {}, false, true},
        {"wheelRadius 0", 3.141592f, 0.0f, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bz::World w;
        w.MakeCurrent();
        bz::GameObject* body = w.CreateObject("Vehicle");
        auto* v = body->AddComponent<Vehicle>();
        bz::GameObject* track = w.CreateObject("Track", body->transform());
        auto* path = track->AddComponent<bz::BezierSpline>();
        if (!c.points.empty()) path->points = c.points;
        auto* driver = track->AddComponent<TrackDriver>();
        driver->bezierSpline = path;
        bz::Transform* shoe = w.CreateObject("Shoe", track->transform())->transform();
        driver->items = {shoe};
        bz::Transform* wheel = w.CreateObject("Wheel", body->transform())->transform();
        v->trackLeft = driver;
        v->trackRight = driver;
        v->wheelsLeft = {wheel};
        v->moveSpeed = c.moveSpeed;
        v->wheelRadius = c.wheelRadius;
        Axes(1.0f, 1.0f);
        for (int i = 0; i < 5; ++i) w.Step(kDt);
        EXPECT_EQ(driver->speed != 0.0f, c.tracksRun);
        EXPECT_TRUE(std::isfinite(driver->speed));
        EXPECT_TRUE(std::isfinite(driver->progress));
        EXPECT_GE(driver->progress, 0.0f);
        EXPECT_LE(driver->progress, 1.0f);
        EXPECT_TRUE(std::isfinite(shoe->position().x) && std::isfinite(shoe->position().z));
        EXPECT_EQ(bz::Angle(wheel->localRotation(), bz::Quat::Identity()) > 0.1f, c.wheelsTurn);
        const bz::Quat q = wheel->localRotation();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    }
    world.MakeCurrent();
}

TEST_F(VehicleTest, SummaryTellsWhereTheVehicleIsAndWhereItHeads) {
    nlohmann::json before;
    FillVehicleSummary(before);
    ASSERT_TRUE(before.contains("vehicle"));
    Axes(0.0f, 1.0f);
    StepSeconds(0.5f);
    nlohmann::json s;
    FillVehicleSummary(s);
    const nlohmann::json& v = s["vehicle"];
    ASSERT_TRUE(v.is_object()) << s.dump();
    EXPECT_NEAR(v["position"][0].get<float>(), 1.0f, 1e-4f);
    EXPECT_NEAR(v["position"][2].get<float>(), 2.0f, 1e-4f);
    // Half a second at 180 degrees a second about the tilted up axis, from a heading of 30.
    const bz::Vec3 f = vehicle->transform()->forward();
    EXPECT_NEAR(v["heading"].get<float>(), std::atan2(f.x, f.z) * bz::kRad2Deg, 1e-3f);
    EXPECT_GT(v["heading"].get<float>(), 100.0f);
    EXPECT_EQ(v["horizontalInput"].get<float>(), 1.0f);
    EXPECT_EQ(v["trackLeftSpeed"].get<float>(), Left().speed);

    bz::World empty;
    empty.MakeCurrent();
    nlohmann::json none;
    FillVehicleSummary(none);
    EXPECT_FALSE(none.contains("vehicle"));
    world.MakeCurrent();
}

}  // namespace
}  // namespace game::test
