/*
 * Enters each directional light in its world's enabled list while it is enabled, and answers
 * queries for the main light with the one at the front of that list.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz {

DirectionalLight* DirectionalLight::main() { return World::current() ? MainIn(*World::current()) : nullptr; }

DirectionalLight* DirectionalLight::MainIn(World& world) {
    const auto& lights = world.EnabledList<DirectionalLight>();
    // With several lights enabled only the front one is returned; the others stay listed but have
    // no effect on the answer.
    return lights.empty() ? nullptr : lights.front();
}

void DirectionalLight::OnEnable() { world()->Enable(this); }

void DirectionalLight::OnDisable() { world()->Disable(this); }

void DirectionalLight::Reflect(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity, Range(0, 8))
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength, Range(0, 1))
        .Field("shadowDistance", &DirectionalLight::shadowDistance, Range(1, 1000, "units"))
        .Field("shadowResolution", &DirectionalLight::shadowResolution, Range(256, 4096, "texels"));
}

}  // namespace bz
