/*
 * Passes the program's questions about a run on to the game's level watch and state hash.
 */
#include "app/level_tools.h"

#include "engine/core/time.h"
#include "game/levelrun/level_watch.h"
#include "game/levelrun/state_hash.h"

namespace bz::app {

void WatchLevel(World& world) {
    game::LevelWatch::Of(world);
}

bool LevelEnded(World& world) {
    game::LevelWatch& watch = game::LevelWatch::Of(world);
    // Observed first, so that ended() answers for the current time.
    watch.Observe(Time::time);
    return watch.ended();
}

std::string StateHashText(World& world) {
    return game::StateHashText(world);
}

}  // namespace bz::app
