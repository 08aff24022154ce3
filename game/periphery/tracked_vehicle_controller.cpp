/*
 * Turns two input axes into the motion of a vehicle, the speeds of its two TrackDrivers and the
 * spin of its wheels. Start measures the track's path once; Update then moves the body, and from
 * the same input works out a left and a right share that tracks and wheels both use. The drivers
 * lay out their own pieces from the speed they are given. A separate summary provider reports the
 * first vehicle found, from the values the last Update left in its fields.
 */
#include "game/periphery/tracked_vehicle_controller.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/services/run_summary.h"

namespace game {

void TrackedVehicleController::Reflect(bz::TypeBuilder<TrackedVehicleController>& t) {
    t.Base<bz::Component>()
        .Field("trackLeft", &TrackedVehicleController::trackLeft)
        .Field("trackRight", &TrackedVehicleController::trackRight)
        .Field("wheelsLeft", &TrackedVehicleController::wheelsLeft)
        .Field("wheelsRight", &TrackedVehicleController::wheelsRight)
        .Field("verticalAxis", &TrackedVehicleController::verticalAxis)
        .Field("horizontalAxis", &TrackedVehicleController::horizontalAxis)
        .Field("moveSpeed", &TrackedVehicleController::moveSpeed, bz::Unit("units/s"))
        .Field("turnSpeed", &TrackedVehicleController::turnSpeed, bz::Unit("degrees/s"))
        .Field("wheelRadius", &TrackedVehicleController::wheelRadius, bz::Range(0, 1000, "units"))
        .Field("trackRadius", &TrackedVehicleController::trackRadius, bz::Unit("×"))
        .Field("trackLengthPrecision", &TrackedVehicleController::trackLengthPrecision,
               bz::Range(1, 100000, "segments"))
        .Field("verticalInput", &TrackedVehicleController::verticalInput, bz::Range(-1, 1, "of full deflection"))
        .Field("horizontalInput", &TrackedVehicleController::horizontalInput, bz::Range(-1, 1, "of full deflection"))
        .Field("trackLength", &TrackedVehicleController::trackLength, bz::Unit("units"));
}

// The left path's length serves both tracks. It is measured just once, so a path reshaped later
// keeps the old length in the speed calculation.
void TrackedVehicleController::Start() {
    const TrackDriver* left = trackLeft.get();
    const bz::BezierSpline* path = left ? left->bezierSpline.get() : nullptr;
    trackLength = path ? path->GetLength(trackLengthPrecision) : 0.0f;
}

void TrackedVehicleController::Update() {
    verticalInput = bz::Input::GetAxis(verticalAxis);
    horizontalInput = bz::Input::GetAxis(horizontalAxis);
    const float dt = bz::Time::deltaTime;
    TrackDriver* left = trackLeft.get();
    TrackDriver* right = trackRight.get();

    if (verticalInput != 0.0f) {
        transform()->Translate(transform()->forward() * (verticalInput * dt * moveSpeed));
    } else if (horizontalInput == 0.0f) {
        // With both axes at rest the tracks have to be stopped here, since a TrackDriver keeps
        // running at the last speed it was given. The early return also leaves the wheels
        // unturned.
        const bool running = (left && left->speed != 0.0f) || (right && right->speed != 0.0f);
        if (running) {
            if (left) left->speed = 0.0f;
            if (right) right->speed = 0.0f;
        }
        return;
    }
    if (horizontalInput != 0.0f) transform()->Rotate({0.0f, horizontalInput * turnSpeed * dt, 0.0f});

    // A divisor of 0 or less (a still vehicle, a path of no length, wheels of no size) would
    // make the speeds infinite or NaN, and a NaN progress would never wrap: such speeds stay 0.
    const float c = moveSpeed > 0.0f ? trackRadius * (turnSpeed / 180.0f) * (horizontalInput / (moveSpeed / PI)) : 0.0f;
    // c is the turning speed at the tracks as a share of moveSpeed: degrees become radians, times
    // trackRadius, divided by moveSpeed. With the default settings a full turn gives a c of about
    // 1, as much as full forward drive.
    const bool tracksCanRun = moveSpeed > 0.0f && trackLength > 0.0f;
    // Converts units per second into path fractions per second. The minus sign makes the pieces
    // run against the path's direction when the vehicle drives forward.
    const float perUnit = tracksCanRun ? -moveSpeed / trackLength : 0.0f;
    // Driving at 1 with c at 0.5 gives the left side 1.5 and the right side 0.5; turning on the
    // spot gives them opposite signs, so the tracks run against each other.
    if (left) left->speed = perUnit * (verticalInput + c);
    if (right) right->speed = perUnit * (verticalInput - c);

    if (wheelRadius <= 0.0f) return;
    // Degrees rolled this frame at full drive: distance over circumference, times 360. With the
    // default radius and moveSpeed a wheel makes about one turn a second, or 7.2 degrees in a 0.02
    // second frame.
    const float w = dt * 360.0f * moveSpeed / (wheelRadius * TWO_PI);
    for (const bz::Ref<bz::Transform>& wheel : wheelsLeft)
        if (bz::Transform* tr = wheel.get()) tr->Rotate({w * (verticalInput + c), 0.0f, 0.0f});
    for (const bz::Ref<bz::Transform>& wheel : wheelsRight)
        if (bz::Transform* tr = wheel.get()) tr->Rotate({w * (verticalInput - c), 0.0f, 0.0f});
}

void FillVehicleSummary(nlohmann::json& summary) {
    bz::World* world = bz::World::current();
    if (!world) return;
    const TrackedVehicleController* vehicle = world->FindObjectOfType<TrackedVehicleController>();
    if (!vehicle) return;
    const bz::Transform* tr = vehicle->transform();
    const bz::Vec3 p = tr->position();
    const bz::Vec3 f = tr->forward();
    nlohmann::json v;
    v["position"] = {p.x, p.y, p.z};
    // x comes before z so that the angle is measured from +z: a vehicle facing +x reports 90.
    v["heading"] = std::atan2(f.x, f.z) * bz::kRad2Deg;
    v["verticalInput"] = vehicle->verticalInput;
    v["horizontalInput"] = vehicle->horizontalInput;
    const TrackDriver* left = vehicle->trackLeft.get();
    const TrackDriver* right = vehicle->trackRight.get();
    // A track that isn't set is reported as null, which keeps it apart from one standing still at
    // 0.
    v["trackLeftSpeed"] = left ? nlohmann::json(left->speed) : nlohmann::json();
    v["trackRightSpeed"] = right ? nlohmann::json(right->speed) : nlohmann::json();
    summary["vehicle"] = std::move(v);
}

void RegisterVehicleSummary() {
    bz::RunSummary::AddProvider("vehicle", FillVehicleSummary);
}

}  // namespace game
