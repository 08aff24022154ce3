// A built-in player, for demos, tests and benchmarks: presses the menu's play control,
// weaves the runner across the road with a held pointer, and presses the end panels'
// controls a moment after they show. It feeds Input like any other input source, so the
// game sees ordinary pointer input and button presses.
#pragma once

#include "engine/core/world.h"

namespace game {

// Adds the built-in player to the world's input step.
void EnableAutoplay(bz::World& world);

}  // namespace game

namespace bz::app {

// The program's hook for --autoplay.
inline void EnableAutoplay(World& world) {
    game::EnableAutoplay(world);
}

}  // namespace bz::app
