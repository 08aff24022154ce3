// A box of allowed positions in world units.
#pragma once

#include "engine/math/mathf.h"
#include "engine/math/vec.h"

namespace bz {

struct WorldBoundaries {
    float xMin = 0.0f;
    float xMax = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
    float zMin = 0.0f;
    float zMax = 0.0f;

    constexpr bool operator==(const WorldBoundaries&) const = default;
    // Each axis clamped to its pair.
    constexpr Vec3 Clamp(const Vec3& p) const {
        return {bz::Clamp(p.x, xMin, xMax), bz::Clamp(p.y, yMin, yMax), bz::Clamp(p.z, zMin, zMax)};
    }
};

}  // namespace bz
