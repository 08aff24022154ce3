// Triangle meshes: vertex arrays plus one index list per material slot. Plain CPU data,
// usable headless (the slicing kit cuts these); the renderer keeps the GPU copy and
// refreshes it when revision() changes.
//
// Conventions: left-handed (+z forward, +y up); a triangle's front is the side from which
// its corners run clockwise, so its outward normal is Cross(b - a, c - a). uv (0,0) is the
// bottom-left of a texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/file_read.h"
#include "engine/math/vec.h"
#include "engine/render/bounds.h"

namespace bz {

// The largest OBJ file read: the game's meshes are a few kilobytes; a detailed prop is a few
// megabytes. The reader holds the text once and the mesh it builds.
inline constexpr FileLimit kObjFileLimit{32 * kMiB, "an OBJ mesh"};

class Mesh : public Asset {
public:
    static constexpr const char* kAssetKind = "mesh";

    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&&) noexcept;
    Mesh& operator=(Mesh&&) noexcept;
    ~Mesh() override;

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // one per position (or empty: RecalculateNormals)
    std::vector<Vec2> uvs;      // one per position, or empty
    std::vector<std::vector<uint32_t>> submeshes;  // triangle index lists, one per material slot
    // A coarser copy of the same shape that the shadow pass draws instead (the built-in round
    // shapes have one: their silhouettes differ by less than a shadow texel). Copies of the
    // mesh do not take it, and MarkChanged drops it: an edited mesh casts its own shadow.
    std::shared_ptr<const Mesh> shadowProxy;

    // Call after editing the arrays: recomputes the bounds and gives a new revision, so the
    // GPU copy is refreshed before the next draw.
    void MarkChanged();
    // Changes whenever the data does (and differs between any two meshes ever made).
    uint64_t revision() const { return revision_; }
    // Box around every position, as of the last MarkChanged (factories call it).
    const Bounds& bounds() const { return bounds_; }

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const;
    int subMeshCount() const { return static_cast<int>(submeshes.size()); }

    // Smooth normals from the triangles (area-weighted), for positions shared by triangles.
    void RecalculateNormals();
    // Empty when the arrays agree (sizes, indices in range, whole triangles); else the problem.
    std::string Validate() const;
    // Every edge, with positions welded within 1e-4, is used by exactly two triangles
    // running it in opposite directions: the surface is closed and consistently wound.
    bool IsClosed() const;
    // Enclosed volume (positive when the triangles face outward). Meaningful for closed meshes.
    float Volume() const;

    // Procedural shapes, centred on the origin, one submesh each.
    // Box of the given size.
    static std::shared_ptr<Mesh> Box(const Vec3& size = Vec3::One());
    // Flat square in the x-z plane facing +y, divided into segments × segments cells.
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int segments = 1);
    // UV sphere: segments around, rings from pole to pole.
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // Upright along y, capped at both ends.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    // Upright along y; height is the whole length including both half-sphere ends.
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
    // Base circle at y = -height/2, tip at +height/2.
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
    // Ring in the x-z plane around y.
    static std::shared_ptr<Mesh> Torus(float majorRadius = 0.5f, float minorRadius = 0.2f, int segments = 32,
                                       int sides = 16);
    // A Wavefront OBJ file (v, vt, vn, f with polygons fanned; "usemtl" starts a submesh; o, g,
    // s, mtllib, l and p are passed over). The error names the file and says why when it cannot
    // be read, is not a regular file, is larger than kObjFileLimit, or holds anything else (a
    // word that is not a number or an index, an unknown statement: "line 3: ...").
    static Result<std::shared_ptr<Mesh>> LoadObj(const std::string& path);
    // The same from OBJ text already in memory (the error is the problem alone).
    static Result<std::shared_ptr<Mesh>> ParseObj(const std::string& text);

private:
    Bounds bounds_;
    uint64_t revision_ = 0;
};

}  // namespace bz
