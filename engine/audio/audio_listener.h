// The ears of the world, on the main camera: sources are heard from its position and
// facing. The first enabled listener is the one used.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace bz {

class AudioListener : public Component {
public:
    static void Reflect(TypeBuilder<AudioListener>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bz
