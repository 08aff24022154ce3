/*
 * Exposes the four edge switches to reflection under their own names, so each can be set
 * separately.
 */
#include "engine/ui/safe_area.h"

#include "engine/core/reflect.h"

namespace bz {

void SafeArea::Reflect(TypeBuilder<SafeArea>& t) {
    t.Base<Component>()
        .Field("top", &SafeArea::top)
        .Field("right", &SafeArea::right)
        .Field("bottom", &SafeArea::bottom)
        .Field("left", &SafeArea::left);
}

}  // namespace bz
