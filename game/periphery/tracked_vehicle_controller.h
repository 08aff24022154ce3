// Drives a tracked vehicle from two input axes: forward and back along its own forward,
// turning about its own up, and sets its two tracks' running speed and spins its wheels
// to match, so the tracks seem to carry it over the ground.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect_fwd.h"
#include "game/periphery/track_driver.h"

namespace game {

class TrackedVehicleController : public bz::Component {
public:
    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;

    bz::Ref<TrackDriver> trackLeft;
    bz::Ref<TrackDriver> trackRight;
    std::vector<bz::Ref<bz::Transform>> wheelsLeft;   // turn about their own x axis
    std::vector<bz::Ref<bz::Transform>> wheelsRight;
    std::string verticalAxis = "Vertical";      // input axis for driving forward and back
    std::string horizontalAxis = "Horizontal";  // input axis for turning
    float moveSpeed = 3.141592f;                // units per second
    float turnSpeed = 180.0f;                   // degrees per second
    float wheelRadius = 0.5f;                   // units
    float trackRadius = 1.0f;                   // weight of turning in the tracks' and wheels' speeds
    int trackLengthPrecision = 200;             // segments for measuring the track's length
    float verticalInput = 0.0f;                 // the axis values read this frame
    float horizontalInput = 0.0f;
    float trackLength = 0.0f;  // units: the left track's path, measured on the first frame

    static void Reflect(bz::TypeBuilder<TrackedVehicleController>& t);

protected:
    void Start() override;
    void Update() override;
};

// Sets "vehicle" to the first active vehicle's position, heading (degrees, 0 along +z,
// positive towards +x), axis values and track speeds; leaves it out when the scene has none.
void FillVehicleSummary(nlohmann::json& summary);
// Registers FillVehicleSummary with the program's run summary under the name "vehicle".
void RegisterVehicleSummary();

}  // namespace game
