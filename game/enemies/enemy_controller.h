// An arena enemy. For now only the part the arena's manager needs to hide and reveal it:
// the objects that draw it, and the switch of their layer.
#pragma once

#include <vector>

#include "engine/core/reflect.h"

namespace game {

class EnemyController : public bz::Component {
public:
    std::vector<bz::Ref<bz::GameObject>> renderableObjects;  // the visible meshes

    // Moves every renderable object (not its children) to newLayer.
    void ToggleObjectLayer(int newLayer);

    static void Reflect(bz::TypeBuilder<EnemyController>& t);
};

}  // namespace game
