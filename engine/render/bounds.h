// An axis-aligned box in world or mesh units, kept as centre and half-size.
#pragma once

#include <algorithm>

#include "engine/math/vec.h"

namespace bz {

struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size on each axis; never negative

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    void SetMinMax(const Vec3& lo, const Vec3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    // Grows the box to hold p.
    void Encapsulate(const Vec3& p) {
        Vec3 lo = min(), hi = max();
        SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                  {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    bool Contains(const Vec3& p) const {
        Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};

}  // namespace bz
