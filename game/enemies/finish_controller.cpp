#include "game/enemies/finish_controller.h"

#include "engine/core/world.h"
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
        .Field("chestDropSpeed", &FinishController::chestDropSpeed)
        .Field("dropTimeSuspense", &FinishController::dropTimeSuspense)
        .Field("afterDropTime", &FinishController::afterDropTime)
        .Method("EnterFinish", &FinishController::EnterFinish)
        .Method("FinalAnimation", &FinishController::FinalAnimation);
}

void FinishController::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<FinishController>::Init();
}

void FinishController::Awake() {
    if (bz::GameObject* c = chest.get()) c->SetActive(false);
    if (bz::World* w = world()) {
        chestGoalP = w->Find("ChestGoalPosition");
        if (bz::GameObject* marker = chestGoalP.get())
            if (bz::Transform* goal = chestGoalPosition.get()) marker->transform()->SetPosition(goal->position());
    }
    if (bz::GameObject* c = chest.get()) animator = c->GetComponent<bz::Animator>();
}

void FinishController::EnterFinish() {
    if (didFinish_) return;
    didFinish_ = true;
    if (bz::GameObject* line = finishLine.get()) line->SetActive(false);
    if (bz::GameObject* back = backCollider.get()) back->SetActive(true);
    MenuManager::instance()->ToggleTutorial(TutorialType::Infinite, false);
}

void FinishController::FinalAnimation() {
    if (!gameObject()->activeInHierarchy()) return;
    if (bz::Animator* a = animator.get()) a->SetBool("open", true);
}

}  // namespace game
