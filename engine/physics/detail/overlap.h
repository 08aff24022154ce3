// Exact overlap tests of the primitive shapes colliders are made of, for trigger pairs: a
// trigger only needs to know whether two shapes overlap, not where they touch, and these
// cost a fraction of a contact manifold kept by GJK. Shapes that only touch (distance 0) do
// not overlap, as Bullet's contacts at distance 0 do not count.
#pragma once

#include "engine/math/vec.h"

namespace bz::detail {

// A sphere is a capsule whose two ends are one point.
struct OverlapCapsule {
    Vec3 a, b;  // the ends of its core segment
    float radius = 0.0f;
};

struct OverlapBox {
    Vec3 centre;
    Vec3 axis[3];  // unit and orthogonal
    Vec3 half;     // half extents along the axes
};

bool Overlaps(const OverlapCapsule& p, const OverlapCapsule& q);
bool Overlaps(const OverlapCapsule& p, const OverlapBox& box);
bool Overlaps(const OverlapBox& p, const OverlapBox& q);

// Squared distances, the measures behind the first two tests.
float SegmentSegmentDistanceSq(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);
float SegmentBoxDistanceSq(const Vec3& p0, const Vec3& p1, const OverlapBox& box);

}  // namespace bz::detail
