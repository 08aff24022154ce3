// The outline where a plane cuts a closed mesh, and the flat cap that fills it.
// Internal to the slicing module.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"

namespace bz::detail {

struct CapMesh {
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;  // planar, in mesh units
    std::vector<uint32_t> triangles;  // Cross(b - a, c - a) points along the plane normal
};

class CapOutline {
public:
    // weldDistance: outline points closer than this are one point.
    explicit CapOutline(const Vec3& planeNormal, float weldDistance = 1e-5f);

    // One edge of the outline, from a face whose outward normal is faceNormal; the edge is
    // turned so that the cut solid lies on its left seen along the plane normal.
    void AddSegment(const Vec3& a, const Vec3& b, const Vec3& faceNormal);
    size_t segmentCount() const { return segments_.size(); }

    // Chains the segments into loops, joins holes to the loops around them, ear-clips.
    void Triangulate(CapMesh& out) const;

private:
    uint32_t PointIndex(const Vec3& p);

    Vec3 normal_;
    Vec3 u_, v_;  // in-plane basis with Cross(u, v) == normal
    float weld2_;
    std::vector<Vec3> points_;
    std::vector<std::pair<uint32_t, uint32_t>> segments_;
};

}  // namespace bz::detail
