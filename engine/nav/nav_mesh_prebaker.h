// Prepares at scene load the navigation meshes of level pieces that are laid during play
// (templates whose NavMeshSurface collects its own Children), so that the frame that lays
// one takes a moved copy of the mesh instead of baking it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/template.h"

namespace bz {

class NavMeshPrebaker : public Component {
public:
    std::vector<std::shared_ptr<Template>> pieces;

    // Surfaces prepared at creation.
    int prepared() const { return prepared_; }

    static void Reflect(TypeBuilder<NavMeshPrebaker>& t);

protected:
    void Awake() override;

private:
    int prepared_ = 0;
};

}  // namespace bz
