// Registers every game component and enumeration with the reflection registry, and the
// game's part of the run summary (idempotent). Call it before loading a scene or building
// game objects in code.
#pragma once

namespace game {

void RegisterGameTypes();

}  // namespace game
