// Registers the animation module's components with the reflection registry (idempotent).
#pragma once

namespace bz {

void RegisterAnimTypes();

}  // namespace bz
