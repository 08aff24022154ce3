// A baked navigation mesh: the walkable surface agents move on, with queries on it.
// Built from NavGeometry by Recast; held as a Detour mesh (kept out of this header).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/result.h"
#include "engine/math/vec.h"
#include "engine/nav/nav_geometry.h"

namespace bz {

struct NavBakeSettings {
    float agentRadius = 0.5f;  // units: walls keep this far from walkable ground
    float agentHeight = 2.0f;  // units of headroom walkable ground needs
    float maxClimb = 0.4f;     // units: steps up to this height are walked over
    float maxSlope = 45.0f;    // degrees: steeper ground is not walkable
    float voxelSize = 0.2f;    // units; smaller is finer and slower to bake
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Bakes the part of the geometry inside the box [boundsMin, boundsMax]; the error says why
    // when nothing in it is walkable or the settings are unusable.
    static Result<std::shared_ptr<NavMesh>> Bake(const NavGeometry& geometry, const Vec3& boundsMin,
                                                 const Vec3& boundsMax, const NavBakeSettings& settings);

    // A copy of this mesh moved by offset: a mesh baked once can serve every copy of the
    // same piece of level wherever it is laid, at the cost of copying its data.
    std::shared_ptr<NavMesh> Translated(const Vec3& offset) const;

    // The nearest point of the mesh within maxDistance (along each axis) of point.
    bool SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const;
    // The walkable polygons of the mesh.
    int polygonCount() const;
    const NavBakeSettings& settings() const { return settings_; }
    // Different for every mesh baked in this process.
    uint64_t version() const { return version_; }

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    NavMesh();
    std::unique_ptr<Impl> impl_;
    NavBakeSettings settings_;
    uint64_t version_ = 0;
};

}  // namespace bz
