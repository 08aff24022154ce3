// Registers the navigation module's components with the reflection registry (idempotent).
#pragma once

namespace bz {

void RegisterNavTypes();

}  // namespace bz
