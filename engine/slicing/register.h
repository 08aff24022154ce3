// Registers the slicing module's components and enumerations with reflection (idempotent).
#pragma once

namespace bz {

void RegisterSlicingTypes();

}  // namespace bz
