// One node of a Spline: where the path passes and its handle, in the spline's local space.
#pragma once

#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

struct SplineNode {
    Vec3 position;
    // The handle: the curve leaves this node towards it, and arrives from its mirror image
    // (2 * position - direction).
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 up = Vec3::Up();
    Vec2 scale{1.0f, 1.0f};
    float roll = 0.0f;  // degrees about the path's tangent

    constexpr bool operator==(const SplineNode&) const = default;
};

// A node in files: {"position": [x,y,z], "direction": [x,y,z], "up": [...], "scale": [x,y],
// "roll": deg}; every key but position and direction may be left out.
template <>
struct RecordReflection<SplineNode> {
    static constexpr const char* name = "SplineNode";
    static void Reflect(RecordBuilder<SplineNode>& r);
};

}  // namespace bz
