#include "game/road/obstacle_manager.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/services/random.h"

namespace game {

void ObstacleManager::Reflect(bz::TypeBuilder<ObstacleManager>& t) {
    t.Base<bz::Component>()
        .Field("obstacles", &ObstacleManager::obstacles)
        .Field("ObstaclesHolder", &ObstacleManager::ObstaclesHolder)
        .Field("slicablePrefabs", &ObstacleManager::slicablePrefabs)
        .Field("spacing", &ObstacleManager::spacing, bz::Range(1, 10, "units"))
        .Field("slicablesSpawnChance", &ObstacleManager::slicablesSpawnChance, bz::Range(0, 1));
}

void ObstacleManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<ObstacleManager>::Init();
}

void ObstacleManager::SpawnObstacle(const bz::Vec3& entityPos, bool wideArea, bool upperSlicableRoad) {
    const int count = static_cast<int>(obstacles.size());
    int i = bz::Random::Range(wideArea ? 0 : 1, count);
    if (upperSlicableRoad) i = count - 1;
    // Too short a list (one entry for a narrow section, none at all) places no obstacle,
    // but still offers the sliceable, so the draws that follow stay the same.
    InstantiateObstacle(entityPos, i >= 0 && i < count ? obstacles[i].get() : nullptr);
}

void ObstacleManager::InstantiateObstacle(const bz::Vec3& entityPos, const bz::Template* obstacle) {
    SpawnSlicable(entityPos);
    if (!obstacle) return;
    bz::GameObject* holder = ObstaclesHolder.get();
    bz::GameObject* copy = world()->Instantiate(*obstacle, holder ? holder->transform() : nullptr);
    copy->transform()->SetPositionAndRotation(entityPos, bz::Quat::Identity());
}

void ObstacleManager::SpawnSlicable(const bz::Vec3& mainPos) {
    if (bz::Random::value() < slicablesSpawnChance) return;
    const int count = static_cast<int>(slicablePrefabs.size());
    const int pick = bz::Random::Range(0, count);
    bz::GameObject* copy = nullptr;
    if (pick >= 0 && pick < count && slicablePrefabs[pick]) {
        bz::GameObject* holder = ObstaclesHolder.get();
        copy = world()->Instantiate(*slicablePrefabs[pick], holder ? holder->transform() : nullptr);
    }
    // The side is drawn even without a sliceable to place, so the rest of the level is unchanged.
    const bool ahead = bz::Random::Range(0, 2) == 0;
    if (!copy) return;
    const float dz = ahead ? 2.0f * spacing : -2.0f * spacing;
    copy->transform()->SetPosition({mainPos.x, mainPos.y, mainPos.z + dz});
}

}  // namespace game
