// A built-in player, for demos, tests, benchmarks and the balance report. It plays whole
// levels as a good player would, with nothing but a finger: it taps the menu's play control,
// drags the runner through blue gates (size while the saws are short, speed later), away
// from red gates, obstacles and lethal blocks, past sliceable scenery, and in the arena
// walks the runner at the enemies with the joystick, backing off when its health runs low
// (and lifting to press again when the stick does not follow its finger); then it taps
// "NextLevelButton" or "ReplayButton" once the end panel shows.
//
// It sees what a player sees: where things are (positions, sizes of their volumes), what a
// gate's sign says, how long the saws are, the health bar. It feeds Input like any other
// input source, so the game gets ordinary pointer input and a recording of the run holds
// every touch.
#pragma once

#include "engine/core/world.h"
#include "game/levelrun/skill.h"

namespace game {

// Adds the built-in player to the world's input step, playing with the given skill (its
// delays and errors drawn from the random stream "autoplay", which every scene load of a
// seeded run starts again).
void EnableAutoplay(bz::World& world, const Skill& skill = Skill::Expert());

}  // namespace game
