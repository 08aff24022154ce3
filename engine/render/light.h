// The sun: one directional light with a shadow map. It shines along its object's +z.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"

namespace bz {

class DirectionalLight : public Component {
public:
    ColorRGBA color = ColorRGBA::Hex(0xfff4e0);
    float intensity = 0.8f;
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0: no darkening, 1: shadowed parts get ambient light only
    float shadowDistance = 40.0f;  // world units around the camera's view covered by the map
    int shadowResolution = 1024;   // texels per side of the shadow map

    // The first enabled light on an active object of the current world, or null.
    static DirectionalLight* main();
    static DirectionalLight* MainIn(World& world);

    static void Reflect(TypeBuilder<DirectionalLight>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bz
