#include "game/enemies/enemy_controller.h"

namespace game {

void EnemyController::Reflect(bz::TypeBuilder<EnemyController>& t) {
    t.Base<bz::Component>().Field("renderableObjects", &EnemyController::renderableObjects);
}

void EnemyController::ToggleObjectLayer(int newLayer) {
    for (const auto& obj : renderableObjects)
        if (bz::GameObject* go = obj.get()) go->SetLayer(newLayer);
}

}  // namespace game
