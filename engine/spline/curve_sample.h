// A point on a spline with everything needed to place something there.
#pragma once

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

struct CurveSample {
    Vec3 location;     // spline's local space
    Vec3 tangent;      // unit direction of travel (local space)
    Vec3 up;           // interpolated from the two nodes' up vectors (not made perpendicular)
    Vec2 scale;        // interpolated from the nodes
    float roll = 0.0f; // degrees, interpolated from the nodes
    int curveIndex = 0;
    float timeInCurve = 0.0f;  // Bezier parameter within the curve, 0..1
    float distance = 0.0f;     // along the whole spline
    // Looks along the tangent with the up vector, then turns by roll about the tangent.
    Quat rotation;
};

}  // namespace bz
