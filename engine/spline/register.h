// Registers the spline module's components with the reflection registry (idempotent).
#pragma once

namespace bz {

void RegisterSplineTypes();

}  // namespace bz
