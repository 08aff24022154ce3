// Cuts a closed triangle mesh in two along a plane.
//
// Every triangle is kept whole on its side or split at the plane (corners' normals and
// uvs interpolated along the cut edges); the opening on each half is closed with a cap:
// the cut outline is chained into loops, holes are joined to the loops around them, and
// the result is ear-clipped. The cap goes into its own submesh (for an inner material),
// with the cap plane's normal and planar uvs in mesh units. Triangles face outward by
// Cross(b - a, c - a), as Mesh does.
#pragma once

#include <memory>
#include <optional>

#include "engine/math/vec.h"
#include "engine/render/mesh.h"

namespace bz {

// Points p with Dot(normal, p) == distance; normal need not be unit length.
struct SlicePlane {
    Vec3 normal{1.0f, 0.0f, 0.0f};
    float distance = 0.0f;

    static SlicePlane FromPointNormal(const Vec3& point, const Vec3& normal) {
        Vec3 n = normal.Normalized();
        return {n, Dot(n, point)};
    }
};

struct SliceOptions {
    // Submesh that receives the cap: -1 appends a new one after the mesh's own. A mesh cut
    // before already has its cap submesh; pass its index to keep all caps in one.
    int capSubmesh = -1;
};

struct SliceResult {
    std::shared_ptr<Mesh> positive;  // the half on the side the normal points to
    std::shared_ptr<Mesh> negative;
    int capSubmesh = 0;  // index of the cap submesh in both halves
};

// Both halves, or std::nullopt when the plane does not pass through the mesh (all of it
// lies on one side, touching allowed): then the mesh stays whole.
std::optional<SliceResult> SliceMesh(const Mesh& mesh, const SlicePlane& plane, const SliceOptions& options = {});

}  // namespace bz
