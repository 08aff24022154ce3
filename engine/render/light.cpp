#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/world.h"

namespace bz {

DirectionalLight* DirectionalLight::main() {
    for (DirectionalLight* l : active_)
        if (l->world() == World::current()) return l;
    return nullptr;
}

void DirectionalLight::OnEnable() { active_.push_back(this); }

void DirectionalLight::OnDisable() { std::erase(active_, this); }

void DirectionalLight::Reflect(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity, Range(0, 8))
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength, Range(0, 1))
        .Field("shadowDistance", &DirectionalLight::shadowDistance, Range(1, 1000))
        .Field("shadowResolution", &DirectionalLight::shadowResolution, Range(256, 4096));
}

}  // namespace bz
