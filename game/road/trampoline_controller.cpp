/*
 * Turns the first trigger contact on the player layer into one jump of the runner; contacts on
 * other layers leave it armed.
 */
#include "game/road/trampoline_controller.h"

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/core/layers.h"
#include "game/player/player_movement_controller.h"

namespace game {

void TrampolineController::Reflect(bz::TypeBuilder<TrampolineController>& t) {
    t.Base<bz::Component>()
        .Field("jumpTarget", &TrampolineController::jumpTarget)
        .Field("trampolineAnim", &TrampolineController::trampolineAnim);
}

void TrampolineController::OnTriggerEnter(bz::Collider& other) {
    if (activated) return;
    if (other.gameObject()->layer() != Layers::player) return;
    // Set before the jump, so a further contact, even one during the launch, returns early.
    activated = true;
    if (bz::Animator* anim = trampolineAnim.get()) anim->SetBool("Activated", true);
    PlayerMovementController::instance()->JumpOnTrampoline(jumpTarget.get());
}

}  // namespace game
