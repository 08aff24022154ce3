/*
 * Moves the runner through two phases, both active only while the game state is Started. In the
 * run, Update turns the horizontal drag into a sideways speed and RunnerMovement writes the
 * position directly. The finish line trigger calls RunnerPhase, which sets fighting; from then on
 * FightInput reads the joystick and switches the saws' colliders, and FixedUpdate drives the rigid
 * body with the direction it stored. A fall, a lethal obstacle or spent health calls DidDie and
 * then GameOver. Start has to come first, since it fetches the animator, the joystick and the saw
 * rig.
 */
#include "game/player/player_movement_controller.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/finish_controller.h"
#include "game/player/player_manager.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/ui/menu_manager.h"

namespace game {

void PlayerMovementController::Reflect(bz::TypeBuilder<PlayerMovementController>& t) {
    t.Base<bz::Component>()
        .Field("fighting", &PlayerMovementController::fighting)
        .Field("moveBoundaries", &PlayerMovementController::moveBoundaries, bz::Unit("units"))
        .Field("forwardMovementSpeed", &PlayerMovementController::forwardMovementSpeed, bz::Unit("units/s"))
        .Field("sidewaysMovementSpeed", &PlayerMovementController::sidewaysMovementSpeed,
               bz::Unit("1/60 units per screen width"))
        .Field("moveSpeed", &PlayerMovementController::moveSpeed, bz::Unit("×"))
        .Field("rotateSpeed", &PlayerMovementController::rotateSpeed, bz::Unit("1/s"))
        .Field("elevationSpeed", &PlayerMovementController::elevationSpeed, bz::Unit("units/s"))
        .Field("minElevation", &PlayerMovementController::minElevation, bz::Unit("units"))
        .Field("maxElevation", &PlayerMovementController::maxElevation, bz::Unit("units"))
        .Field("isElevating", &PlayerMovementController::isElevating)
        .Field("chestGoalEffectPosition", &PlayerMovementController::chestGoalEffectPosition)
        .Field("posOffset", &PlayerMovementController::posOffset, bz::Unit("units"))
        .Field("rotOffset", &PlayerMovementController::rotOffset, bz::Unit("degrees"))
        .Field("hpCanvas", &PlayerMovementController::hpCanvas)
        .Field("healthBar", &PlayerMovementController::healthBar)
        .Field("jumpAngle", &PlayerMovementController::jumpAngle, bz::Unit("degrees"))
        .Field("dieZone", &PlayerMovementController::dieZone, bz::Unit("units"))
        .Method("ToggleElevation", &PlayerMovementController::ToggleElevation)
        .Method("DidDie", &PlayerMovementController::DidDie)
        .Method("DidFinish", &PlayerMovementController::DidFinish);
}

void PlayerMovementController::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<PlayerMovementController>::Init();
}

// Looks the body up on first need and again as long as none is found. The result may be null, so
// callers test it.
bz::Rigidbody* PlayerMovementController::Body() {
    if (!rigBody) rigBody = GetComponent<bz::Rigidbody>();
    return rigBody.get();
}

void PlayerMovementController::StopBody() {
    if (bz::Rigidbody* rb = Body()) {
        rb->SetAngularVelocity(bz::Vec3::Zero());
        rb->SetVelocity(bz::Vec3::Zero());
    }
}

void PlayerMovementController::SetRunning(bool running) {
    if (bz::Animator* a = animator.get()) a->SetBool("running", running);
}

void PlayerMovementController::Start() {
    sawSpeed_ = 1.0f;
    // The animator is expected on the first child; without one, SetRunning and DidDie skip the
    // animation and the runner still moves.
    if (transform()->childCount() > 0) animator = transform()->GetChild(0)->gameObject()->GetComponent<bz::Animator>();
    rigBody = GetComponent<bz::Rigidbody>();
    ToggleMovement(false);
    if (bz::Rigidbody* rb = rigBody.get()) {
        rb->isKinematic = false;
        rb->constraints = bz::RigidbodyConstraints::FreezeRotation;
    }
    floatingJoystick = MenuManager::instance()->floatingJoystick;
    // A reported width of 0 leaves the old value in place, because the drag is divided by it.
    if (bz::Screen::width() > 0) screenWidth = static_cast<float>(bz::Screen::width());
    playerManager = PlayerManager::instance();
    // The blades slice during the run; the finish line switches them to Demolish.
    playerManager->ToggleBladeType(BladeAction::Slice);
    currentHealth_ = maxHealth_;
}

void PlayerMovementController::Update() {
    if (GameManager::instance()->gameState() != GameState::Started) return;
    if (!fighting) {
        const bz::Vec3 pointer = bz::Input::mousePosition();
        if (bz::Input::GetMouseButtonDown(0)) {
            // The press only sets the starting point. Without it the first drag would be measured
            // from where the previous one ended and throw the runner sideways.
            prevInputPos = pointer;
        } else if (bz::Input::GetMouseButton(0)) {
            if (bz::Screen::width() > 0) screenWidth = static_cast<float>(bz::Screen::width());
            // The frame's drag, as a share of the screen's width, moves the runner by that
            // share times the gain times kDragFrameSeconds, however long the frame was: the
            // same swipe goes the same distance at any frame rate (the distance a frame of a
            // 60 Hz screen gave). A frame without game time (paused) moves nothing.
            const float drag = (pointer.x - prevInputPos.x) / screenWidth;
            const float dt = bz::Time::deltaTime;
            // Dividing by dt cancels the dt that RunnerMovement multiplies by. A drag of 108
            // pixels on a 1080 pixel screen is 0.1; with a gain of 600 the runner shifts by 60
            // times kDragFrameSeconds, at any frame length.
            xMovement_ = dt > 0.0f ? drag * sidewaysMovementSpeed * kDragFrameSeconds / dt : 0.0f;
            prevInputPos = pointer;
        } else if (bz::Input::GetMouseButtonUp(0)) {
            // RunnerMovement applies xMovement_ every frame, so without this the runner would keep
            // sliding at the speed of the last drag.
            xMovement_ = 0.0f;
        }
        RunnerMovement();
    } else {
        FightInput();
        // A runner that has fallen out of the arena cannot come back: the level is lost
        // instead of waiting for ever for a fight that can no longer happen.
        if (transform()->position().y < dieZone) {
            // Made kinematic so that gravity does not carry the body further down after the loss.
            if (bz::Rigidbody* rb = Body()) rb->isKinematic = true;
            DidDie();
            GameManager::instance()->GameOver(LossCause::Fell);
        }
    }
}

// One frame of the run: sideways within the boundaries, forward at a constant speed, and up or
// down only while elevating. Otherwise the height stays with the physics body, so jumps and falls
// work as usual.
void PlayerMovementController::RunnerMovement() {
    bz::Transform* tr = transform();
    const float dt = bz::Time::deltaTime;
    const bz::Vec3 p = tr->position();
    const float x = bz::Clamp(p.x + dt * xMovement_, moveBoundaries.xMin, moveBoundaries.xMax);
    float y = p.y;
    if (isElevating) {
        // With a speed of 2, a frame of 0.02 s lifts by 0.04, until the clamp holds the runner at
        // maxElevation. A negative speed sinks to minElevation in the same way.
        y = p.y + dt * elevationSpeed;
        if (y < minElevation)
            y = minElevation;
        else if (y > maxElevation)
            y = maxElevation;
    }
    bz::Rigidbody* rb = Body();
    // The jump counts as over near the top of the arc, once the rise is slower than 0.1, not at
    // landing; from there another trampoline can launch the runner.
    if (isJumping_ && rb && rb->velocity().y < 0.1f) isJumping_ = false;
    // While lifted the height is the code's: the body must not gather a fall speed under
    // gravity step after step (it would keep it through every teleport and, once let go,
    // fall through the floor in one step).
    if (isElevating && rb && !rb->isKinematic) {
        const bz::Vec3 v = rb->velocity();
        if (v.y < 0.0f) rb->SetVelocity({v.x, 0.0f, v.z});
    }
    tr->SetPosition({x, y, p.z + dt * forwardMovementSpeed});
    if (y < dieZone) {
        if (rb) rb->isKinematic = true;
        DidDie();
        GameManager::instance()->GameOver(LossCause::Fell);
    }
}

void PlayerMovementController::FightInput() {
    PlayerManager* rig = playerManager.get();
    // The finish line left the body kinematic. It must be released here, because FixedUpdate moves
    // the runner through its velocity.
    if (bz::Rigidbody* rb = Body()) rb->isKinematic = false;
    // The release is tested before the press, so a frame that contains both ends with the finger
    // down.
    if (inputState_ && bz::Input::GetMouseButtonUp(0)) inputState_ = false;
    if (!inputState_ && bz::Input::GetMouseButtonDown(0)) inputState_ = true;
    // Without a joystick the direction is zero, so the runner stands still and the saws do not
    // cut.
    const bz::Vec2 d = floatingJoystick ? floatingJoystick->Direction() : bz::Vec2{};
    const float m = d.Length();
    // The saws cut only in frames where the runner walks with the finger down. The frame's
    // state is worked out first and set once: switching the colliders off and on again in
    // one frame would rebuild their shapes and make every contact enter anew.
    bool cutting = false;
    if (isMoving_ && m < kJoystickThreshold) {
        isMoving_ = false;
        SetRunning(false);
        // FixedUpdate does nothing once isMoving_ is false, so the last velocity has to be cleared
        // here or the body would glide on.
        StopBody();
    } else if (!isMoving_ && m >= kJoystickThreshold) {
        isMoving_ = true;
        SetRunning(true);
    }
    if (isMoving_ && inputState_) {
        cutting = true;
        // The stick's vertical axis becomes world z. The vector is not normalised, so a half tilt
        // walks at half speed; when the finger is up the last direction is kept.
        moveDir_ = {d.x, 0.0f, d.y};
    }
    if (rig) rig->ChainsawColliderState(cutting);
}

void PlayerMovementController::FixedUpdate() {
    if (!fighting || !isMoving_) return;
    if (GameManager::instance()->gameState() != GameState::Started) return;
    const float dt = bz::Time::deltaTime;
    if (bz::Rigidbody* rb = Body()) {
        const bz::Vec3 v = rb->velocity();
        // The vertical speed is passed through so that gravity keeps working. A moveSpeed of 300
        // with a dt of 0.02 gives 6 for a direction of length 1.
        rb->SetVelocity({moveDir_.x * moveSpeed * dt, v.y, moveDir_.z * moveSpeed * dt});
    }
    bz::Transform* tr = transform();
    // LookAt serves only to work out the target rotation. The rotation before it is saved, because
    // the blend below has to start from there; otherwise the runner would snap round at once.
    const bz::Quat r0 = tr->rotation();
    tr->LookAt(tr->position() + moveDir_, bz::Vec3::Up());
    const bz::Quat targetRot = tr->rotation();
    tr->SetRotation(r0);
    // A rotateSpeed of 10 with a dt of 0.02 turns a fifth of the way each step. The clamp stops a
    // large product from overshooting the target.
    tr->SetRotation(bz::Nlerp(r0, targetRot, bz::Clamp01(rotateSpeed * dt)));
}

void PlayerMovementController::LateUpdate() {
    if (!fighting) return;
    bz::GameObject* canvas = hpCanvas.get();
    bz::Camera* cam = bz::Camera::main();
    if (!canvas || !cam) return;
    canvas->transform()->LookAt(transform()->position() + cam->transform()->forward(), bz::Vec3::Up());
}

// Passing false starts the fight and true returns to the run. Only the fight needs the interface
// and saw changes, so the run leaves early.
void PlayerMovementController::RunnerPhase(bool runState) {
    SetRunning(runState);
    ToggleMovement(false);
    // This flag is what switches Update, FixedUpdate and LateUpdate over to their fight behaviour.
    fighting = !runState;
    if (runState) return;
    MenuManager* menu = MenuManager::instance();
    if (bz::GameObject* holder = menu->enemiesUIHolder.get()) holder->SetActive(fighting);
    menu->UpdateEnemiesLeft(0, EnemyManager::instance()->GetEnemiesCount());
    if (!playerManager) playerManager = PlayerManager::instance();
    playerManager->RotateChainsaws();
    if (bz::GameObject* canvas = hpCanvas.get()) canvas->SetActive(fighting);
}

void PlayerMovementController::ToggleMovement(bool /*state*/) {
    StopBody();
}

void PlayerMovementController::KinematicState(bool newState) {
    if (bz::Rigidbody* rb = Body()) rb->isKinematic = newState;
}

void PlayerMovementController::OnTriggerEnter(bz::Collider& other) {
    // Contacts made after a win or a loss must not start the fight or end the level again.
    if (GameManager::instance()->gameState() != GameState::Started) return;
    bz::GameObject* entered = other.gameObject();
    const int layer = entered->layer();
    if (layer == Layers::finishLine) {
        // Touching a finish line again during the fight would repeat the whole changeover.
        if (fighting) return;
        RunnerPhase(false);
        PlayerManager::instance()->ToggleBladeType(BladeAction::Demolish);
        if (bz::Rigidbody* rb = Body()) {
            // The body is held still until the first FightInput releases it. The new constraints
            // free the y axis, so the runner can turn but not tip over.
            rb->isKinematic = true;
            rb->constraints = bz::RigidbodyConstraints::FreezeRotationX | bz::RigidbodyConstraints::FreezeRotationZ;
        }
        if (bz::FloatingJoystick* stick = floatingJoystick.get()) stick->gameObject()->SetActive(true);
        if (FinishController* finish = entered->GetComponentInParent<FinishController>()) finish->EnterFinish();
        CameraController::instance()->SetCurrentOffset(posOffset, rotOffset, false, true);
    } else if (layer == Layers::goal) {
        DidFinish();
    } else if (layer == Layers::lethalObstacles) {
        DidDie();
        GameManager::instance()->GameOver(LossCause::LethalObstacle);
    } else if (layer == Layers::elevationTrigger) {
        // Each trigger flips the state, so it is switched off at once: entering the same one again
        // would undo the change. The first one starts the lift and the next one ends it.
        entered->SetActive(false);
        isElevating = !isElevating;
    } else if (layer == Layers::enemyActivationTrigger) {
        EnemyManager::instance()->ActivateEnemies();
    }
}

// Stops the runner and plays the death, but does not end the game: callers report the cause to
// GameOver themselves. Clearing isMoving_ keeps FixedUpdate from setting a velocity again.
void PlayerMovementController::DidDie() {
    isMoving_ = false;
    SetRunning(false);
    StopBody();
    if (bz::Animator* a = animator.get()) {
        a->applyRootMotion = true;
        a->SetBool("dead", true);
    }
}

void PlayerMovementController::DidFinish() {
    GameManager::instance()->GameFinished();
    if (EffectsManager* effects = EffectsManager::Instance()) {
        // The effects are optional; without a manager or a point the finish goes on without them.
        if (bz::Transform* point = chestGoalEffectPosition.get()) {
            effects->RequestEffect(EffectType::Confetti, point->position() + bz::Vec3::Up() * 0.94f,
                                   point->eulerAngles());
            effects->RequestEffect(EffectType::ChestGlow, point->position(), point->eulerAngles());
        }
    }
    FinishController::instance()->FinalAnimation();
    isMoving_ = false;
    SetRunning(false);
    StopBody();
}

void PlayerMovementController::JumpOnTrampoline(bz::Transform* target) {
    if (isJumping_ || !target) return;
    // Set before Launch, which clears it again when the target cannot be reached.
    isJumping_ = true;
    Launch(target);
}

// Finds the start speed that takes a throw at jumpAngle through the target. From h = d * k + g * d
// * d / (2 * vz * vz), with g negative, follows the square of vz. At 45 degrees k is 1; with g =
// -9.81, d = 4 and h = 0 the square is 19.62, so vz and vy are both about 4.43.
void PlayerMovementController::Launch(bz::Transform* targetObjectTr) {
    const bz::Vec3 p = transform()->position();
    const bz::Vec3 q = targetObjectTr->position();
    const float g = bz::Physics::gravity().y;
    const float k = std::tan(jumpAngle * 0.017453292f);
    const float h = q.y - p.y;
    const float d = std::fabs(p.z - q.z);
    const float square = (g * d * d) / (2.0f * (h - d * k));
    // A target on or above the launch line, or straight above, has no ballistic solution:
    // no launch then, and the runner is free to be launched by the next trampoline.
    if (!(square > 0.0f) || !std::isfinite(square)) {
        isJumping_ = false;
        return;
    }
    const float vz = std::sqrt(square);
    const float vy = k * vz;
    const bz::Vec3 w = transform()->rotation() * bz::Vec3{0.0f, vy, vz};
    // The forward part is dropped because RunnerMovement already advances z every frame; the jump
    // adds only height and any sideways share from the runner's rotation.
    if (bz::Rigidbody* rb = Body()) rb->SetVelocity({w.x, w.y, 0.0f});
}

void PlayerMovementController::UpdateHealthBar(float damageValue) {
    currentHealth_ = currentHealth_ - damageValue;
    // Zero or negative damage changes the health without the hit sound.
    if (damageValue > 0.0f) GameAudio::Play(SoundType::EnemyHit, transform()->position());
    if (currentHealth_ <= 0.0f) {
        DidDie();
        if (!playerManager) playerManager = PlayerManager::instance();
        // The blades are switched off before the loss is reported, so a dead runner does not keep
        // them active.
        playerManager->DeactivateBlades();
        GameManager::instance()->GameOver(LossCause::Health);
    }
    // The bar shows a share of the full health: 30 damage out of 100 leaves 0.7.
    if (bz::Image* bar = healthBar.get()) bar->fillAmount = currentHealth_ / maxHealth_;
}

}  // namespace game
