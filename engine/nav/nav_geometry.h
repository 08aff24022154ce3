// What a navigation mesh is baked from: triangles in world space (y up). Solid shapes are
// added whole; the bake keeps the upward faces that are not too steep as walkable ground
// and everything else as obstacles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

class NavGeometry {
public:
    // Each triangle's winding is fixed so that its face points away from inside.
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward);
    // An oriented box. Boxes that line up with the world axes are kept as boxes, which
    // bake several times faster than their triangles.
    void AddBox(const Vec3& center, const Quat& rotation, const Vec3& halfExtents);
    // A box given by its eight corners (in the order of the bits x, y, z: corner i has
    // +x when i & 1, +y when i & 2, +z when i & 4); for scaled or sheared transforms.
    void AddBoxCorners(const Vec3 (&corners)[8]);
    // An upright eight-sided prism around a circle of this radius (spheres and upright
    // capsules are baked as these: what matters to walking is their outline on the ground).
    void AddUprightPrism(const Vec3& center, float radius, float halfHeight);

    struct AlignedBox {
        Vec3 min, max;
    };

    void Clear();
    bool empty() const { return indices_.empty() && boxes_.empty(); }
    int vertexCount() const { return static_cast<int>(vertices_.size() / 3); }
    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
    const std::vector<float>& vertices() const { return vertices_; }  // x, y, z per vertex
    const std::vector<int>& indices() const { return indices_; }      // three per triangle
    const std::vector<AlignedBox>& alignedBoxes() const { return boxes_; }

private:
    int AddVertex(const Vec3& v);

    std::vector<float> vertices_;
    std::vector<int> indices_;
    std::vector<AlignedBox> boxes_;
};

}  // namespace bz
