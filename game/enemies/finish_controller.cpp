/*
 * Drives the end of a level in two separate steps. EnterFinish closes the arena once and hands
 * over to the enemy manager; RemoveFinalCollider later shows the chest and starts the ChestDrop
 * routine, which ends by telling the player controller that the level is finished. Awake records
 * the newest finish in laid_, which instance() prefers, so calls made through another instance
 * still reach the one in the scene. FinalAnimation is called from outside and relies on the
 * animator that Awake looked up.
 */
#include "game/enemies/finish_controller.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/fx/camera_shake.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/ui/menu_manager.h"

namespace game {

void FinishController::Reflect(bz::TypeBuilder<FinishController>& t) {
    t.Base<bz::Component>()
        .Field("finishLine", &FinishController::finishLine)
        .Field("backCollider", &FinishController::backCollider)
        .Field("finishCollider", &FinishController::finishCollider)
        .Field("chest", &FinishController::chest)
        .Field("chestGoalPosition", &FinishController::chestGoalPosition)
        .Field("chestEffectPosition", &FinishController::chestEffectPosition)
        .Field("chestDropSpeed", &FinishController::chestDropSpeed, bz::Range(0, 100, "1/s"))
        .Field("dropTimeSuspense", &FinishController::dropTimeSuspense, bz::Range(0, 60, "s"))
        .Field("afterDropTime", &FinishController::afterDropTime, bz::Range(0, 60, "s"))
        .Method("EnterFinish", &FinishController::EnterFinish)
        .Method("RemoveFinalCollider", &FinishController::RemoveFinalCollider)
        .Method("FinalAnimation", &FinishController::FinalAnimation);
}

FinishController* FinishController::instance() {
    // The reference yields null before any finish has woken, and only then does the base class
    // supply the instance.
    if (FinishController* f = laid_.get()) return f;
    return MonoSingleton<FinishController>::instance();
}

void FinishController::Init() {
    // Set first, so that the base Init already finds the flag false.
    persistOnSceneLoad = false;
    MonoSingleton<FinishController>::Init();
}

namespace {

// Moves the scene marker called name onto point; a missing marker or point is skipped.
bz::GameObject* MoveMarker(bz::World* w, const char* name, const bz::Transform* point) {
    bz::GameObject* marker = w ? w->Find(name) : nullptr;
    // Only the position is copied, and the marker is returned even when there is no point to move
    // it to.
    if (marker && point) marker->transform()->SetPosition(point->position());
    return marker;
}

}  // namespace

void FinishController::Awake() {
    // The last finish to wake replaces an earlier one here.
    laid_ = this;
    if (bz::GameObject* c = chest.get()) c->SetActive(false);
    chestGoalP = MoveMarker(world(), "ChestGoalPosition", chestGoalPosition.get());
    if (bz::GameObject* c = chest.get()) animator = c->GetComponent<bz::Animator>();
}

void FinishController::EnterFinish() {
    if (didFinish_) return;
    // Set before the calls below, so a repeated crossing cannot enter the fight twice.
    didFinish_ = true;
    if (bz::GameObject* line = finishLine.get()) line->SetActive(false);
    if (bz::GameObject* back = backCollider.get()) back->SetActive(true);
    MenuManager::instance()->ToggleTutorial(TutorialType::Infinite, false);
    EnemyManager::instance()->EnterFight();
}

void FinishController::RemoveFinalCollider() {
    FinishController* self = instance();
    // A call on another instance is passed on to the laid finish, whose own instance() returns
    // itself, so the call is forwarded once and no further.
    if (self != this) {
        self->RemoveFinalCollider();
        return;
    }
    // A second routine would move the same chest at the same time, so calls during a drop are
    // ignored.
    if (IsRunning(dropCor_)) return;
    if (bz::GameObject* c = chest.get()) c->SetActive(true);
    // The camera's second target is the effect marker, which otherwise moves only at the
    // landing: put it over the landing point now, so the camera turns to the chest.
    chestGoalEffectP = MoveMarker(world(), "ChestGoalEffectPosition", chestEffectPosition.get());
    if (CameraController* cam = CameraController::instance()) cam->SetCinematicTarget(1);
    // The fight is won: its "drag anywhere to move" hint has nothing left to teach.
    MenuManager::instance()->HideTutorials();
    dropCor_ = StartRoutine(ChestDrop());
}

bz::Routine FinishController::ChestDrop() {
    co_await bz::WaitForSeconds{dropTimeSuspense};
    bz::GameObject* c = chest.get();
    // Read after the suspense, so the drop starts from where the chest is by then. With no goal
    // point the target is this same position and the chest stays put.
    const bz::Vec3 currPosition = c ? c->transform()->position() : bz::Vec3::Zero();
    const bz::Vec3 targetPosition = chestGoalPosition ? chestGoalPosition->position() : currPosition;
    float t = 0.0f;
    // A rate of 0 or less would never land: the chest then lands at once.
    const bool instant = !(chestDropSpeed > 0.0f);
    while (!instant && t < 1.0f) {
        // With chestDropSpeed 2 and frames of 0.2 s, t runs 0.4, 0.8, 1.2; the clamp makes the
        // last 1, so the chest does not pass its goal.
        t += bz::Time::deltaTime * chestDropSpeed;
        // The chest is looked up again each frame because it may be destroyed while the routine is
        // suspended; the timing then runs on without it.
        if (bz::GameObject* ch = chest.get()) ch->transform()->SetPosition(bz::Slerp(currPosition, targetPosition, bz::Clamp01(t)));
        co_await bz::NextFrame{};
    }
    bz::GameObject* landed = chest.get();
    if (landed) landed->transform()->SetPosition(targetPosition);
    if (bz::CameraShake* shake = bz::CameraShake::main()) shake->ShakeOnce(8.0f, 2.0f, 0.1f, 1.0f);
    GameAudio::Play(SoundType::ChestLand, targetPosition);
    if (EffectsManager* effects = EffectsManager::Instance())
        effects->RequestEffect(EffectType::SmokeHit, landed ? landed->transform()->position() : targetPosition,
                               bz::Vec3::Zero());
    // Placed a second time because the first placing came before the drop: if the effect point
    // moves with the chest, the marker catches up here.
    chestGoalEffectP = MoveMarker(world(), "ChestGoalEffectPosition", chestEffectPosition.get());
    co_await bz::WaitForSeconds{afterDropTime};
    // This comes before the state check, so the collider is switched off after a loss too.
    if (bz::GameObject* fc = finishCollider.get()) fc->SetActive(false);
    // After a loss the chest still lands, but the win belongs only to a level still running.
    if (GameManager::instance()->gameState() != GameState::Started) co_return;
    PlayerMovementController::instance()->DidFinish();
}

void FinishController::FinalAnimation() {
    // Acts on this object alone, without passing the call to the laid finish as
    // RemoveFinalCollider does. A switched-off parent also stops it.
    if (!gameObject()->activeInHierarchy()) return;
    if (bz::Animator* a = animator.get()) a->SetBool("open", true);
}

}  // namespace game
