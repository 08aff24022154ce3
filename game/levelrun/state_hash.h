// A fingerprint of the level's state for determinism checks: the local positions, rotations
// and scales of the active objects (in creation order, with their names), the game state,
// the level, the rig's size and speed levels, the coins, the runner's health and the shared
// random generator's state. Two runs that hash alike at every check went the same way.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/world.h"

namespace game {

uint64_t StateHash(const bz::World& world);
// The hash as 16 lowercase hexadecimal digits.
std::string StateHashText(const bz::World& world);

}  // namespace game
