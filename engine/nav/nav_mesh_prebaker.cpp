#include "engine/nav/nav_mesh_prebaker.h"

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_surface.h"

namespace bz {

void NavMeshPrebaker::Reflect(TypeBuilder<NavMeshPrebaker>& t) {
    t.Base<Component>().Field("pieces", &NavMeshPrebaker::pieces);
}

void NavMeshPrebaker::Awake() {
    prepared_ = 0;
    World* w = world();
    if (!w) return;
    for (const auto& piece : pieces)
        if (piece) prepared_ += NavMeshSurface::Prebake(*w, *piece);
}

}  // namespace bz
