// Registers every game component and enumeration with the reflection registry
// (idempotent). Call it before loading a scene or building game objects in code.
#pragma once

namespace game {

void RegisterGameTypes();

}  // namespace game
