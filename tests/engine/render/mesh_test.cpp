/*
 * Checks meshes made by the primitive factories, by hand and from OBJ text against known geometry:
 * volume, closedness, winding, normals and bounds. The solids share one parameterised body, fed by
 * a table of factories and analytic volumes, while the other tests stand alone. Vertices are
 * edited through public arrays, so MarkChanged has to follow an edit before bounds and revision
 * are read again. Error messages are compared whole, so rewording one in the mesh code breaks a
 * test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/math/mathf.h"
#include "engine/core/asset.h"
#include "engine/render/mesh.h"
#include "engine/render/register.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

// The name does two jobs: it becomes the test's suffix, so GoogleTest needs it unique and
// alphanumeric, and the body compares it with "Torus" to pick a reference point.
struct PrimitiveCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    float volume;     // analytic volume of the ideal shape
    float tolerance;  // relative, for the faceted approximation
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, IsClosedFacesOutwardAndHasTheShapesVolume) {
    auto m = GetParam().make();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Validate(), "");
    EXPECT_EQ(m->normals.size(), m->positions.size());
    EXPECT_EQ(m->uvs.size(), m->positions.size());
    EXPECT_TRUE(m->IsClosed());
    EXPECT_NEAR(m->Volume(), GetParam().volume, GetParam().volume * GetParam().tolerance);

    // Every triangle's winding agrees with its corners' normals (front = outside), and the
    // normals point away from the centre for these star-shaped solids (the torus: from its ring).
    for (const auto& sub : m->submeshes)
        for (size_t i = 0; i < sub.size(); i += 3) {
            const Vec3 &a = m->positions[sub[i]], &b = m->positions[sub[i + 1]], &c = m->positions[sub[i + 2]];
            // Only the sign matters, so the cross product stays unnormalised. A triangle of no
            // area gives a zero vector and fails the strict comparison below.
            Vec3 face = Cross(b - a, c - a);
            Vec3 n = m->normals[sub[i]] + m->normals[sub[i + 1]] + m->normals[sub[i + 2]];
            ASSERT_GT(Dot(face, n), 0.0f) << GetParam().name << " triangle " << i / 3;
        }
    for (size_t i = 0; i < m->positions.size(); ++i) {
        Vec3 p = m->positions[i];
        // The nearest point on the torus's ring; 0.5 must match the first argument of Mesh::Torus
        // in the table. An inner vertex at (0.3, 0, 0) has the normal (-1, 0, 0): measured from
        // (0.5, 0, 0) the dot product is 0.2, but from the origin it would be -0.3 and fail a
        // correct mesh.
        Vec3 from = std::string(GetParam().name) == "Torus" ? Vec3{p.x, 0.0f, p.z}.Normalized() * 0.5f : Vec3{};
        EXPECT_GE(Dot(m->normals[i], p - from), -1e-4f) << GetParam().name << " vertex " << i;
        EXPECT_NEAR(m->normals[i].Length(), 1.0f, 1e-4f);
    }
}

const float kPiF = kPi;
// The capsule's height of 2 includes both caps, so its straight part is 2 - 2 * 0.5 = 1 long and
// the caps add one sphere of radius 0.5. Flat facets cut inside a curve (a 64-sided prism loses
// about 0.16 % of its cylinder), so curved shapes get 1 or 2 % while the box must be nearly exact.
INSTANTIATE_TEST_SUITE_P(
    Mesh, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"Box", [] { return Mesh::Box({2.0f, 3.0f, 4.0f}); }, 24.0f, 1e-5f},
                      PrimitiveCase{"Sphere", [] { return Mesh::Sphere(1.0f, 48, 32); }, 4.0f / 3.0f * kPiF, 0.02f},
                      PrimitiveCase{"Cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f, 64); }, kPiF * 0.25f * 2.0f, 0.01f},
                      PrimitiveCase{"Capsule", [] { return Mesh::Capsule(0.5f, 2.0f, 64, 16); },
                                    kPiF * 0.25f * 1.0f + 4.0f / 3.0f * kPiF * 0.125f, 0.01f},
                      PrimitiveCase{"Cone", [] { return Mesh::Cone(0.5f, 1.0f, 64); }, kPiF * 0.25f / 3.0f, 0.01f},
                      PrimitiveCase{"Torus", [] { return Mesh::Torus(0.5f, 0.2f, 64, 32); },
                                    2.0f * kPiF * kPiF * 0.5f * 0.04f, 0.01f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, BuiltinMeshesAreNamedAssets) {
    RegisterBuiltinMeshes();
    for (const char* name : {"Box", "Plane", "Sphere", "Cylinder", "Capsule", "Cone", "Torus"}) {
        auto m = AssetRegistry::Get().Find<Mesh>(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m->name, name);
    }
    // Fetched before the second registration, so the check below compares identity and not just
    // the name.
    auto box = AssetRegistry::Get().Find<Mesh>("Box");
    RegisterBuiltinMeshes();
    EXPECT_EQ(AssetRegistry::Get().Find<Mesh>("Box"), box);  // kept, not replaced
}

TEST(MeshTest, PlaneFacesUpAndIsOpen) {
    auto m = Mesh::Plane(10.0f, 4.0f, 3);
    // Three cells along each side, two triangles a cell: 3 * 3 * 2 = 18.
    EXPECT_EQ(m->triangleCount(), 18u);
    EXPECT_FALSE(m->IsClosed());
    for (const Vec3& n : m->normals) EXPECT_EQ(n, Vec3::Up());
    const auto& s = m->submeshes[0];
    Vec3 face = Cross(m->positions[s[1]] - m->positions[s[0]], m->positions[s[2]] - m->positions[s[0]]);
    EXPECT_GT(face.y, 0.0f);
    EXPECT_EQ(m->bounds().size(), (Vec3{10.0f, 0.0f, 4.0f}));
}

TEST(MeshTest, MarkChangedRefreshesBoundsAndRevision) {
    auto m = Mesh::Box();
    uint64_t before = m->revision();
    // Read before the edit, so that a box cached here would be stale below unless MarkChanged
    // refreshed it.
    EXPECT_EQ(m->bounds().extents, (Vec3{0.5f, 0.5f, 0.5f}));
    for (Vec3& p : m->positions) p += Vec3{10.0f, 0.0f, 0.0f};
    m->MarkChanged();
    EXPECT_NE(m->revision(), before);
    EXPECT_EQ(m->bounds().center, (Vec3{10.0f, 0.0f, 0.0f}));
    // A copy is a different mesh to the GPU cache.
    Mesh copy = *m;
    EXPECT_NE(copy.revision(), m->revision());
    EXPECT_EQ(copy.positions, m->positions);
}

TEST(MeshTest, ValidateNamesTheProblem) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.submeshes = {{0, 1, 2}};
    EXPECT_EQ(m.Validate(), "");
    m.submeshes = {{0, 1, 3}};
    EXPECT_EQ(m.Validate(), "submesh 0: index 3 past the last vertex");
    m.submeshes = {{0, 1}};
    EXPECT_EQ(m.Validate(), "submesh 0: 2 indices is not a whole number of triangles");
    // The indices are made good again so that the normals are the only fault left. The first check
    // passed with no normals at all, so an absent array is allowed but one of the wrong length is
    // not.
    m.submeshes = {{0, 1, 2}};
    m.normals = {{0, 0, 1}};
    EXPECT_EQ(m.Validate(), "normals: 1 for 3 positions");
}

TEST(MeshTest, ObjCubeLoadsClosedAndOutward) {
    // A unit cube in the usual right-handed, counter-clockwise OBJ convention, with a
    // quad per face and a second material on the top.
    const char* obj = R"(# cube
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
usemtl side
f 1 4 3 2
f 5 6 7 8
f 1 5 8 4
f 2 3 7 6
f 1 2 6 5
usemtl top
f 4 8 7 3
)";
    auto parsed = Mesh::ParseObj(obj);
    ASSERT_TRUE(parsed) << parsed.message();
    const std::shared_ptr<Mesh>& m = *parsed;
    EXPECT_EQ(m->subMeshCount(), 2);
    EXPECT_EQ(m->triangleCount(), 12u);
    EXPECT_TRUE(m->IsClosed());
    EXPECT_NEAR(m->Volume(), 1.0f, 1e-5f);
    // The text has no vn lines, so the loader supplies the normals. At a corner a flat face normal
    // gives 0.5 and an evenly smoothed one about 0.87, so either kind passes.
    for (size_t i = 0; i < m->positions.size(); ++i) EXPECT_GT(Dot(m->normals[i], m->positions[i]), 0.0f);
}

TEST(MeshTest, ObjErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Indices count from 1, so with three vertices 4 is the first one out of range. The first bad
    // word is the one reported: 1.9x is named and the 2abc after it is not. 1e39 is refused as a
    // number because a float ends near 3.4e38.
    const Case cases[] = {
        {"v 0 0\n", "line 1: v needs three numbers"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "line 4: index out of range in \"4\""},
        {"v 0 0 0\nf 1 1\n", "line 2: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 x 3\n", "line 4: bad index \"x\""},
        {"# nothing\n", "line 1: no faces"},
        // Every word is what its statement takes: damaged or padded lines are refused.
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1.9x 2abc 3\n", "line 4: bad index \"1.9x\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2abc 3\n", "line 4: bad index \"2abc\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n", "line 4: bad corner \"1/1/1/1\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 \x01\x02\n", "line 4: bad index \"\x01\x02\""},
        {"v 0 0 0 junk\n", "line 1: v: \"junk\" is not a number"},
        {"v 0 0 0 1 1 1 1\n", "line 1: v: more than 6 numbers"},
        {"vn 0 1 0 0\n", "line 1: vn: more than 3 numbers"},
        {"vt 0.5\n", "line 1: vt needs two numbers"},
        {"v nan 0 0\n", "line 1: v: \"nan\" is not a number"},
        {"v 1e39 0 0\n", "line 1: v: \"1e39\" is not a number"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nzzzz\n", "line 5: unknown statement \"zzzz\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Mesh::ParseObj(c.text).message(), c.error) << c.text;
    EXPECT_EQ(Mesh::LoadObj("/nonexistent/file.obj").message(), "/nonexistent/file.obj: cannot open");
}

// What exporters write beside the geometry is passed over; a position's colour is dropped.
TEST(MeshTest, ObjExtrasOfExportersAreAccepted) {
    auto m = Mesh::ParseObj("# exported\nmtllib a.mtl\no Cube\ng side\ns off\nv 0 0 0 1 0 0\nv 1 0 0 1.0\n"
                            "v 0 1 0\nvt 0 0 0\nvn 0 0 1\nusemtl red\nf 1/1/1 2/1/1 3//1\nl 1 2\n\t \r\n");
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ((*m)->triangleCount(), 1u);
    EXPECT_EQ((*m)->positions.size(), 3u);
}

// The size is checked before anything is read, and only regular files are opened.
TEST(MeshTest, ObjFilesPastTheCapOrNotRegularAreRefused) {
    testing::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.obj", pipe = dir.path() / "pipe.obj";
    { std::ofstream(big, std::ios::binary) << "v 0 0 0\n"; }
    // The limit is 32 * 1024 * 1024 = 33554432 bytes, so this is the smallest size refused. The
    // temporary stream above is already closed, so its bytes are written before the file grows.
    std::filesystem::resize_file(big, kObjFileLimit.maxBytes + 1);
    // Opening a FIFO for reading normally waits for a writer, and this one never gets any.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(Mesh::LoadObj(big.string()).message(), big.string() + ": is 33554433 bytes, more than the 33554432 bytes an OBJ mesh may be");
    // In a child, so that a reader that opens the FIFO fails the test instead of hanging it.
    std::optional<std::string> piped = testing::RunInChild([&] {
        return Mesh::LoadObj(pipe.string()).message();
    });
    // An empty result from the child turns into "blocked", which then appears in the failure
    // message.
    EXPECT_EQ(piped.value_or("blocked"), pipe.string() + ": is not a regular file");
}

}  // namespace
}  // namespace bz
