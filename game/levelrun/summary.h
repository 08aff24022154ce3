// The game's part of the program's run summary, read from the live managers.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

// Sets "gameState" ("NotStarted", "Started", "GameOver", "GameFinished"), "currentLevel",
// "coins", "visiblePanel" ("Menu", "GamePlay", "GameOver", "GameFinished" or null), and the
// fight's "enemiesLeft" (kills still needed), "kills" and "health" (the runner's).
// Managers missing from the scene leave their keys null; none is created for it.
void FillGameSummary(nlohmann::json& summary);

// Registers FillGameSummary with the engine's run summary under the name "game".
void RegisterGameSummary();

}  // namespace game
