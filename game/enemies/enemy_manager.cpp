#include "game/enemies/enemy_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/services/random.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/finish_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/ui/menu_manager.h"

namespace game {

void EnemyManager::Reflect(bz::TypeBuilder<EnemyManager>& t) {
    t.Base<bz::Component>()
        .Field("enemies", &EnemyManager::enemies)
        .Field("EnemiesHolder", &EnemyManager::EnemiesHolder)
        .Field("enemiesCount", &EnemyManager::enemiesCount, bz::Range(0, 500, "enemies"))
        .Field("maxEyeEnemiesCount", &EnemyManager::maxEyeEnemiesCount, bz::Range(0, 500, "enemies"))
        .Field("delayedDeactivationTime", &EnemyManager::delayedDeactivationTime, bz::Range(0, 10, "s"))
        .Field("delayedActivationTime", &EnemyManager::delayedActivationTime, bz::Range(0, 10, "s"))
        .Field("spawnRadius", &EnemyManager::spawnRadius, bz::Range(0, 200, "units"))
        .Field("enemyColors", &EnemyManager::enemyColors)
        .Field("innerSlicedMats", &EnemyManager::innerSlicedMats)
        .Method("ActivateEnemies", &EnemyManager::ActivateEnemies)
        .Method("StopActiveCoroutines", &EnemyManager::StopActiveCoroutines)
        .Method("EnterFight", &EnemyManager::EnterFight);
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

std::shared_ptr<bz::Material> EnemyManager::GetRandomInnerMat() const {
    if (maxInnerMats <= 0 || innerSlicedMats.empty()) return nullptr;
    const int r = bz::Random::Range(0, maxInnerMats);
    // Clamped to the current last entry in case the list has shrunk since Awake stored its length:
    // with 5 stored and 3 left, a draw of 4 gives index 2.
    return innerSlicedMats[static_cast<size_t>(std::min(r, static_cast<int>(innerSlicedMats.size()) - 1))];
}

bz::ColorRGBA EnemyManager::GetRandomEnemyColor() const {
    if (maxEnemyColors <= 0 || enemyColors.empty()) return bz::ColorRGBA::White();
    const int r = bz::Random::Range(0, maxEnemyColors);
    return enemyColors[static_cast<size_t>(std::min(r, static_cast<int>(enemyColors.size()) - 1))];
}

void EnemyManager::SpawnEnemiesInRadius(const bz::Vec3& centerPos) {
    // The flag stays set, so later calls return here and KillsToWin can tell that a spawn was
    // begun.
    if (spawningEnemies) return;
    finishCenter = centerPos;
    spawningEnemies = true;
    spawnedEnemies.clear();
    delayedSpawnCor = StartRoutine(DelayedEnemySpawn());
}

namespace {

// A point counts as on the mesh when the mesh passes within this of it, along each axis (the
// floor, not the top of a block standing on it).
constexpr float kOnMeshReach = 0.3f;
constexpr float kInwardStep = 0.25f;  // units between the points tried on the way in

}  // namespace

const bz::NavSystem* EnemyManager::ArenaNavigation() {
    bz::World* w = world();
    bz::NavSystem* nav = w ? w->FindSystem<bz::NavSystem>() : nullptr;
    if (nav && nav->mesh()) return nav;
    // The arena laid with the spawn bakes its mesh at its first frame, but the first enemy is
    // made at once: the mesh is baked now to place it.
    const FinishController* finish = FinishController::laid();
    bz::NavMeshSurface* surface = finish ? finish->GetComponent<bz::NavMeshSurface>() : nullptr;
    if (!surface || surface->navMesh() || !surface->isActiveAndEnabled()) return nullptr;
    surface->BuildNavMesh();
    nav = w->FindSystem<bz::NavSystem>();
    return nav && nav->mesh() ? nav : nullptr;
}

bz::Vec3 EnemyManager::OnTheMesh(const bz::Vec3& drawn) {
    const bz::NavSystem* nav = ArenaNavigation();
    if (!nav) return drawn;
    const float dx = finishCenter.x - drawn.x, dz = finishCenter.z - drawn.z;
    const float way = std::sqrt(dx * dx + dz * dz);
    const int steps = static_cast<int>(way / kInwardStep) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = std::min(1.0f, static_cast<float>(i) * kInwardStep / std::max(way, 1e-6f));
        bz::Vec3 hit;
        // The query's box can catch the edge of a block's top too: only the floor's height counts.
        if (nav->SamplePosition({drawn.x + dx * t, drawn.y, drawn.z + dz * t}, kOnMeshReach, hit) &&
            std::fabs(hit.y - drawn.y) <= kOnMeshReach)
            return {hit.x, drawn.y, hit.z};
    }
    return drawn;
}

bz::Routine EnemyManager::DelayedEnemySpawn() {
    const float wait = delayedDeactivationTime;
    int eyeEnemyCounter = 0;
    const int n = static_cast<int>(enemies.size());
    for (int i = 0; i < enemiesCount;) {
        int k;
        if (eyeEnemyCounter < maxEyeEnemiesCount) {
            if (n < 1) break;
            k = bz::Random::Range(0, n);
            if (k == 0) ++eyeEnemyCounter;
        } else {
            // Past the cap only the other kinds can be chosen.
            if (n < 2) break;
            k = bz::Random::Range(1, n);
        }
        const bz::Template* kind = enemies[static_cast<size_t>(k)].get();
        if (!kind) break;
        const bz::Vec3 u = bz::Random::insideUnitSphere();
        // Drawn on the disc; one that falls off the mesh (on the block at the arena's end, or
        // past its edge) is brought in towards the middle, where it can walk.
        const bz::Vec3 at =
            OnTheMesh({finishCenter.x + u.x * spawnRadius, finishCenter.y + 0.1f, finishCenter.z + u.z * spawnRadius});
        bz::GameObject* made = world()->Instantiate(*kind, at, bz::Quat::Identity());
        if (!made) break;
        if (bz::GameObject* holder = EnemiesHolder.get()) made->transform()->SetParent(holder->transform(), true);
        made->transform()->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
        bz::Ref<EnemyController> controller = made->GetComponent<EnemyController>();
        spawnedEnemies.push_back({made, controller});
        // Once the runner has woken the arena, a late enemy stays in sight: the reveal may
        // already have passed it, and its hiding step would hide it for the whole fight.
        if (enemiesActivated) {
            if (EnemyController* c = controller.get()) c->ToggleObjectLayer(Layers::enemy);
        }
        co_await bz::WaitForSeconds{wait};
        if (!enemiesActivated) {
            if (EnemyController* c = controller.get()) c->ToggleObjectLayer(Layers::nonRendering);
        }
        ++i;
    }
    spawnDone_ = true;
    // The spawn is over (this routine still counts as running until it returns): from here
    // the win needs only the enemies made, and a spawn cut short may leave the fight won.
    delayedSpawnCor = {};
    if (fightEntered_ && enemiesKilled >= KillsToWin()) StartRoutine(CallChestAfter(kChestDelay));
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
        // Indexing survives the list growing during a wait, where an iterator could be left
        // dangling. If this loop reaches the end before the spawn does, it finishes, and the spawn
        // routine shows the later enemies itself.
        if (EnemyController* enemy = spawnedEnemies[i].enemyController.get()) enemy->ToggleObjectLayer(Layers::enemy);
        co_await bz::WaitForSeconds{wait};
    }
}

// Enemies already made stay in the list and keep their current layer. The first-call flags stay
// set, so neither routine can be started again on this manager.
void EnemyManager::StopActiveCoroutines() {
    if (delayedSpawnCor) StopRoutine(delayedSpawnCor);
    if (delayedActivationCor) StopRoutine(delayedActivationCor);
}

int EnemyManager::KillsToWin() const {
    if (!spawningEnemies) return enemiesCount;
    // While the spawn runs the full count is still coming; once it has ended (or stopped
    // short) only the enemies actually made can be killed.
    if (IsRunning(delayedSpawnCor)) return enemiesCount;
    // Example: of 20 planned, 12 were made before the spawn was stopped; the target is 20 until
    // then and 12 afterwards.
    return static_cast<int>(spawnedEnemies.size());
}

int EnemyManager::enemiesLeft() const {
    return std::max(0, KillsToWin() - enemiesKilled);
}

// Kills past the target are ignored, and a body is recorded before its routine starts, so a second
// report of it is dropped. A null enemy has no id to compare, so each such call counts until the
// target is reached.
void EnemyManager::RemoveEnemy(bz::Transform* enemy) {
    const int target = KillsToWin();
    if (enemiesKilled >= target) return;
    if (enemy) {
        const bz::ObjectId id = enemy->gameObject()->id();
        if (std::find(countedEnemies_.begin(), countedEnemies_.end(), id) != countedEnemies_.end()) return;
        countedEnemies_.push_back(id);
    }
    StartRoutine(FadeAfterDeath(enemy));
}

// The winning kill normally goes through both waits, so its body is switched off after 0.5 + 10 =
// 10.5 seconds, the others after 10. The handle is looked up again at the end because the body may
// be gone by then.
bz::Routine EnemyManager::FadeAfterDeath(bz::Ref<bz::Transform> enemy) {
    ++enemiesKilled;
    const int target = KillsToWin();
    if (MenuManager* menu = menuManager ? menuManager.get() : MenuManager::instance()) menu->UpdateEnemiesLeft(enemiesKilled, target);
    if (enemiesKilled >= target && !chestCalled_) {
        co_await bz::WaitForSeconds{kChestDelay};
        CallChest();
    }
    co_await bz::WaitForSeconds{kBodyFadeDelay};
    if (bz::Transform* tr = enemy.get()) tr->gameObject()->SetActive(false);
}

void EnemyManager::EnterFight() {
    fightEntered_ = true;
    // No enemy to fight (none made, or none left after a short spawn): the chest still comes.
    if (spawningEnemies && IsRunning(delayedSpawnCor)) return;
    // With no spawn begun and enemiesCount at 0 the test is 0 >= 0 and the chest is called; with
    // living enemies it fails and the kills decide.
    if (enemiesKilled >= KillsToWin() && !chestCalled_) StartRoutine(CallChestAfter(kEmptyArenaDelay));
}

bz::Routine EnemyManager::CallChestAfter(float seconds) {
    co_await bz::WaitForSeconds{seconds};
    CallChest();
}

void EnemyManager::CallChest() {
    // Checked here as well as by the callers, because a second routine may have passed their test
    // while the first was still waiting.
    if (chestCalled_) return;
    chestCalled_ = true;
    if (FinishController* finish = FinishController::laid()) finish->RemoveFinalCollider();
}

void EnemyManager::InstantiateRewardText(bz::Vec3 position, int enemyValue) {
    EffectsManager* effects = EffectsManager::Instance();
    if (!effects) return;
    effects->RequestEffect(EffectType::RewardEffect, position, bz::Vec3::Zero(), nullptr,
                           "+$" + std::to_string(enemyValue));
}

}  // namespace game
