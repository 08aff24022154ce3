#include "engine/nav/nav_mesh_prebaker.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_surface.h"

namespace bz {

void NavMeshPrebaker::Reflect(TypeBuilder<NavMeshPrebaker>& t) {
    t.Base<Component>().Field("pieces", &NavMeshPrebaker::pieces);
}

void NavMeshPrebaker::Start() {
    prepared_ = 0;
    StartRoutine(PrebakeNextFrame());
}

// The pieces are laid well into play, so their bakes wait until the first picture is out:
// the scene shows sooner. A piece laid before then bakes its own mesh when it is laid.
Routine NavMeshPrebaker::PrebakeNextFrame() {
    co_await NextFrame{};
    World* w = world();
    if (!w) co_return;
    for (const auto& piece : pieces)
        if (piece) prepared_ += NavMeshSurface::Prebake(*w, *piece);
}

}  // namespace bz
