#pragma once

namespace bz {

// Registers every UI component and enumeration with reflection (and the text module's
// types); idempotent.
void RegisterUiTypes();

}  // namespace bz
