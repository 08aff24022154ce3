// The player's character. Runner phase: advances along world +z at a fixed speed, follows
// the finger's horizontal drag within the road's width, and rises while an elevation
// trigger has switched the lift on. Fight phase (in the finish arena): walks where the
// floating joystick points and turns smoothly toward it; the saws cut only while it walks
// with the finger down. Also its contacts (finish line, goal, lethal obstacles, elevation
// and enemy activation triggers), death, win, trampoline launch and health.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/world_boundaries.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "game/core/mono_singleton.h"

namespace game {

class PlayerManager;

class PlayerMovementController : public MonoSingleton<PlayerMovementController> {
public:
    static constexpr float kJoystickThreshold = 0.1f;  // joystick length that starts walking
    // Seconds of sideways speed one frame's drag is worth (see Update).
    static constexpr float kDragFrameSeconds = 1.0f / 60.0f;

    // Runner phase.
    bool fighting = false;               // true in the fight phase
    bz::WorldBoundaries moveBoundaries;  // only xMin and xMax: the sideways limits
    float forwardMovementSpeed = 0.0f;   // units per second
    // Gain from drag (share of the screen's width) to sideways movement: a drag of the whole
    // width moves the runner sidewaysMovementSpeed / 60 units, at any frame rate.
    float sidewaysMovementSpeed = 0.0f;
    // Fight phase.
    float moveSpeed = 1.0f;    // speed factor of the fight walk
    float rotateSpeed = 1.0f;  // turn rate factor
    // Elevation.
    float elevationSpeed = 1.0f;  // units per second
    float minElevation = 0.0f;
    float maxElevation = 10.0f;
    bool isElevating = false;  // flipped by elevation triggers
    // Contacts, finish and death.
    bz::Ref<bz::Transform> chestGoalEffectPosition;  // where the win effects play
    bz::Vec3 posOffset;                              // camera offset from the character during the fight
    bz::Vec3 rotOffset;                              // camera local Euler angles during the fight
    bz::Ref<bz::GameObject> hpCanvas;                // world-space health bar, shown only in the fight
    bz::Ref<bz::Image> healthBar;
    float jumpAngle = 45.0f;  // degrees, trampoline launch angle
    float dieZone = -2.0f;    // falling below this height kills the runner

    float sawSpeed() const { return sawSpeed_; }
    void SetSawSpeed(float _sawSpeed) { sawSpeed_ = _sawSpeed; }

    // true: runner phase; false: fight set-up (counter, saw angles, health bar).
    void RunnerPhase(bool runState);
    // Stops the body; the argument does not change the outcome.
    void ToggleMovement(bool state);
    void KinematicState(bool newState);
    void ToggleElevation() { isElevating = !isElevating; }

    // The death pose. Does not end the level: callers also call GameManager::GameOver.
    void DidDie();
    // The win: GameFinished, confetti and glow at the effect point, the chest opens.
    void DidFinish();
    // Launches toward target unless a launch is rising already or there is no target.
    void JumpOnTrampoline(bz::Transform* target);
    // Takes damage; at 0 or below the runner dies, loses its blades and the level ends.
    void UpdateHealthBar(float damageValue);

    float maxHealth() const { return maxHealth_; }
    float currentHealth() const { return currentHealth_; }
    float xMovement() const { return xMovement_; }
    bool isMoving() const { return isMoving_; }
    bool isJumping() const { return isJumping_; }
    bool inputState() const { return inputState_; }
    const bz::Vec3& moveDir() const { return moveDir_; }
    bz::Rigidbody* body() const { return rigBody.get(); }

    void Init() override;

    static void Reflect(bz::TypeBuilder<PlayerMovementController>& t);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    void RunnerMovement();
    void FightInput();
    void Launch(bz::Transform* targetObjectTr);
    void StopBody();
    void SetRunning(bool running);
    bz::Rigidbody* Body();

    bz::Ref<bz::Animator> animator;
    bz::Ref<bz::Rigidbody> rigBody;
    float xMovement_ = 0.0f;   // units per second sideways
    bz::Vec3 prevInputPos;     // pointer pixels at the previous sample
    float screenWidth = 1.0f;  // pixels, read again at every drag sample (the window may resize)
    bool isMoving_ = false;
    bz::Ref<bz::FloatingJoystick> floatingJoystick;
    bz::Vec3 moveDir_;
    bool inputState_ = false;
    bz::Ref<PlayerManager> playerManager;
    float sawSpeed_ = 1.0f;
    float maxHealth_ = 100.0f;
    float currentHealth_ = 100.0f;
    bool isJumping_ = false;
};

}  // namespace game
