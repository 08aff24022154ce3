// The finish, the last piece of road. Crossing its line closes the arena behind the
// runner; when the fight is won the reward chest is shown above its landing point, drops
// onto it with a camera shake and a smoke burst, and after a pause the runner's finish
// declares the level won and opens the chest.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/reflect_fwd.h"
#include "game/core/mono_singleton.h"

namespace game {

class FinishController : public MonoSingleton<FinishController> {
public:
    bz::Ref<bz::GameObject> finishLine;      // hidden when the runner crosses it
    bz::Ref<bz::GameObject> backCollider;    // barrier shown behind the runner
    bz::Ref<bz::GameObject> finishCollider;  // hidden just before the win
    bz::Ref<bz::GameObject> chest;           // hidden until the fight is won; animator bool "open"
    bz::Ref<bz::Transform> chestGoalPosition;    // the chest's landing point
    bz::Ref<bz::Transform> chestEffectPosition;  // where the end-of-level effects appear
    float chestDropSpeed = 1.0f;    // per second; the drop lasts 1 / chestDropSpeed seconds (0 or less: at once)
    float dropTimeSuspense = 0.0f;  // seconds between showing the chest and its drop
    float afterDropTime = 0.0f;     // seconds between the landing and the win

    // The laid finish when there is one, so that the fight always acts on the finish in
    // the scene even if something asked for an instance before it was laid.
    static FinishController* instance();
    // The finish laid last in this scene, or none; never makes one.
    static FinishController* laid() { return laid_.get(); }

    // Closes the arena; only the first call acts.
    void EnterFinish();
    // Shows the chest, turns the camera to it and starts its drop.
    void RemoveFinalCollider();
    // Opens the chest, when the finish's object is active.
    void FinalAnimation();

    bool didFinish() const { return didFinish_; }
    bool isDropping() const { return IsRunning(dropCor_); }

    void Init() override;

    static void Reflect(bz::TypeBuilder<FinishController>& t);

protected:
    // Own creation step: hides the chest and moves the "ChestGoalPosition" marker onto it.
    void Awake() override;

private:
    bz::Routine ChestDrop();

    bz::Ref<bz::GameObject> chestGoalP;
    bz::Ref<bz::GameObject> chestGoalEffectP;
    bz::Ref<bz::Animator> animator;
    bool didFinish_ = false;
    bz::RoutineHandle dropCor_;

    static inline thread_local bz::Ref<FinishController> laid_;
};

}  // namespace game
