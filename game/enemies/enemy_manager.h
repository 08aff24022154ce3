// The level's arena enemies. When the finish is laid it creates enemiesCount of them one
// at a time on a disc around the arena's centre, each where the navigation mesh is (a point
// drawn off it is brought in towards the centre), and hides each a moment after it is made;
// the activation trigger reveals them one at a time. During the fight it counts the kills,
// keeps the enemies-left display up to date, switches off each body ten seconds after its
// death, shows the reward texts and, half a second after the last kill, calls for the
// chest. It also hands out the random body colours and cut-face materials.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "game/core/mono_singleton.h"

namespace bz {
class NavSystem;
}

namespace game {

class EnemyController;
class MenuManager;

struct EnemyModel {
    bz::Ref<bz::GameObject> obj;
    bz::Ref<EnemyController> enemyController;
};

class EnemyManager : public MonoSingleton<EnemyManager> {
public:
    static constexpr float kChestDelay = 0.5f;       // seconds from the last kill to the chest
    static constexpr float kBodyFadeDelay = 10.0f;   // seconds from a kill to its body's switch-off
    static constexpr float kEmptyArenaDelay = 0.5f;  // seconds from EnterFinish to the chest with no enemies

    std::vector<std::shared_ptr<bz::Template>> enemies;  // entry 0 is the eye kind
    bz::Ref<bz::GameObject> EnemiesHolder;               // parent of every arena enemy
    int enemiesCount = 0;                                // enemies placed, and kills that win
    int maxEyeEnemiesCount = 5;                          // cap on enemies of entry 0
    float delayedDeactivationTime = 0.3f;  // seconds an enemy stays visible; also between creations
    float delayedActivationTime = 0.1f;    // seconds between two reveals
    float spawnRadius = 10.0f;             // units, disc around the arena centre
    std::vector<bz::ColorRGBA> enemyColors;
    std::vector<std::shared_ptr<bz::Material>> innerSlicedMats;

    // Arena spawn around centerPos; only the first call acts.
    void SpawnEnemiesInRadius(const bz::Vec3& centerPos);
    // Reveals the arena's enemies one at a time; only the first call acts.
    void ActivateEnemies();
    // Stops the spawn routine, then the activation routine, when they are held.
    void StopActiveCoroutines();
    // Counts a kill (once per enemy, up to enemiesCount) and switches its body off later.
    void RemoveEnemy(bz::Transform* enemy);
    // The floating "+$value" text at position.
    void InstantiateRewardText(bz::Vec3 position, int enemyValue);
    // The chest comes when the fight is entered with no enemy in the arena (none created,
    // or the spawn cut short): called by the finish when the runner crosses its line.
    void EnterFight();

    std::shared_ptr<bz::Material> GetRandomInnerMat() const;
    bz::ColorRGBA GetRandomEnemyColor() const;
    int GetEnemiesCount() const { return enemiesCount; }
    bz::Vec3 GetFinishCenter() const { return finishCenter; }

    const std::vector<EnemyModel>& spawned() const { return spawnedEnemies; }
    int enemiesKilledCount() const { return enemiesKilled; }
    // Kills still needed to win: the enemies actually created minus those counted.
    int enemiesLeft() const;
    bool isSpawning() const { return IsRunning(delayedSpawnCor); }
    bool chestCalled() const { return chestCalled_; }

    void Init() override;

    static void Reflect(bz::TypeBuilder<EnemyManager>& t);

protected:
    // Own creation step: stores the lengths of the colour and material tables.
    void Awake() override;
    void Start() override;

private:
    bz::Routine DelayedEnemySpawn();
    bz::Routine DelayedActivateEnemies();
    bz::Routine FadeAfterDeath(bz::Ref<bz::Transform> enemy);
    bz::Routine CallChestAfter(float seconds);
    // The number of kills that wins: enemiesCount, or fewer when the spawn made fewer.
    int KillsToWin() const;
    void CallChest();
    // The world's navigation once it has a mesh (the laid arena's, baked now if it is not yet);
    // null when there is none.
    const bz::NavSystem* ArenaNavigation();
    // drawn, or where a point drawn off the mesh meets the mesh on the way to the centre.
    bz::Vec3 OnTheMesh(const bz::Vec3& drawn);

    int maxEnemyColors = 0;
    int maxInnerMats = 0;
    int enemiesKilled = 0;
    bz::Ref<MenuManager> menuManager;
    std::vector<EnemyModel> spawnedEnemies;
    std::vector<bz::ObjectId> countedEnemies_;  // bodies whose kill was counted
    bool spawningEnemies = false;
    bool enemiesActivated = false;
    bool spawnDone_ = false;   // the spawn routine ran to its end (or stopped short)
    bool fightEntered_ = false;
    bool chestCalled_ = false;
    bz::RoutineHandle delayedSpawnCor;
    bz::RoutineHandle delayedActivationCor;
    bz::Vec3 finishCenter;
};

}  // namespace game
