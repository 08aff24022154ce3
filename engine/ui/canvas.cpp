/*
 * Turns a window size into a canvas scale and keeps the world's list of enabled canvases current
 * through the enable and disable hooks.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"

namespace bz {

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
    if (worldSpace()) return 1.0f;
    // A zero or negative size would make the division or log2 below yield infinity or NaN.
    if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f)
        return 1.0f;
    // For a 1080 × 1920 reference on a 1920 × 1080 window the logs are about 0.83 and -0.83: match
    // 0.5 gives 2^0 = 1, Expand takes the smaller and gives 0.5625.
    float byWidth = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
    float byHeight = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
    if (screenMatchMode == CanvasScaleMode::Expand) return std::exp2(std::min(byWidth, byHeight));
    float match = Clamp01(matchWidthOrHeight);
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

void Canvas::OnEnable() { world()->Enable(this); }

void Canvas::OnDisable() { world()->Disable(this); }

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Base<Component>()
        .Field("renderMode", &Canvas::renderMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, Range(0, 1))
        .Field("sortOrder", &Canvas::sortOrder);
}

const std::vector<Canvas*>& Canvas::ActiveIn(World& world) { return world.EnabledList<Canvas>(); }

const std::vector<Canvas*>& Canvas::active() {
    // Static, so the returned reference stays valid when there is no current world.
    static const std::vector<Canvas*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

}  // namespace bz
