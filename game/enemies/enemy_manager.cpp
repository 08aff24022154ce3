#include "game/enemies/enemy_manager.h"

#include "engine/core/world.h"
#include "engine/services/random.h"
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

void EnemyManager::SpawnEnemiesInRadius(const bz::Vec3& centerPos) {
    if (spawningEnemies) return;
    finishCenter = centerPos;
    spawningEnemies = true;
    spawnedEnemies.clear();
    delayedSpawnCor = StartRoutine(DelayedEnemySpawn());
}

bz::Routine EnemyManager::DelayedEnemySpawn() {
    const float wait = delayedDeactivationTime;
    int eyeEnemyCounter = 0;
    const int n = static_cast<int>(enemies.size());
    for (int i = 0; i < enemiesCount;) {
        int k = 0;
        if (eyeEnemyCounter < maxEyeEnemiesCount) {
            k = bz::Random::Range(0, n);
            if (k == 0) ++eyeEnemyCounter;
        } else {
            k = bz::Random::Range(1, n);
        }
        // No template to choose: the enemies made so far stay, and the spawn ends.
        if (k < 0 || k >= n || !enemies[k]) co_return;
        const bz::Vec3 u = bz::Random::insideUnitSphere();
        const bz::Vec3 at{finishCenter.x + u.x * spawnRadius, finishCenter.y + 0.1f, finishCenter.z + u.z * spawnRadius};
        bz::GameObject* enemy = world()->Instantiate(*enemies[k], at, bz::Quat::Identity());
        if (bz::GameObject* holder = EnemiesHolder.get()) enemy->transform()->SetParent(holder->transform(), true);
        enemy->transform()->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
        EnemyController* controller = enemy->GetComponent<EnemyController>();
        spawnedEnemies.push_back({enemy, controller});
        co_await bz::WaitForSeconds{wait};
        if (controller) controller->ToggleObjectLayer(Layers::nonRendering);
        ++i;
    }
}

std::shared_ptr<bz::Material> EnemyManager::GetRandomInnerMat() {
    const int r = bz::Random::Range(0, maxInnerMats);
    return r >= 0 && r < static_cast<int>(innerSlicedMats.size()) ? innerSlicedMats[r] : nullptr;
}

bz::ColorRGBA EnemyManager::GetRandomEnemyColor() {
    const int r = bz::Random::Range(0, maxEnemyColors);
    return r >= 0 && r < static_cast<int>(enemyColors.size()) ? enemyColors[r] : bz::ColorRGBA::White();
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
