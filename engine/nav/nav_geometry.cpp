/*
 * Collects solid shapes as the raw input of a bake, in two separate stores: a triangle soup and a
 * list of world-aligned boxes. Every box goes through AddBoxCorners, which picks the store, while
 * prisms always become triangles. AddTriangle settles the winding, so the shape code need only
 * supply a rough outward direction.
 */
#include "engine/nav/nav_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace bz {

// Vertices are not shared: each triangle appends its own three, and the returned index counts
// vertices, not floats.
int NavGeometry::AddVertex(const Vec3& v) {
    vertices_.push_back(v.x);
    vertices_.push_back(v.y);
    vertices_.push_back(v.z);
    return vertexCount() - 1;
}

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward) {
    // The bake takes cross(b - a, c - a) as a triangle's face direction.
    bool flip = Dot(Cross(b - a, c - a), outward) < 0.0f;
    // Swapping b and c reverses the cross product and so turns the face round.
    int ia = AddVertex(a);
    int ib = AddVertex(flip ? c : b);
    int ic = AddVertex(flip ? b : c);
    indices_.push_back(ia);
    indices_.push_back(ib);
    indices_.push_back(ic);
}

void NavGeometry::AddBox(const Vec3& center, const Quat& rotation, const Vec3& halfExtents) {
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        Vec3 local{(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                   (i & 4) ? halfExtents.z : -halfExtents.z};
        corners[i] = center + rotation * local;
    }
    AddBoxCorners(corners);
}

void NavGeometry::AddBoxCorners(const Vec3 (&c)[8]) {
    Vec3 lo = c[0], hi = c[0];
    for (const Vec3& v : c)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    bool aligned = true;
    // The tolerance grows with the box's diagonal, since rounding in the corners grows with size.
    const float eps = 1e-4f * std::max(1.0f, (hi - lo).Length());
    for (const Vec3& v : c)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(v[k] - lo[k]) > eps && std::fabs(v[k] - hi[k]) > eps) aligned = false;
    if (aligned) {
        boxes_.push_back({lo, hi});
        return;
    }
    Vec3 centre;
    for (const Vec3& v : c) centre += v;
    centre = centre / 8.0f;
    // Faces as corner quads: -x, +x, -y, +y, -z, +z.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        Vec3 faceCentre = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) / 4.0f;
        Vec3 outward = faceCentre - centre;
        // The corners in kFaces run round the edge of each face, so these two triangles share the
        // diagonal f[0] to f[2] and cover it without overlap.
        AddTriangle(c[f[0]], c[f[1]], c[f[2]], outward);
        AddTriangle(c[f[0]], c[f[2]], c[f[3]], outward);
    }
}

void NavGeometry::AddUprightPrism(const Vec3& center, float radius, float halfHeight) {
    constexpr int kSides = 8;
    // The polygon's edges touch the circle, so the prism holds the whole shape.
    float r = radius / std::cos(kPi / kSides);
    Vec3 bottom[kSides], top[kSides];
    for (int i = 0; i < kSides; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / kSides;
        Vec3 offset{r * std::cos(a), 0.0f, r * std::sin(a)};
        bottom[i] = center + offset - Vec3{0.0f, halfHeight, 0.0f};
        top[i] = center + offset + Vec3{0.0f, halfHeight, 0.0f};
    }
    Vec3 up = Vec3::Up();
    for (int i = 0; i < kSides; ++i) {
        int j = (i + 1) % kSides;
        Vec3 out = (bottom[i] + bottom[j]) / 2.0f - (center - Vec3{0.0f, halfHeight, 0.0f});
        AddTriangle(bottom[i], bottom[j], top[j], out);
        AddTriangle(bottom[i], top[j], top[i], out);
        // The caps are fans from corner 0. The two edges touching that corner would give triangles
        // without area, so 6 of the 8 steps add one to each cap: 28 triangles in total with the
        // sides.
        if (i > 0 && j > 0) {
            AddTriangle(top[0], top[i], top[j], up);
            AddTriangle(bottom[0], bottom[i], bottom[j], -up);
        }
    }
}

void NavGeometry::Clear() {
    vertices_.clear();
    indices_.clear();
    boxes_.clear();
}

}  // namespace bz
