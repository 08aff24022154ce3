#pragma once

namespace bz {

// Registers ParticleBurst and CameraShake with the reflection registry; idempotent.
void RegisterFxTypes();

}  // namespace bz
