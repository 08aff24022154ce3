// The words and the stars of the two end panels: what ended a lost run and how far it got,
// and what the stars of a won level stand for. Pure functions of the level's state, so the
// panels read the same wherever the numbers come from.
#pragma once

#include <string>

#include "game/core/game_manager.h"

namespace game {

// How far a run got when it ended: along the road, or into the arena's fight.
struct RunReach {
    float roadProgress = 0.0f;  // 0 to 1, the share of the road behind the runner
    bool inArena = false;       // past the finish line
    int kills = 0;              // enemies cut down in the arena
    int enemies = 0;            // enemies the arena held
};

// The loss panel's headline: the cause in a few words ("CUT DOWN AT A RED GATE").
std::string LossHeadline(LossCause cause);
// The line under it: how far the level got ("you made it 64% of the way", "7 of 24 enemies
// cut down"). The share is rounded down, so a run that did not finish never reads 100%.
std::string LossDetail(const RunReach& reach);

// A won level's stars, 1 to 3: one for the win, one for keeping at least kHealthForStar of
// the health, one for saws grown to at least kSizeForStar size levels.
inline constexpr float kHealthForStar = 0.5f;
inline constexpr float kSizeForStar = 20.0f;
int WinStars(float healthFraction, float sizeLevel);
// The line under the stars that says what they stand for ("♥ 80% health · saws size 6").
std::string WinStarsDetail(float healthFraction, float sizeLevel);

}  // namespace game
