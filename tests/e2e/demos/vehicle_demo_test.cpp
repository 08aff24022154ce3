// The tracked vehicle's demo scene played headless: its tracks stand on their paths before it
// moves, scripted keys drive it forward, turn it on the spot and both at once by the amounts
// its speeds promise (read back from the run summary), and the floating stick drives it too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demo_harness.h"
#include "engine/input/scripted_input.h"
#include "engine/services/run_summary.h"
#include "engine/spline/bezier_spline.h"
#include "game/periphery/track_driver.h"
#include "game/periphery/tracked_vehicle_controller.h"

namespace demos {
namespace {

constexpr const char* kScene = "Demo Tracked Vehicle";

nlohmann::json Vehicle() {
    nlohmann::json summary;
    bz::RunSummary::Collect(summary);
    return summary["vehicle"];
}

float Heading(const nlohmann::json& v) { return v["heading"].get<float>(); }
float Z(const nlohmann::json& v) { return v["position"][2].get<float>(); }
float X(const nlohmann::json& v) { return v["position"][0].get<float>(); }

// Degrees from a to b, the short way round.
float Turned(float a, float b) {
    float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
    return d;
}

class VehicleDemo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(s.Load(kScene), "");
        tank = s.world.Find("Showcase/Tank")->GetComponent<game::TrackedVehicleController>();
        ASSERT_NE(tank, nullptr);
    }
    Session s;
    game::TrackedVehicleController* tank = nullptr;
};

TEST_F(VehicleDemo, TrackShoesStandOnTheirPathsFacingOutwardsBeforeTheTankMoves) {
    s.Step(2);
    for (const char* side : {"Showcase/Tank/TrackLeft", "Showcase/Tank/TrackRight"}) {
        SCOPED_TRACE(side);
        bz::GameObject* track = s.world.Find(side);
        auto* driver = track->GetComponent<game::TrackDriver>();
        const bz::BezierSpline* path = driver->bezierSpline.get();
        ASSERT_NE(path, nullptr);
        ASSERT_TRUE(path->loop);
        ASSERT_GE(driver->items.size(), 24u);
        EXPECT_EQ(driver->speed, 0.0f);
        const float n = static_cast<float>(driver->items.size());
        for (size_t i = 0; i < driver->items.size(); ++i) {
            SCOPED_TRACE(i);
            bz::Transform* shoe = driver->items[i].get();
            ASSERT_NE(shoe, nullptr);
            float p = driver->progress + static_cast<float>(i) / n;
            if (p > 1.0f) p -= 1.0f;
            EXPECT_LT(bz::Distance(shoe->position(), path->GetPoint(p)), 2e-3f);
            EXPECT_GT(bz::Dot(shoe->forward(), path->GetDirection(p)), 0.999f);
            const bz::Vec3 outwards = (shoe->position() - track->transform()->position()).Normalized();
            EXPECT_GT(bz::Dot(shoe->up(), outwards), 0.3f);
        }
    }
    // Two straight runs as long as the two round ends together: the twelve segments are
    // about equally long, so the evenly stepped shoes are evenly spaced too.
    EXPECT_NEAR(tank->trackLength, 6.0f * 3.14159f * 0.45f, 0.02f);
}

TEST_F(VehicleDemo, ScriptedKeysDriveForwardTurnOnTheSpotAndBothAtOnce) {
    bz::InputScript script = bz::ScriptedInput::Load(std::string(BUZZLINE_SOURCE_DIR) + "/tests/e2e/demos/drive_keys.jsonl");
    ASSERT_TRUE(script.ok()) << script.error;
    bz::InputSystem::Of(s.world).AddSource<bz::ScriptedInput>(script.events);
    s.StepSeconds(0.4);
    const nlohmann::json start = Vehicle();
    ASSERT_TRUE(start.is_object());
    const float speed = tank->moveSpeed, turn = tank->turnSpeed;

    // Two seconds on W: the axis eases in and out at the same rate, so the distance is
    // two seconds' worth at full speed, give or take a frame at each key.
    s.StepSeconds(3.0);
    const nlohmann::json ahead = Vehicle();
    const float frame = speed / 60.0f;
    EXPECT_NEAR(Z(ahead) - Z(start), 2.0f * speed, 2.5f * frame);
    EXPECT_NEAR(X(ahead) - X(start), 0.0f, 1e-3f);
    EXPECT_NEAR(Turned(Heading(start), Heading(ahead)), 0.0f, 1e-3f);
    EXPECT_EQ(ahead["trackLeftSpeed"].get<float>(), 0.0f) << "the tracks stop with the keys";

    // One second on the right arrow: a right turn on the spot of one second's worth.
    s.StepSeconds(1.5);
    const nlohmann::json turned = Vehicle();
    EXPECT_NEAR(Turned(Heading(ahead), Heading(turned)), turn, 2.5f * turn / 60.0f);
    EXPECT_NEAR(Z(turned), Z(ahead), 1e-3f);
    EXPECT_NEAR(X(turned), X(ahead), 1e-3f);

    // Up and A together: halfway through, the left track runs slower than the right one.
    s.StepSeconds(1.1);
    const nlohmann::json both = Vehicle();
    EXPECT_GT(both["verticalInput"].get<float>(), 0.9f);
    EXPECT_LT(both["horizontalInput"].get<float>(), -0.9f);
    EXPECT_GT(both["trackLeftSpeed"].get<float>(), both["trackRightSpeed"].get<float>());
    bz::Transform* shoe = s.world.Find("Showcase/Tank/TrackLeft/Shoe00")->transform();
    const bz::Vec3 shoeBefore = shoe->localPosition();
    const bz::Quat wheelBefore = s.world.Find("Showcase/Tank/WheelRight2")->transform()->localRotation();
    s.StepSeconds(1.4);
    const nlohmann::json arc = Vehicle();
    EXPECT_NEAR(Turned(Heading(turned), Heading(arc)), -turn, 2.5f * turn / 60.0f);
    // Along an arc of a quarter turn the straight line is a chord: shorter than the arc.
    const float chord = std::hypot(X(arc) - X(turned), Z(arc) - Z(turned));
    EXPECT_GT(chord, 0.8f * speed);
    EXPECT_LT(chord, speed + 2.5f * frame);
    EXPECT_GT(bz::Distance(shoe->localPosition(), shoeBefore), 0.05f) << "the left track ran";
    EXPECT_GT(bz::Angle(s.world.Find("Showcase/Tank/WheelRight2")->transform()->localRotation(), wheelBefore), 5.0f);
    EXPECT_EQ(arc["trackLeftSpeed"].get<float>(), 0.0f);
    EXPECT_EQ(arc["trackRightSpeed"].get<float>(), 0.0f);
}

TEST_F(VehicleDemo, DraggingTheFloatingStickUpDrivesForward) {
    s.Step(2);
    const float z = Z(Vehicle());
    s.finger->position = {270.0f, 300.0f};
    s.finger->down = true;
    s.Step();
    s.finger->position = {270.0f, 400.0f};
    s.StepSeconds(1.0);
    EXPECT_GT(tank->verticalInput, 0.9f);
    EXPECT_GT(Z(Vehicle()) - z, 0.8f * tank->moveSpeed);
    s.finger->down = false;
    s.Step();
    EXPECT_EQ(tank->verticalInput, 0.0f);
}

// The tank is a kinematic body: driving into the crates shoves them aside.
TEST_F(VehicleDemo, DrivingIntoTheCratesPushesThemAside) {
    bz::Transform* crate = s.world.Find("Showcase/Crates/CrateA")->transform();
    const bz::Vec3 crateAt = crate->position();
    // Ahead, then half a right angle to the left, then on at the crates.
    bz::InputScript script = bz::ScriptedInput::Parse(
        R"({"t": 0.2, "type": "key", "key": "W", "down": true}
{"t": 1.6, "type": "key", "key": "W", "down": false}
{"t": 2.0, "type": "key", "key": "A", "down": true}
{"t": 2.5, "type": "key", "key": "A", "down": false}
{"t": 3.0, "type": "key", "key": "W", "down": true}
{"t": 4.6, "type": "key", "key": "W", "down": false})",
        "push");
    ASSERT_TRUE(script.ok()) << script.error;
    bz::InputSystem::Of(s.world).AddSource<bz::ScriptedInput>(script.events);
    s.StepSeconds(6.0);
    EXPECT_GT(bz::Distance(crate->position(), crateAt), 0.5f);
    // Pushed, not swallowed: the crate ends outside the tank's box.
    const bz::Vec3 local = tank->transform()->InverseTransformPoint(crate->position());
    EXPECT_TRUE(std::fabs(local.x) > 1.3f || std::fabs(local.z) > 1.9f) << local.x << ", " << local.z;
}

}  // namespace
}  // namespace demos
