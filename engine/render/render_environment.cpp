/*
 * Picks the environment settings a frame is drawn with: those of the first enabled component in
 * the world's list, or a shared set of defaults.
 */
#include "engine/render/render_environment.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz {

namespace {
// Lives for the whole run, so the functions below can return a reference to it.
const EnvironmentSettings kDefaults;
}  // namespace

const EnvironmentSettings& RenderEnvironment::Current() {
    return World::current() ? CurrentIn(*World::current()) : kDefaults;
}

const EnvironmentSettings& RenderEnvironment::CurrentIn(World& world) {
    const auto& list = world.EnabledList<RenderEnvironment>();
    // The reference points into the component itself: edits to its fields show at once, and it
    // must not be kept past the component's life.
    return list.empty() ? kDefaults : *list.front();
}

void RenderEnvironment::OnEnable() { world()->Enable(this); }

void RenderEnvironment::OnDisable() { world()->Disable(this); }

void RenderEnvironment::Reflect(TypeBuilder<RenderEnvironment>& t) {
    t.Field("skyTopColor", &RenderEnvironment::skyTopColor)
        .Field("skyHorizonColor", &RenderEnvironment::skyHorizonColor)
        .Field("groundColor", &RenderEnvironment::groundColor)
        .Field("ambientSkyColor", &RenderEnvironment::ambientSkyColor)
        .Field("ambientGroundColor", &RenderEnvironment::ambientGroundColor)
        .Field("ambientIntensity", &RenderEnvironment::ambientIntensity, Range(0, 8))
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogStart", &RenderEnvironment::fogStart, Range(0, 100000, "units"))
        .Field("fogEnd", &RenderEnvironment::fogEnd, Range(0, 100000, "units"));
}

}  // namespace bz
