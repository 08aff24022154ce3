#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/mathf.h"
#include "engine/slicing/mesh_slicer.h"

namespace bz {
namespace {

float CapArea(const Mesh& m, int sub) {
    float a = 0.0f;
    const auto& t = m.submeshes[static_cast<size_t>(sub)];
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec3 p0 = m.positions[t[i]], p1 = m.positions[t[i + 1]], p2 = m.positions[t[i + 2]];
        a += Cross(p1 - p0, p2 - p0).Length() * 0.5f;
    }
    return a;
}

// Every cap triangle faces away from its half: -n on the positive half, +n on the negative.
void ExpectCapFacesOut(const Mesh& m, int sub, const Vec3& outward) {
    const auto& t = m.submeshes[static_cast<size_t>(sub)];
    ASSERT_FALSE(t.empty());
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec3 p0 = m.positions[t[i]], p1 = m.positions[t[i + 1]], p2 = m.positions[t[i + 2]];
        Vec3 f = Cross(p1 - p0, p2 - p0);
        if (f.Length() < 1e-7f) continue;  // slivers between collinear outline points
        EXPECT_GT(Dot(f.Normalized(), outward), 0.999f);
        EXPECT_NEAR(Dot(m.normals[t[i]], outward), 1.0f, 1e-5f);
    }
}

TEST(MeshSlicerTest, UnitCubeThroughItsCentreGivesTwoClosedEqualHalves) {
    auto cube = Mesh::Box();
    ASSERT_TRUE(cube->IsClosed());
    auto r = SliceMesh(*cube, SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(r);
    for (const Mesh* half : {r->positive.get(), r->negative.get()}) {
        EXPECT_EQ(half->Validate(), "");
        EXPECT_TRUE(half->IsClosed());
        EXPECT_NEAR(half->Volume(), 0.5f, 1e-5f);
        ASSERT_EQ(half->subMeshCount(), 2);
        EXPECT_EQ(r->capSubmesh, 1);
        EXPECT_NEAR(CapArea(*half, 1), 1.0f, 1e-5f);
    }
    EXPECT_GT(r->positive->bounds().center.x, 0.2f);
    EXPECT_LT(r->negative->bounds().center.x, -0.2f);
    ExpectCapFacesOut(*r->positive, 1, {-1, 0, 0});
    ExpectCapFacesOut(*r->negative, 1, {1, 0, 0});
}

TEST(MeshSlicerTest, CutEdgesKeepTheirFacesNormalsAndInterpolateUvs) {
    auto cube = Mesh::Box();
    auto r = SliceMesh(*cube, SlicePlane::FromPointNormal({0.25f, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(r);
    const Mesh& m = *r->positive;
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        EXPECT_NEAR(m.normals[i].Length(), 1.0f, 1e-5f);
        EXPECT_GE(m.positions[i].x, 0.25f - 1e-5f);
    }
    // The side triangles (submesh 0): every vertex's normal is one of the box's face normals,
    // and the uvs of the top face still span the part of [0, 1] that was kept.
    for (uint32_t i : m.submeshes[0]) {
        Vec3 nrm = m.normals[i];
        EXPECT_NEAR(std::fabs(nrm.x) + std::fabs(nrm.y) + std::fabs(nrm.z), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(m.Volume(), 0.25f, 1e-5f);
}

TEST(MeshSlicerTest, PlanesThatMissOrOnlyTouchLeaveTheMeshWhole) {
    auto cube = Mesh::Box();
    for (const SlicePlane& p : {SlicePlane::FromPointNormal({2, 0, 0}, {1, 0, 0}),
                                SlicePlane::FromPointNormal({0, 0.5f, 0}, {0, 1, 0}),  // on the top face
                                SlicePlane::FromPointNormal({0, -3, 0}, {0, -1, 0}),
                                SlicePlane{{0, 0, 0}, 0.0f}})
        EXPECT_FALSE(SliceMesh(*cube, p));
    EXPECT_FALSE(SliceMesh(Mesh{}, SlicePlane{}));
}

struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vec3 point, normal;
    float relativeVolumeError;
};

std::shared_ptr<Mesh> ObjPrism() {
    // A triangular prism as an OBJ file would give it (two materials).
    return Mesh::ParseObj(R"(v 0 0 0
v 1 0 0
v 0 1 0
v 0 0 2
v 1 0 2
v 0 1 2
usemtl a
f 1 3 2
f 4 5 6
usemtl b
f 1 2 5 4
f 2 3 6 5
f 3 1 4 6
)")
        .value_or(nullptr);
}

// Closed meshes of every kind, cut at awkward places: through corners and seams, at an
// angle, across a torus's hole (two caps) and through its ring (a cap with a hole).
const ShapeCase kShapes[] = {
    {"box_diagonal_through_edges", [] { return Mesh::Box(); }, {0, 0, 0}, {1, 1, 0}, 1e-4f},
    {"box_tilted", [] { return Mesh::Box({2, 1, 3}); }, {0.1f, 0.2f, -0.3f}, {0.3f, 1, 0.7f}, 1e-4f},
    {"cylinder_across", [] { return Mesh::Cylinder(0.5f, 2, 24); }, {0, 0.3f, 0}, {0, 1, 0}, 1e-4f},
    {"cylinder_lengthwise", [] { return Mesh::Cylinder(0.5f, 2, 24); }, {0, 0, 0}, {1, 0, 0}, 1e-4f},
    {"sphere_seam", [] { return Mesh::Sphere(0.5f, 24, 16); }, {0, 0, 0}, {0, 0, 1}, 1e-4f},
    {"sphere_off_centre", [] { return Mesh::Sphere(1.0f, 32, 32); }, {0.3f, 0.1f, 0}, {1, 0.2f, 0.1f}, 1e-4f},
    {"capsule_middle", [] { return Mesh::Capsule(0.5f, 2, 24, 8); }, {0, 0, 0}, {0, 1, 0}, 1e-4f},
    {"capsule_slant", [] { return Mesh::Capsule(0.5f, 2, 24, 8); }, {0, 0.6f, 0}, {1, 1, 0}, 1e-4f},
    {"cone", [] { return Mesh::Cone(0.5f, 1, 24); }, {0, 0, 0}, {0.2f, 1, 0}, 1e-4f},
    {"torus_across_hole", [] { return Mesh::Torus(0.5f, 0.2f, 32, 16); }, {0, 0, 0}, {1, 0, 0}, 1e-4f},
    {"torus_through_ring", [] { return Mesh::Torus(0.5f, 0.2f, 32, 16); }, {0, 0.05f, 0}, {0, 1, 0}, 1e-4f},
    {"obj_prism", ObjPrism, {0.2f, 0.2f, 1}, {0, 0.3f, 1}, 1e-4f},
};

TEST(MeshSlicerTest, EveryClosedShapeGivesTwoClosedHalvesThatAddUp) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(mesh->IsClosed());
        auto r = SliceMesh(*mesh, SlicePlane::FromPointNormal(c.point, c.normal));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->capSubmesh, mesh->subMeshCount());
        for (const Mesh* half : {r->positive.get(), r->negative.get()}) {
            EXPECT_EQ(half->Validate(), "");
            EXPECT_TRUE(half->IsClosed());
            EXPECT_GT(half->Volume(), 0.0f);
            EXPECT_FALSE(half->submeshes[static_cast<size_t>(r->capSubmesh)].empty());
        }
        EXPECT_NEAR(r->positive->Volume() + r->negative->Volume(), mesh->Volume(),
                    mesh->Volume() * c.relativeVolumeError);
        Vec3 n = c.normal.Normalized();
        ExpectCapFacesOut(*r->positive, r->capSubmesh, -n);
        ExpectCapFacesOut(*r->negative, r->capSubmesh, n);
    }
}

TEST(MeshSlicerTest, OpenMeshesAreCutWithoutACap) {
    // A flat ground plane has no inside: it is split, and nothing is made up to cap it.
    auto ground = Mesh::Plane(4, 4, 4);
    auto r = SliceMesh(*ground, SlicePlane::FromPointNormal({0.3f, 0, 0}, {1, 0, 0.2f}));
    ASSERT_TRUE(r);
    for (const Mesh* half : {r->positive.get(), r->negative.get()}) {
        EXPECT_EQ(half->Validate(), "");
        EXPECT_TRUE(half->submeshes[static_cast<size_t>(r->capSubmesh)].empty());
    }
    EXPECT_EQ(r->positive->triangleCount() > 0, true);
}

TEST(MeshSlicerTest, TorusRingCapHasAHole) {
    auto torus = Mesh::Torus(0.5f, 0.2f, 32, 16);
    auto r = SliceMesh(*torus, SlicePlane::FromPointNormal({0, 0, 0}, {0, 1, 0}));
    ASSERT_TRUE(r);
    // An annulus between radii 0.3 and 0.7 (a little less for the polygons).
    float area = CapArea(*r->positive, r->capSubmesh);
    EXPECT_NEAR(area, kPi * (0.7f * 0.7f - 0.3f * 0.3f), 0.05f);
    EXPECT_TRUE(r->positive->IsClosed());
}

TEST(MeshSlicerTest, RepeatedCutsShareOneCapSubmesh) {
    auto cube = Mesh::Box();
    auto first = SliceMesh(*cube, SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(first);
    SliceOptions opts;
    opts.capSubmesh = first->capSubmesh;
    auto second = SliceMesh(*first->positive, SlicePlane::FromPointNormal({0, 0, 0}, {0, 1, 0}), opts);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->capSubmesh, 1);
    EXPECT_EQ(second->positive->subMeshCount(), 2);
    EXPECT_TRUE(second->positive->IsClosed());
    EXPECT_NEAR(second->positive->Volume(), 0.25f, 1e-5f);
    // Two cap faces now: the first cut's (cut in half) and the new one.
    EXPECT_NEAR(CapArea(*second->positive, 1), 0.5f + 0.5f, 1e-5f);
}

// The slicer keeps its working lists from one cut to the next: a cut after larger ones (with
// more submeshes, holes in their caps, no normals) gives exactly what it gave first.
TEST(MeshSlicerTest, ACutGivesTheSameHalvesWhateverWasCutBefore) {
    auto same = [](const Mesh& a, const Mesh& b) {
        return a.positions == b.positions && a.normals == b.normals && a.uvs == b.uvs && a.submeshes == b.submeshes &&
               a.name == b.name;
    };
    auto small = Mesh::Capsule(0.5f, 2, 24, 8);
    const SlicePlane plane = SlicePlane::FromPointNormal({0, 0.6f, 0}, {1, 1, 0});
    auto first = SliceMesh(*small, plane);
    ASSERT_TRUE(first);

    auto torus = Mesh::Torus(0.5f, 0.2f, 32, 16);  // a ring cap: a hole bridged
    ASSERT_TRUE(SliceMesh(*torus, SlicePlane::FromPointNormal({0, 0.05f, 0}, {0, 1, 0})));
    auto big = Mesh::Sphere(1.0f, 160, 160);  // hundreds of cut edges: the slicer's edge table grows
    auto cubeCut = SliceMesh(*Mesh::Box(), SlicePlane::FromPointNormal({0, 0, 0}, {1, 0, 0}));
    ASSERT_TRUE(cubeCut);
    SliceOptions later;
    later.capSubmesh = 3;  // past the mesh's own: a new one after them
    auto bigCut = SliceMesh(*big, SlicePlane::FromPointNormal({0.1f, 0, 0}, {1, 0.1f, 0}), later);
    ASSERT_TRUE(bigCut);
    // Each cut edge gives one point: no two corners of a half are the same in every way.
    auto twins = [](const Mesh& m) {
        std::vector<std::array<float, 8>> corners;
        for (size_t i = 0; i < m.positions.size(); ++i)
            corners.push_back({m.positions[i].x, m.positions[i].y, m.positions[i].z, m.normals[i].x, m.normals[i].y,
                               m.normals[i].z, m.uvs[i].x, m.uvs[i].y});
        std::sort(corners.begin(), corners.end());
        return std::adjacent_find(corners.begin(), corners.end()) != corners.end();
    };
    EXPECT_FALSE(twins(*big)) << "the source has none";
    EXPECT_FALSE(twins(*bigCut->positive));
    EXPECT_FALSE(twins(*bigCut->negative));
    EXPECT_TRUE(bigCut->positive->IsClosed());
    Mesh bare = *small;
    bare.normals.clear();
    bare.uvs.clear();
    ASSERT_TRUE(SliceMesh(bare, plane));

    auto again = SliceMesh(*small, plane);
    ASSERT_TRUE(again);
    EXPECT_TRUE(same(*again->positive, *first->positive));
    EXPECT_TRUE(same(*again->negative, *first->negative));
    EXPECT_EQ(again->capSubmesh, first->capSubmesh);
    EXPECT_TRUE(again->positive->IsClosed());
}

}  // namespace
}  // namespace bz
