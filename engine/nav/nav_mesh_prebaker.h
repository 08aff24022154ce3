// Prepares, in the frame after the scene's first, the navigation meshes of level pieces that
// are laid during play (templates whose NavMeshSurface collects its own Children), so that
// the frame that lays one takes a moved copy of the mesh instead of baking it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"

namespace bz {

class NavMeshPrebaker : public Component {
public:
    std::vector<std::shared_ptr<Template>> pieces;

    // Surfaces prepared so far (0 until the frame after its first).
    int prepared() const { return prepared_; }

    static void Reflect(TypeBuilder<NavMeshPrebaker>& t);

protected:
    void Start() override;

private:
    Routine PrebakeNextFrame();

    int prepared_ = 0;
};

}  // namespace bz
