#pragma once

namespace bz {

// Registers the text module's reflected types (the TextAlignment enumeration); idempotent.
void RegisterTextTypes();

}  // namespace bz
