#include "engine/render/render_environment.h"

#include <algorithm>

#include "engine/core/world.h"

namespace bz {

const EnvironmentSettings& RenderEnvironment::Current() {
    static const EnvironmentSettings defaults;
    for (RenderEnvironment* e : active_)
        if (e->world() == World::current()) return *e;
    return defaults;
}

void RenderEnvironment::OnEnable() { active_.push_back(this); }

void RenderEnvironment::OnDisable() { std::erase(active_, this); }

void RenderEnvironment::Reflect(TypeBuilder<RenderEnvironment>& t) {
    t.Field("skyTopColor", &RenderEnvironment::skyTopColor)
        .Field("skyHorizonColor", &RenderEnvironment::skyHorizonColor)
        .Field("groundColor", &RenderEnvironment::groundColor)
        .Field("ambientSkyColor", &RenderEnvironment::ambientSkyColor)
        .Field("ambientGroundColor", &RenderEnvironment::ambientGroundColor)
        .Field("ambientIntensity", &RenderEnvironment::ambientIntensity, Range(0, 8))
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogStart", &RenderEnvironment::fogStart, Range(0, 100000))
        .Field("fogEnd", &RenderEnvironment::fogEnd, Range(0, 100000));
}

}  // namespace bz
