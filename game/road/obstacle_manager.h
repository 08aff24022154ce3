// Places the obstacle of a section without gates, and the sliceable scenery that any
// section may get 2 x spacing ahead of or behind its marker. The obstacle list has a fixed
// order: entry 0 only on wide sections, the last entry on upper-road sections.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "game/core/mono_singleton.h"

namespace game {

class ObstacleManager : public MonoSingleton<ObstacleManager> {
public:
    std::vector<std::shared_ptr<bz::Template>> obstacles;
    bz::Ref<bz::GameObject> ObstaclesHolder;
    std::vector<std::shared_ptr<bz::Template>> slicablePrefabs;
    float spacing = 3.0f;               // units; a sliceable stands 2 x spacing from the marker
    float slicablesSpawnChance = 0.5f;  // a draw below it places no sliceable
    int obstaclesHit = 0;               // runner contacts with obstacles this level, for the run summary

    void SpawnObstacle(const bz::Vec3& entityPos, bool wideArea, bool upperSlicableRoad);
    void SpawnSlicable(const bz::Vec3& mainPos);

    void Init() override;

    static void Reflect(bz::TypeBuilder<ObstacleManager>& t);

private:
    void InstantiateObstacle(const bz::Vec3& entityPos, const bz::Template* obstacle);
};

}  // namespace game
