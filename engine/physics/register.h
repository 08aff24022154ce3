// Registers the physics module's components and enumerations with the reflection
// registry (idempotent).
#pragma once

namespace bz {

void RegisterPhysicsTypes();

}  // namespace bz
