/*
 * Adds the game's state to the run summary: a provider registered under "game" looks up the
 * managers in the current world and copies their values into the JSON.
 */
#include "game/summary.h"

#include "engine/core/world.h"
#include "engine/services/run_summary.h"
#include "game/core/game_manager.h"
#include "game/player/player_manager.h"
#include "game/ui/menu_manager.h"

namespace game {

void FillGameSummary(nlohmann::json& summary) {
    // Null first, so all four keys exist even with no world or manager.
    summary["gameState"] = nullptr;
    summary["currentLevel"] = nullptr;
    summary["coins"] = nullptr;
    summary["visiblePanel"] = nullptr;
    bz::World* world = bz::World::current();
    if (!world) return;
    if (const GameManager* gm = world->FindObjectOfType<GameManager>()) {
        summary["gameState"] = GameStateName(gm->gameState());
        summary["currentLevel"] = gm->currentLevel;
    }
    if (const PlayerManager* pm = world->FindObjectOfType<PlayerManager>()) summary["coins"] = pm->currentCoins();
    if (const MenuManager* menu = world->FindObjectOfType<MenuManager>()) {
        // Empty when no panel is visible; the key then stays null.
        std::string panel = menu->VisiblePanelName();
        if (!panel.empty()) summary["visiblePanel"] = panel;
    }
}

void RegisterGameSummary() {
    bz::RunSummary::AddProvider("game", FillGameSummary);
}

}  // namespace game
