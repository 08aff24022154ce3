// The finish, the last piece of road: closes the arena behind the runner when it crosses
// the finish line, and opens the reward chest at the win. (The chest's drop after the
// fight arrives with the arena.)
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/reflect.h"
#include "game/core/mono_singleton.h"

namespace game {

class FinishController : public MonoSingleton<FinishController> {
public:
    bz::Ref<bz::GameObject> finishLine;      // hidden when the runner crosses it
    bz::Ref<bz::GameObject> backCollider;    // barrier shown behind the runner
    bz::Ref<bz::GameObject> finishCollider;  // hidden just before the win
    bz::Ref<bz::GameObject> chest;           // hidden until the fight is won; animator bool "open"
    bz::Ref<bz::Transform> chestGoalPosition;
    bz::Ref<bz::Transform> chestEffectPosition;
    float chestDropSpeed = 1.0f;    // per second; the drop lasts 1 / chestDropSpeed seconds
    float dropTimeSuspense = 0.0f;  // seconds
    float afterDropTime = 0.0f;     // seconds

    // Closes the arena; only the first call acts.
    void EnterFinish();
    // Opens the chest, when the finish's object is active.
    void FinalAnimation();

    bool didFinish() const { return didFinish_; }

    void Init() override;

    static void Reflect(bz::TypeBuilder<FinishController>& t);

protected:
    // Own creation step: hides the chest and moves the "ChestGoalPosition" marker onto it.
    void Awake() override;

private:
    bz::Ref<bz::GameObject> chestGoalP;
    bz::Ref<bz::Animator> animator;
    bool didFinish_ = false;
};

}  // namespace game
