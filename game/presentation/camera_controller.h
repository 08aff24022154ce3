// The follow camera: keeps an offset from its target with critically damped smoothing,
// clamped to a box, optionally looking at the target. Plays the start countdown (a sweep
// from an overview pose to the play pose, then "GO!" and the level start), turns to the
// arena's offset and angle at the finish line, and gives field-of-view kicks that spring
// back at 0.125 degrees per frame of game time (a pause holds them).
//
// The physics-step follow moves the camera in steps of 0.02 s while the runner moves every
// frame; drawn as they are, the steps make the world stand still one frame in six at 60 Hz
// and wobble at 120 Hz. So each step follows the target where it is at the step's time
// (carried on from its last two frame positions), and every frame draws the camera in
// between its last two step poses, by how far the frame lies between those steps, the way
// physics bodies are drawn. Whoever else moves the camera (the countdown, the arena turn)
// moves it for real: the next step starts from there.
#pragma once

#include "engine/core/reflect_fwd.h"
#include "engine/math/world_boundaries.h"
#include "engine/ui/text.h"
#include "game/core/mono_singleton.h"
#include "game/presentation/adaptive_camera_controller.h"

namespace game {

class CameraController : public MonoSingleton<CameraController> {
public:
    bz::Ref<bz::Transform> target;
    bz::Ref<bz::Transform> firstTarget;
    bz::Ref<bz::Transform> secondTarget;  // the chest drop switches the target to it
    bz::Vec3 cameraOffset;                // offset from the target at the start
    float smoothFactor = 0.5f;            // seconds of smoothing
    bool lookAtTarget = false;
    bool onlyOnLate = false;  // follow after the frame's updates, not in the physics step
    bz::WorldBoundaries moveBoundaries;
    bool didFinish = false;              // forces the after-frame follow; no code sets it
    bz::Vec3 startInitPos, startEndPos;  // countdown sweep positions
    bz::Vec3 startInitRot, startEndRot;  // countdown sweep Euler angles, degrees
    int waitTime = 3;                    // seconds of countdown and its first number
    bz::Ref<bz::Text> countDownText;
    bool hasCountdown = true;
    float rotationSpeed = 1.0f;      // per second, the turn to the arena angle
    float positiveFOVSpring = 1.0f;  // field-of-view factor of a positive kick
    float negativeFOVSpring = 1.0f;  // field-of-view factor of a negative kick
    bz::Ref<AdaptiveCameraController> adaptiveCameraController;
    // The pose the camera takes when it turns to the second target (the chest at the win):
    // the arena's far-off, shallow view shows the sky beyond the far wall above the chest,
    // so the win frames it from close and steep. Off: the offset and angle stay as they are.
    bool hasCinematicPose = false;
    bz::Vec3 cinematicOffset;    // from the second target
    bz::Vec3 cinematicRotation;  // local Euler angles, degrees

    void SetTarget(bz::Transform* _target) { target = _target; }
    // 0: firstTarget, 1: secondTarget (turning to the cinematic pose when it has one); other
    // values change nothing.
    void SetCinematicTarget(int i);
    // At most once per scene: gameplay panel, then the countdown routine, then StartGame.
    void StartCountDown();
    // New offset; isInit also puts the camera at the clamped offset; switchFollowMode flips
    // onlyOnLate. Starts the smooth turn to rotationOffset (local Euler angles).
    void SetCurrentOffset(const bz::Vec3& newOffset, const bz::Vec3& rotationOffset, bool isInit,
                          bool switchFollowMode);
    // Scales the main camera's field of view by the kick's factor and springs it back.
    void FOVSpring(bool positive);

    const bz::Vec3& currentOffset() const { return curOffset; }
    bool countdownStarted() const { return static_cast<bool>(countDownCor); }

    void Init() override;

    static void Reflect(bz::TypeBuilder<CameraController>& t);

protected:
    // Own creation step: the current offset starts at cameraOffset.
    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void Follow(float dt, const bz::Vec3& targetPos);
    bool PhysicsFollowOn() const;
    // The camera stands where the follow left it: on its last step pose or drawn between.
    bool AtOwnPose() const;
    // The target's position at game time t, carried on from its last two frame positions.
    bz::Vec3 TargetPositionAt(double t) const;
    // Puts the camera back on its last step pose before the next step (or, when something
    // else has moved it since it was drawn, starts the steps from where it stands).
    void TakeBackDrawnPose();
    void DrawBetweenSteps();
    void SampleTarget();
    bz::Routine CountDown();
    bz::Routine RotationSmooth(bz::Vec3 rotOffset);
    void TurnTo(const bz::Vec3& rotation);
    bz::Routine ReturnToFOV(float fov);

    bz::Vec3 followVel;
    bz::Vec3 curOffset;
    bz::RoutineHandle countDownCor;
    bz::RoutineHandle fovSpring;
    bz::RoutineHandle rotationCor;

    // The follow's own poses at the last two physics steps, and the pose drawn in between.
    bz::Vec3 stepPos_, prevStepPos_, drawnPos_;
    bz::Quat stepRot_, prevStepRot_, drawnRot_;
    bool hasStepPose_ = false;
    bool isDrawnBetween_ = false;
    // The target's positions at the last two frames (after their updates), game time.
    bz::Ref<bz::Transform> sampledTarget_;
    bz::Vec3 targetLastPos_, targetPrevPos_;
    double targetLastTime_ = -1.0, targetPrevTime_ = -1.0;
};

}  // namespace game
