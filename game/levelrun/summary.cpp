/*
 * Collects figures from the live managers into JSON and hooks that into the engine's run summary.
 * RegisterGameSummary hands FillGameSummary over as a provider; a call first writes its keys as
 * null, then looks up one manager after another in the current world and overwrites the keys of
 * those it finds. Nothing is cached between calls, so the values are those of the moment of the
 * call.
 */
#include "game/levelrun/summary.h"

#include "engine/core/world.h"
#include "engine/services/run_summary.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_manager.h"
#include "game/road/runner_level_gen.h"
#include "game/ui/menu_manager.h"

namespace game {

void FillGameSummary(nlohmann::json& summary) {
    // The nulls come before the world check, so a summary taken with no world or with a manager
    // absent still has the same set of keys.
    summary["gameState"] = nullptr;
    summary["currentLevel"] = nullptr;
    summary["coins"] = nullptr;
    summary["visiblePanel"] = nullptr;
    for (const char* key : {"planesLaid", "sawSize", "sawSpeed", "gatesPassed", "obstaclesHit", "runnerZ"})
        summary[key] = nullptr;
    summary["enemiesLeft"] = nullptr;
    summary["kills"] = nullptr;
    summary["health"] = nullptr;
    bz::World* world = bz::World::current();
    if (!world) return;
    if (const GameManager* gm = world->FindObjectOfType<GameManager>()) {
        summary["gameState"] = GameStateName(gm->gameState());
        summary["currentLevel"] = gm->currentLevel;
    }
    if (const PlayerManager* pm = world->FindObjectOfType<PlayerManager>()) {
        summary["coins"] = pm->currentCoins();
        summary["sawSize"] = pm->scaleLevel;
        summary["sawSpeed"] = pm->speedLevel;
    }
    if (const RunnerLevelGen* road = world->FindObjectOfType<RunnerLevelGen>()) summary["planesLaid"] = road->planesSpawned;
    if (const PortalManager* portals = world->FindObjectOfType<PortalManager>()) summary["gatesPassed"] = portals->gatesPassed;
    if (const ObstacleManager* obstacles = world->FindObjectOfType<ObstacleManager>())
        summary["obstaclesHit"] = obstacles->obstaclesHit;
    if (const PlayerMovementController* runner = world->FindObjectOfType<PlayerMovementController>())
        summary["runnerZ"] = runner->transform()->position().z;
    if (const EnemyManager* enemies = world->FindObjectOfType<EnemyManager>()) {
        summary["enemiesLeft"] = enemies->enemiesLeft();
        summary["kills"] = enemies->enemiesKilledCount();
    }
    if (const PlayerMovementController* runner = world->FindObjectOfType<PlayerMovementController>())
        summary["health"] = runner->currentHealth();
    if (const MenuManager* menu = world->FindObjectOfType<MenuManager>()) {
        // An empty name means there is no panel to report: the key then keeps its null instead of
        // holding an empty string.
        std::string panel = menu->VisiblePanelName();
        if (!panel.empty()) summary["visiblePanel"] = panel;
    }
}

void RegisterGameSummary() {
    bz::RunSummary::AddProvider("game", FillGameSummary);
}

}  // namespace game
