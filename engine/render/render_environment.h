// The scene's look around the objects: the sky gradient, sky-and-ground ambient light and
// distance fog. One per scene (the first enabled one is used); without one the renderer
// uses these defaults. Kept as a component so scene files set it like anything else.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"

namespace bz {

struct EnvironmentSettings {
    ColorRGBA skyTopColor = ColorRGBA::Hex(0x4aa3f0);
    ColorRGBA skyHorizonColor = ColorRGBA::Hex(0xcfe9ff);
    ColorRGBA groundColor = ColorRGBA::Hex(0xc4dcf0);      // the sky below the horizon
    ColorRGBA ambientSkyColor = ColorRGBA::Hex(0x7890ad);    // light from above
    ColorRGBA ambientGroundColor = ColorRGBA::Hex(0x5c524c); // light bounced from below
    float ambientIntensity = 1.0f;
    bool fog = true;
    ColorRGBA fogColor = ColorRGBA::Hex(0xcfe9ff);
    float fogStart = 40.0f;  // world units from the camera where fog begins
    float fogEnd = 160.0f;   // world units where it is complete
};

class RenderEnvironment : public Component, public EnvironmentSettings {
public:
    // The settings of the first enabled environment of the current world, else the defaults.
    static const EnvironmentSettings& Current();
    static const EnvironmentSettings& CurrentIn(World& world);

    static void Reflect(TypeBuilder<RenderEnvironment>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bz
