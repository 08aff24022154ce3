// The level's arena enemies: their count, their hiding and reveal, and the kill count.
// This holds the part the run needs now (the count, the reveal, stopping the routines at
// game over); the arena spawn and the kills arrive with the arena.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/template.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "game/core/mono_singleton.h"

namespace game {

class EnemyController;
class MenuManager;

struct EnemyModel {
    bz::Ref<bz::GameObject> obj;
    bz::Ref<EnemyController> enemyController;
};

class EnemyManager : public MonoSingleton<EnemyManager> {
public:
    std::vector<std::shared_ptr<bz::Template>> enemies;  // entry 0 is the eye kind
    bz::Ref<bz::GameObject> EnemiesHolder;
    int enemiesCount = 0;
    int maxEyeEnemiesCount = 5;
    float delayedDeactivationTime = 0.3f;  // seconds
    float delayedActivationTime = 0.1f;    // seconds between two reveals
    float spawnRadius = 10.0f;
    std::vector<bz::ColorRGBA> enemyColors;
    std::vector<std::shared_ptr<bz::Material>> innerSlicedMats;

    int GetEnemiesCount() const { return enemiesCount; }
    // Starts creating the arena's enemies around centerPos, one at a time; only the first
    // call acts.
    void SpawnEnemiesInRadius(const bz::Vec3& centerPos);
    // A material for faces that a cut exposes, drawn at random (none when the table is empty).
    std::shared_ptr<bz::Material> GetRandomInnerMat();
    // A body colour drawn at random (white when the table is empty).
    bz::ColorRGBA GetRandomEnemyColor();
    bz::Vec3 GetFinishCenter() const { return finishCenter; }
    // Reveals the arena's enemies one at a time; only the first call acts.
    void ActivateEnemies();
    // Stops the spawn routine, then the activation routine, when they are held.
    void StopActiveCoroutines();

    const std::vector<EnemyModel>& spawned() const { return spawnedEnemies; }
    int enemiesKilledCount() const { return enemiesKilled; }

    void Init() override;

    static void Reflect(bz::TypeBuilder<EnemyManager>& t);

protected:
    // Own creation step: stores the lengths of the colour and material tables.
    void Awake() override;
    void Start() override;

private:
    bz::Routine DelayedEnemySpawn();
    bz::Routine DelayedActivateEnemies();

    int maxEnemyColors = 0;
    int maxInnerMats = 0;
    int enemiesKilled = 0;
    bz::Ref<MenuManager> menuManager;
    std::vector<EnemyModel> spawnedEnemies;
    bool spawningEnemies = false;
    bool enemiesActivated = false;
    bz::RoutineHandle delayedSpawnCor;
    bz::RoutineHandle delayedActivationCor;
    bz::Vec3 finishCenter;
};

}  // namespace game
