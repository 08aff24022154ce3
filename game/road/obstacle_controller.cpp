/*
 * Moves a road obstacle by turning it, sweeping it across the road, or both, and halves the saws
 * when the runner touches it. Both motions share the Cycle stepper: FixedUpdate advances it, and
 * StepTurn and StepSweep turn its progress into an angle or a position. Update switches the
 * obstacle off once the runner has left it behind, and a hit does the same.
 */
#include "game/presentation/game_audio.h"
#include "engine/core/reflect.h"
#include "game/road/obstacle_controller.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/fx/camera_shake.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_controller.h"
#include "game/ui/menu_manager.h"

namespace game {

void ObstacleController::Reflect(bz::TypeBuilder<ObstacleController>& t) {
    t.Base<bz::Component>()
        .Field("groundSpinner", &ObstacleController::groundSpinner)
        .Field("spikes", &ObstacleController::spikes)
        .Field("moveSpeed", &ObstacleController::moveSpeed, bz::Unit("sweeps/s"))
        .Field("rotateSpeed", &ObstacleController::rotateSpeed, bz::Unit("turns/s"))
        .Field("magn", &ObstacleController::magn, bz::Unit("×"))
        .Field("rough", &ObstacleController::rough, bz::Unit("shakes/s"))
        .Field("fadeIn", &ObstacleController::fadeIn, bz::Unit("s"))
        .Field("fadeOut", &ObstacleController::fadeOut, bz::Unit("s"))
        .Field("restDistance", &ObstacleController::restDistance, bz::Range(0, 1000, "units"))
        .Method("ShakeCamera", &ObstacleController::ShakeCamera);
}

void ObstacleController::ShakeCamera() {
    if (bz::CameraShake* shake = bz::CameraShake::main()) shake->ShakeOnce(magn, rough, fadeIn, fadeOut);
}

void ObstacleController::Start() {
    // The motions are chosen once, here; FixedUpdate afterwards looks only at the on flags.
    const Motion m = motion();
    turn_ = Cycle{m.turns};
    sweep_ = Cycle{m.sweeps};
}

void ObstacleController::Update() {
    // A restDistance of 0 turns this off. With 20 and an obstacle at z = 50, it goes inactive once
    // the runner is beyond z = 70.
    if (restDistance <= 0.0f) return;
    const float runnerZ = PlayerMovementController::instance()->transform()->position().z;
    if (transform()->position().z + restDistance < runnerZ) gameObject()->SetActive(false);
}

void ObstacleController::FixedUpdate() {
    const float dt = bz::Time::deltaTime;
    if (turn_.on) StepTurn(dt);
    if (sweep_.on) StepSweep(dt);
}

// Returns true when the caller should apply a pose, false on the single rest step before each
// round. begin is called only as a round starts, so from holds the starting pose throughout.
template <class Begin>
bool ObstacleController::Cycle::Advance(float dt, float speed, Begin begin) {
    if (!running) {
        if (!rested) {
            rested = true;
            return false;
        }
        running = true;
        rested = false;
        t = 0.0f;
        from = begin();
    }
    // At speed 0.5 and a step of 0.02 s, t grows by 0.01, so a round takes about 100 steps.
    t += dt * speed;
    // The finishing step still returns true, and t may be slightly above 1, which is why StepTurn
    // clamps it.
    if (t >= 1.0f) {
        running = false;
        ranOnce = true;
    }
    return true;
}

// One full turn in 1 / rotateSpeed seconds about z (ground spinner) or y, then a step's rest.
void ObstacleController::StepTurn(float dt) {
    if (!turn_.Advance(dt, rotateSpeed, [&] { return transform()->eulerAngles(); })) return;
    const float a0 = groundSpinner ? turn_.from.z : turn_.from.y;
    // From 90 degrees, t = 0.5 gives 270, and t = 1 gives 450, which wraps back to 90.
    const float angle = std::fmod(a0 + 360.0f * bz::Clamp01(turn_.t), 360.0f);
    const bz::Vec3 e = transform()->eulerAngles();
    transform()->SetEulerAngles(groundSpinner ? bz::Vec3{e.x, e.y, angle} : bz::Vec3{e.x, angle, e.z});
}

// Across to the mirror position over x = 0 in 1 / moveSpeed seconds, on the arc about the
// origin; the rest step after a round puts it exactly on the far side.
void ObstacleController::StepSweep(float dt) {
    // A round from x = 3 ends at -3, and the next starts there and ends at 3, so the obstacle goes
    // back and forth.
    auto target = [&] { return bz::Vec3{-sweep_.from.x, sweep_.from.y, sweep_.from.z}; };
    if (!sweep_.Advance(dt, moveSpeed, [&] { return transform()->position(); })) {
        // Before the first round from holds no starting position yet, so the obstacle stays where
        // it was placed.
        if (sweep_.ranOnce) transform()->SetPosition(target());
        return;
    }
    transform()->SetPosition(bz::Slerp(sweep_.from, target(), sweep_.t));
}

void ObstacleController::OnTriggerEnter(bz::Collider& other) {
    if (other.gameObject()->layer() != Layers::player) return;
    // After the level has ended a spinner may still sweep into the runner: nothing happens.
    if (GameManager::instance()->gameState() != GameState::Started) return;
    ++ObstacleManager::instance()->obstaclesHit;
    GameAudio::Play(SoundType::ObstacleHit, other.transform()->position());
    MenuManager::instance()->ShowPop(PortalController::ValueText(SignType::Divide, 2.0f) + " Size", false);
    PlayerManager::instance()->ResizeChainsaws(2.0f, SignType::Divide, LossCause::Obstacle);
    CameraController::instance()->FOVSpring(false);
    // Inactive from here on, so one obstacle costs the runner one hit.
    gameObject()->SetActive(false);
}

}  // namespace game
