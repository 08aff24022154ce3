#pragma once

namespace bz {

// Registers AudioSource and AudioListener with the reflection registry; idempotent.
void RegisterAudioTypes();

}  // namespace bz
