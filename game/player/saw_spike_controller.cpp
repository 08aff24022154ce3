/*
 * Carries one object along a parent spline: Update adds up the distance travelled at the runner's
 * saw speed, wraps it, and MoveSpike applies the spline's pose there. Replaced defers a restart to
 * a later frame, when Update runs Start again to look up the spline and its length.
 */
#include "game/player/saw_spike_controller.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/core/game_manager.h"
#include "game/player/player_movement_controller.h"

namespace game {

void SawSpikeController::Reflect(bz::TypeBuilder<SawSpikeController>& t) {
    t.Base<bz::Component>().Field("initDistance", &SawSpikeController::initDistance, bz::Unit("units"));
}

void SawSpikeController::Start() {
    playerMovementController = PlayerMovementController::instance();
    sawSpline = GetComponentInParent<bz::Spline>();
    splineLength_ = sawSpline ? sawSpline->length() : 0.0f;
}

void SawSpikeController::Replaced() {
    rate_ = 0.0f;
    replaced_ = true;
    replacedFrame_ = bz::Time::frameCount;
}

void SawSpikeController::Update() {
    if (replaced_) {
        // A fresh copy gets its first frame only after the frame that made it.
        if (bz::Time::frameCount == replacedFrame_) return;
        replaced_ = false;
        Start();
    }
    if (GameManager::instance()->gameState() == GameState::GameOver) return;
    // Without a controller the speed is zero and the tooth holds its place.
    const float speed = playerMovementController ? playerMovementController->sawSpeed() : 0.0f;
    // rate_ can turn negative: on a length of 10 with initDistance 8, a rate_ of 2.1 becomes -7.9,
    // which puts the tooth at 0.1.
    rate_ += bz::Time::deltaTime * speed;
    // Wrapping by the length read at the first frame keeps every tooth's spacing.
    if (rate_ + initDistance > splineLength_) rate_ -= splineLength_;
    MoveSpike();
}

void SawSpikeController::MoveSpike() {
    bz::Spline* spline = sawSpline.get();
    if (!spline) return;
    bz::Vec3 location;
    bz::Quat rotation;
    // When the spline gives no pose, the tooth keeps its last one.
    if (spline->GetPoseAtDistance(initDistance + rate_, location, rotation)) {
        transform()->SetLocalPosition(location);
        transform()->SetLocalRotation(rotation);
    }
}

}  // namespace game
