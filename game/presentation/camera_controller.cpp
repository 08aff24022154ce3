/*
 * Eases the camera toward its target plus curOffset, either in physics steps or after the frame's
 * updates, as PhysicsFollowOn decides. On the step path, FixedUpdate goes back to the last step
 * pose and follows a predicted target, and LateUpdate then draws a blend of the last two step
 * poses. The countdown and turn routines write the same transform; AtOwnPose notices this by exact
 * comparison, and the steps resume from the new pose. Both follow paths share followVel and
 * curOffset, so a change of mode or offset carries on from the current motion.
 */
#include "game/presentation/camera_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "game/core/game_manager.h"
#include "game/ui/menu_manager.h"

namespace game {

void CameraController::Reflect(bz::TypeBuilder<CameraController>& t) {
    t.Base<bz::Component>()
        .Field("target", &CameraController::target)
        .Field("firstTarget", &CameraController::firstTarget)
        .Field("secondTarget", &CameraController::secondTarget)
        .Field("cameraOffset", &CameraController::cameraOffset, bz::Unit("units"))
        .Field("smoothFactor", &CameraController::smoothFactor, bz::Range(0.01, 1, "s"))
        .Field("lookAtTarget", &CameraController::lookAtTarget)
        .Field("onlyOnLate", &CameraController::onlyOnLate)
        .Field("moveBoundaries", &CameraController::moveBoundaries, bz::Unit("units"))
        .Field("didFinish", &CameraController::didFinish)
        .Field("startInitPos", &CameraController::startInitPos, bz::Unit("units"))
        .Field("startEndPos", &CameraController::startEndPos, bz::Unit("units"))
        .Field("startInitRot", &CameraController::startInitRot, bz::Unit("degrees"))
        .Field("startEndRot", &CameraController::startEndRot, bz::Unit("degrees"))
        .Field("waitTime", &CameraController::waitTime, bz::Range(1, 3, "s"))
        .Field("countDownText", &CameraController::countDownText)
        .Field("hasCountdown", &CameraController::hasCountdown)
        .Field("rotationSpeed", &CameraController::rotationSpeed, bz::Unit("1/s"))
        .Field("positiveFOVSpring", &CameraController::positiveFOVSpring, bz::Unit("×"))
        .Field("negativeFOVSpring", &CameraController::negativeFOVSpring, bz::Unit("×"))
        .Field("adaptiveCameraController", &CameraController::adaptiveCameraController)
        .Field("hasCinematicPose", &CameraController::hasCinematicPose)
        .Field("cinematicOffset", &CameraController::cinematicOffset, bz::Unit("units"))
        .Field("cinematicRotation", &CameraController::cinematicRotation, bz::Unit("degrees"))
        .Method("StartCountDown", &CameraController::StartCountDown);
}

void CameraController::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<CameraController>::Init();
}

void CameraController::Awake() {
    curOffset = cameraOffset;
}

// False in states such as the countdown's, before the game has started, so the step follow does
// not pull against the sweep.
bool CameraController::PhysicsFollowOn() const {
    if (onlyOnLate || didFinish || !target) return false;
    const GameState state = GameManager::instance()->gameState();
    return state == GameState::Started || state == GameState::GameFinished;
}

void CameraController::FixedUpdate() {
    if (!PhysicsFollowOn()) return;
    // Has to come before the copies below: it may replace the step pose with one set by another
    // writer, and the next blend must begin there.
    TakeBackDrawnPose();
    prevStepPos_ = stepPos_;
    prevStepRot_ = stepRot_;
    Follow(bz::Time::deltaTime, TargetPositionAt(bz::Time::fixedTime));
    stepPos_ = transform()->position();
    stepRot_ = transform()->rotation();
}

void CameraController::LateUpdate() {
    // Sampled in both modes, so that the step follow has a recent velocity as soon as it turns on.
    SampleTarget();
    if (PhysicsFollowOn()) {
        DrawBetweenSteps();
        return;
    }
    // Off the physics step the camera is drawn where it is; a later start of the step
    // follow begins from there.
    hasStepPose_ = false;
    isDrawnBetween_ = false;
    if (!(onlyOnLate || didFinish) || !target) return;
    if (GameManager::instance()->gameState() != GameState::Started) return;
    Follow(bz::Time::deltaTime, target->position());
}

// The goal is clamped, not the result, so a camera outside the box glides back in rather than
// jumping. followVel is kept from call to call because SmoothDamp needs the speed it left off
// with.
void CameraController::Follow(float dt, const bz::Vec3& targetPos) {
    bz::Transform* tr = transform();
    const bz::Vec3 desired = moveBoundaries.Clamp(targetPos + curOffset);
    tr->SetPosition(bz::SmoothDamp(tr->position(), desired, followVel, smoothFactor, dt));
    if (lookAtTarget) tr->LookAt(target->position(), bz::Vec3::Up());
}

void CameraController::SampleTarget() {
    bz::Transform* t = target.get();
    if (!t || t != sampledTarget_.get()) {
        sampledTarget_ = t;
        // Negative times mark missing samples. A new target needs two frames before
        // TargetPositionAt predicts; until then it returns the plain position, so the old target's
        // positions never enter the velocity.
        targetLastTime_ = targetPrevTime_ = -1.0;
        if (!t) return;
    }
    if (bz::Time::time <= targetLastTime_) {
        // No game time has passed (a paused frame): the latest sample stands for this moment.
        targetLastPos_ = t->position();
        return;
    }
    targetPrevPos_ = targetLastPos_;
    targetPrevTime_ = targetLastTime_;
    targetLastPos_ = t->position();
    targetLastTime_ = bz::Time::time;
}

// With samples at 1.00 s and 1.02 s lying 0.1 units apart, the velocity is 5 units per second, and
// a step at 1.03 s aims 0.05 units ahead. A step at or before the last sample adds nothing.
bz::Vec3 CameraController::TargetPositionAt(double t) const {
    const bz::Vec3 now = target->position();
    if (target.get() != sampledTarget_.get() || targetPrevTime_ < 0.0 || targetLastTime_ <= targetPrevTime_) return now;
    const double frame = targetLastTime_ - targetPrevTime_;
    // Carried on by at most one frame: a step never lies further past the last frame.
    const double ahead = std::clamp(t - targetLastTime_, 0.0, frame);
    const bz::Vec3 velocity = (targetLastPos_ - targetPrevPos_) * static_cast<float>(1.0 / frame);
    return now + velocity * static_cast<float>(ahead);
}

// Both poses count as the follow's own: when two physics steps fall in one frame, the second finds
// the camera on the step pose, as nothing has been drawn since the first.
bool CameraController::AtOwnPose() const {
    const bz::Transform* tr = transform();
    if (!hasStepPose_) return false;
    if (isDrawnBetween_ && tr->position() == drawnPos_ && tr->rotation() == drawnRot_) return true;
    return tr->position() == stepPos_ && tr->rotation() == stepRot_;
}

void CameraController::TakeBackDrawnPose() {
    bz::Transform* tr = transform();
    if (AtOwnPose()) {
        tr->SetPosition(stepPos_);
        tr->SetRotation(stepRot_);
    } else {
        stepPos_ = tr->position();
        stepRot_ = tr->rotation();
        hasStepPose_ = true;
    }
    isDrawnBetween_ = false;
}

void CameraController::DrawBetweenSteps() {
    // Moved by someone else since the last step: that pose is drawn, and the steps go on from it.
    if (!AtOwnPose()) {
        // With the flag cleared AtOwnPose stays false, so later frames leave the camera alone
        // until the next step adopts the pose it stands in.
        hasStepPose_ = false;
        isDrawnBetween_ = false;
        return;
    }
    bz::Transform* tr = transform();
    // A frame 0.005 s after a step of 0.02 s gives k = 0.25, a quarter of the way from the
    // previous step pose to the latest. The picture thus trails the steps by up to one step; with
    // no step length the latest pose is drawn.
    const double fixed = bz::Time::fixedDeltaTime;
    const float k =
        fixed > 0.0 ? bz::Clamp01(static_cast<float>((bz::Time::time - bz::Time::fixedTime) / fixed)) : 1.0f;
    tr->SetPosition(bz::Lerp(prevStepPos_, stepPos_, k));
    tr->SetRotation(bz::Slerp(prevStepRot_, stepRot_, k));
    // What the transform holds after the writes, so the comparison at the next step is exact.
    drawnPos_ = tr->position();
    drawnRot_ = tr->rotation();
    isDrawnBetween_ = true;
}

// Going back to the first target changes only the target: an offset and angle taken from the
// cinematic pose stay in force.
void CameraController::SetCinematicTarget(int i) {
    if (i == 0)
        target = firstTarget;
    else if (i == 1) {
        target = secondTarget;
        if (hasCinematicPose) {
            curOffset = cinematicOffset;
            TurnTo(cinematicRotation);
        }
    }
}

void CameraController::TurnTo(const bz::Vec3& rotation) {
    // A turn still under way would fight the new one for the camera's angle.
    if (IsRunning(rotationCor)) StopRoutine(rotationCor);
    rotationCor = StartRoutine(RotationSmooth(rotation));
}

void CameraController::StartCountDown() {
    // The handle doubles as the started flag and is not reset here, so a repeated call neither
    // reopens the panel nor runs a second countdown.
    if (countDownCor) return;
    MenuManager::instance()->TogglePanel(PanelType::GamePlay, true);
    countDownCor = StartRoutine(CountDown());
}

bz::Routine CameraController::CountDown() {
    bz::Transform* tr = transform();
    if (hasCountdown) {
        int seconds = waitTime;
        if (bz::Text* text = countDownText.get()) {
            text->SetText(std::to_string(seconds));
            text->gameObject()->SetActive(true);
        }
        float elapsed = 0.0f;
        float t = 0.0f;
        // Makes t run from 0 to 1 in waitTime seconds, 1/3 per second for a waitTime of 3.
        // waitTime must not be zero, as it divides here.
        const float speed = 1.0f / static_cast<float>(waitTime);
        while (true) {
            t += bz::Time::deltaTime * speed;
            const float k = bz::Clamp01(t);
            tr->SetPosition(startInitPos + (startEndPos - startInitPos) * k);
            tr->SetEulerAngles(startInitRot + (startEndRot - startInitRot) * k);
            elapsed += bz::Time::deltaTime;
            if (elapsed >= 1.0f) {
                // The time past the whole second is dropped, as the count has always done.
                --seconds;
                elapsed = 0.0f;
                if (bz::Text* text = countDownText.get()) text->SetText(std::to_string(seconds));
            }
            // The end test follows the wait, so the final sweep pose gets its own frame before the
            // number gives way to "GO!".
            co_await bz::NextFrame{};
            if (t >= 1.0f) {
                if (bz::Text* text = countDownText.get()) text->SetText("GO!");
                break;
            }
        }
    }
    // Also the whole of the sweep when hasCountdown is off. The pose is set before StartGame so
    // that the follow sets out from the play pose.
    tr->SetPosition(startEndPos);
    tr->SetEulerAngles(startEndRot);
    GameManager::instance()->StartGame();
    // The game is already running during this wait; it only keeps the text on screen for half a
    // second.
    co_await bz::WaitForSeconds{0.5f};
    if (bz::Text* text = countDownText.get()) text->gameObject()->SetActive(false);
    co_await bz::WaitForSeconds{3.0f};
}

void CameraController::SetCurrentOffset(const bz::Vec3& newOffset, const bz::Vec3& rotationOffset, bool isInit,
                                        bool switchFollowMode) {
    curOffset = newOffset;
    // The offset itself is used as a world position, without the target's added, and is clamped to
    // the limits in force before TurnTo widens them.
    if (isInit) transform()->SetPosition(moveBoundaries.Clamp(newOffset));
    // This is a flip, not a set: a second call with switchFollowMode brings the earlier mode back.
    if (switchFollowMode) onlyOnLate = !onlyOnLate;
    TurnTo(rotationOffset);
}

bz::Routine CameraController::RotationSmooth(bz::Vec3 rotOffset) {
    // The arena is wider than the road: let the camera follow the character anywhere in it.
    moveBoundaries.xMin = -50.0f;
    moveBoundaries.xMax = 50.0f;
    bz::Transform* tr = transform();
    const bz::Vec3 start = tr->localEulerAngles();
    float t = 0.0f;
    while (t < 1.0f) {
        // A rotationSpeed of 2 finishes the turn in half a second. It must be above zero for the
        // loop to end, and a pause holds the turn because deltaTime is then zero.
        t += bz::Time::deltaTime * rotationSpeed;
        tr->SetLocalEulerAngles(bz::Slerp(start, rotOffset, t));
        co_await bz::NextFrame{};
    }
    // The last step can take t past 1, so the exact angle is written at the end.
    tr->SetLocalEulerAngles(rotOffset);
}

void CameraController::FOVSpring(bool positive) {
    const float factor = positive ? positiveFOVSpring : negativeFOVSpring;
    bz::Camera* cam = bz::Camera::main();
    if (!cam) return;
    const float f = cam->fieldOfView;
    cam->fieldOfView = factor * f;
    if (IsRunning(fovSpring)) StopRoutine(fovSpring);
    fovSpring = StartRoutine(ReturnToFOV(f));
}

bz::Routine CameraController::ReturnToFOV(float fov) {
    co_await bz::EndOfFrame{};
    // The return counts frames of game time: while the game is paused the kick holds.
    while (bz::Time::deltaTime <= 0.0f) co_await bz::EndOfFrame{};
    bz::Camera* cam = bz::Camera::main();
    if (!cam) co_return;
    // Each run of the routine takes one step: a kick from 60 to 66 degrees needs 6 / 0.125 = 48
    // frames to return. The comparison below relies on the last step landing exactly on fov.
    cam->fieldOfView = bz::MoveTowards(cam->fieldOfView, fov, 0.125f);
    if (cam->fieldOfView != fov) {
        // The next step is a new routine, and its handle replaces the old one so that FOVSpring
        // can stop the return at whatever step it has reached.
        fovSpring = StartRoutine(ReturnToFOV(fov));
        co_return;
    }
    // Reached only when the field of view is back at fov; the empty handle then tells FOVSpring
    // that no return is under way.
    fovSpring = {};
    if (AdaptiveCameraController* adaptive = adaptiveCameraController.get()) adaptive->ScaleCamera();
}

}  // namespace game
