// The game's side of the program's run tools: the level watch, the state hash, the end of
// the level.
#pragma once

#include <string>

#include "engine/core/world.h"

namespace bz::app {

// Adds the level watch (game/levelrun/level_watch.h), which puts "result" and "levelTime" into the
// summary.
void WatchLevel(World& world);
// True once the level of the current scene was won or lost.
bool LevelEnded(World& world);
// The state hash (game/levelrun/state_hash.h) as 16 hexadecimal digits.
std::string StateHashText(World& world);

}  // namespace bz::app
