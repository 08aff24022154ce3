#include "game/enemies/enemy_manager.h"

#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/ui/menu_manager.h"

namespace game {

void EnemyManager::Reflect(bz::TypeBuilder<EnemyManager>& t) {
    t.Base<bz::Component>()
        .Field("enemies", &EnemyManager::enemies)
        .Field("EnemiesHolder", &EnemyManager::EnemiesHolder)
        .Field("enemiesCount", &EnemyManager::enemiesCount)
        .Field("maxEyeEnemiesCount", &EnemyManager::maxEyeEnemiesCount)
        .Field("delayedDeactivationTime", &EnemyManager::delayedDeactivationTime)
        .Field("delayedActivationTime", &EnemyManager::delayedActivationTime)
        .Field("spawnRadius", &EnemyManager::spawnRadius)
        .Field("enemyColors", &EnemyManager::enemyColors)
        .Field("innerSlicedMats", &EnemyManager::innerSlicedMats)
        .Method("ActivateEnemies", &EnemyManager::ActivateEnemies)
        .Method("StopActiveCoroutines", &EnemyManager::StopActiveCoroutines);
}

void EnemyManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<EnemyManager>::Init();
}

void EnemyManager::Awake() {
    maxInnerMats = static_cast<int>(innerSlicedMats.size());
    maxEnemyColors = static_cast<int>(enemyColors.size());
}

void EnemyManager::Start() {
    menuManager = MenuManager::instance();
}

void EnemyManager::ActivateEnemies() {
    if (enemiesActivated) return;
    enemiesActivated = true;
    delayedActivationCor = StartRoutine(DelayedActivateEnemies());
}

bz::Routine EnemyManager::DelayedActivateEnemies() {
    const float wait = delayedActivationTime;
    // The list is read anew at every step: enemies still being spawned are reached too.
    for (size_t i = 0; i < spawnedEnemies.size(); ++i) {
        if (EnemyController* enemy = spawnedEnemies[i].enemyController.get()) enemy->ToggleObjectLayer(Layers::enemy);
        co_await bz::WaitForSeconds{wait};
    }
}

void EnemyManager::StopActiveCoroutines() {
    if (delayedSpawnCor) StopRoutine(delayedSpawnCor);
    if (delayedActivationCor) StopRoutine(delayedActivationCor);
}

}  // namespace game
