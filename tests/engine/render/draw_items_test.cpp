// What the renderer decides without a GL context: culling, drawing order and batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/detail/draw_items.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"

namespace bz::detail {
namespace {

// Checks how renderers become draw lists: gathering what the camera or the shadow map takes,
// sorting, cutting the sorted list into batches, and joining small meshes into one vertex buffer.
// Each test fills its own world through Add and reads the result back through Seen and Names. The
// camera sits at z = -10 and looks along +z, so an object at z = 8 is 18 units ahead of it.
// MakeBatches is run on lists that SortCameraItems has ordered, because a batch is a run of
// neighbouring items. The joining tests build their DrawItems by hand.
class DrawItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.MakeCurrent();
        GameObject* go = world.CreateObject("Camera");
        go->transform()->SetPosition({0, 0, -10});
        cam = go->AddComponent<Camera>();
        cam->fieldOfView = 60.0f;
        cam->farClip = 100.0f;
    }
    // Returns the renderer so that a test can adjust it further, as the shadow test does with
    // castShadows. The mesh may be null, and a negative scale gives a mirrored object.
    MeshRenderer* Add(const char* name, Vec3 at, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                      int layer = 0, Vec3 scale = Vec3::One()) {
        GameObject* go = world.CreateObject(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->SetSharedMaterial(std::move(mat));
        return r;
    }
    // Uses a square view (aspect 1). With fogEnd at 0 the fog cuts nothing off. The items come
    // back as gathered, so a test that needs drawing order has to call SortCameraItems itself.
    std::vector<DrawItem> Seen(float fogEnd = 0.0f) {
        std::vector<DrawItem> items;
        GatherCameraItems(MeshRenderer::ActiveIn(world), *cam, cam->viewProjection(1.0f), fogEnd, items);
        return items;
    }
    static std::vector<std::string> Names(const std::vector<DrawItem>& items) {
        std::vector<std::string> out;
        for (const DrawItem& it : items) out.push_back(it.renderer->gameObject()->name());
        return out;
    }

    World world;
    Camera* cam = nullptr;
    // Shared by all the objects of a test: items fall into one group or batch only when they point
    // to the same mesh, so a fresh Mesh::Box() for each object would break the expected counts.
    std::shared_ptr<Mesh> box = Mesh::Box();
    std::shared_ptr<Mesh> sphere = Mesh::Sphere();
    std::shared_ptr<Material> lit = std::make_shared<Material>(ColorRGBA::White());
    std::shared_ptr<Material> glass = std::make_shared<Material>(ColorRGBA(1, 1, 1, 0.5f), Shading::Transparent);
};

TEST_F(DrawItemsTest, TheCameraSeesOnlyWhatIsInItsViewOnItsLayersAndBeforeTheFogsEnd) {
    Add("Ahead", {0, 0, 0}, box, lit);
    Add("Behind", {0, 0, -20}, box, lit);
    // At 10 units from the camera a 60 degree view reaches 10 * tan(30°), about 5.8 units to each
    // side, so x = -60 is far outside it.
    Add("FarLeft", {-60, 0, 0}, box, lit);
    Add("Hidden", {0, 0, 5}, box, lit, 9);
    // Inside the far clip of 100, so only the fog can remove it.
    Add("Far", {0, 0, 60}, box, lit);
    // Stays out of every expected list below: a renderer without a mesh gives no item, whatever
    // the mask.
    Add("NoMesh", {0, 0, 1}, nullptr, lit);
    // The mask holds one bit per layer. Clearing bit 9 drops Hidden, and -1 further down sets
    // every bit and brings it back.
    cam->cullingMask = ~(1 << 9);
    EXPECT_EQ(Names(Seen()), (std::vector<std::string>{"Ahead", "Far"}));
    EXPECT_EQ(Names(Seen(40.0f)), (std::vector<std::string>{"Ahead"})) << "60 units away, the fog ends at 40";
    cam->cullingMask = -1;
    EXPECT_EQ(Names(Seen()), (std::vector<std::string>{"Ahead", "Hidden", "Far"}));
}

TEST_F(DrawItemsTest, OpaqueGroupsFrontToBackThenGlassBackToFront) {
    Add("BoxFar", {0, 0, 8}, box, lit);
    Add("GlassNear", {0, 0, 1}, box, glass);
    Add("SphereNear", {1, 0, 0}, sphere, lit);
    Add("BoxNear", {-1, 0, 0}, box, lit);
    Add("GlassFar", {0, 0, 9}, box, glass);
    std::vector<DrawItem> items = Seen();
    SortCameraItems(items);
    std::vector<std::string> names = Names(items);
    // Fatal on a mismatch, because names[3] and names[4] are read below.
    ASSERT_EQ(names.size(), 5u);
    // Grouped by mesh, front to back inside a group; glass last, the farthest first.
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // Being exactly one place apart proves two things: the nearer box comes first, and the sphere
    // does not split the group, although it is nearer than BoxFar.
    EXPECT_EQ(at("BoxNear") + 1, at("BoxFar"));
    EXPECT_EQ(names[3], "GlassFar");
    EXPECT_EQ(names[4], "GlassNear");

    std::vector<DrawBatch> batches;
    MakeBatches(items, batches);
    ASSERT_EQ(batches.size(), 3u);  // boxes, sphere, and the two glasses as one run
    // Whether the boxes or the sphere come first is left open, so the test checks the sum 2 + 1
    // and not each count.
    EXPECT_EQ(batches[0].count + batches[1].count, 3u);
    EXPECT_NE(batches[0].shading, Shading::Transparent);
    EXPECT_NE(batches[1].shading, Shading::Transparent);
    // The glass run is last, its instances still back to front.
    EXPECT_EQ(batches[2].shading, Shading::Transparent);
    EXPECT_EQ(batches[2].count, 2u);
    // firstItem is an index into the sorted list, here 3, so batches are only meaningful together
    // with the unchanged items they were made from.
    EXPECT_EQ(items[batches[2].firstItem].renderer->gameObject()->name(), "GlassFar");
}

TEST_F(DrawItemsTest, ABatchIsOneMeshSubmeshShadingAndWinding) {
    for (int i = 0; i < 3; ++i) Add("Box", {i - 1.0f, 0, 0}, box, lit);
    // One negative axis turns the triangles' winding round, so this box cannot share a batch with
    // the others despite having the same mesh and material.
    Add("Mirrored", {0, 1, 0}, box, lit, 0, {-1, 1, 1});
    Add("Ground", {0, -1, 30}, box, lit);
    std::vector<DrawItem> items = Seen();
    SortCameraItems(items);
    std::vector<DrawBatch> batches;
    MakeBatches(items, batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[0].mirrored);
    EXPECT_EQ(batches[0].count, 4u) << "three boxes and the far ground share a batch";
    EXPECT_TRUE(batches[1].mirrored);
    EXPECT_EQ(batches[1].count, 1u);
    // Inside the batch, front to back: the ground (far) is its last item.
    EXPECT_EQ(items[batches[0].firstItem + 3].renderer->gameObject()->name(), "Ground");
}

TEST_F(DrawItemsTest, ShadowCastersAreOpaqueCastersInsideTheMapsSquare) {
    Add("Caster", {0, 0, 0}, box, lit);
    Add("Glass", {1, 0, 0}, box, glass);
    Add("Outside", {50, 0, 0}, box, lit);
    Add("NoShadow", {-1, 0, 0}, box, lit)->castShadows = false;
    std::vector<DrawItem> casters;
    // With an identity matrix the light's space is world space, so positions can be read directly:
    // Outside, at x = 50, is well beyond a square sized by 10. Glass is refused for its shading
    // and NoShadow for its switch, though both lie inside.
    GatherShadowCasters(MeshRenderer::ActiveIn(world), Mat4::Identity(), 10.0f, casters);
    EXPECT_EQ(Names(casters), (std::vector<std::string>{"Caster"}));
}

// Built-in round shapes cast from their coarser stand-in; a copy or an edited mesh (a cut
// piece) casts from itself, since the stand-in no longer has its shape.
TEST_F(DrawItemsTest, RoundBuiltinsCastFromTheirStandInAndEditedMeshesFromThemselves) {
    RegisterBuiltinMeshes();
    // Hides the fixture's sphere of the same name. This one comes from the registry, which is
    // filled by the call above.
    auto sphere = AssetRegistry::Get().Find<Mesh>("Sphere");
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->shadowProxy, nullptr);
    EXPECT_LE(sphere->shadowProxy->triangleCount() * 3, sphere->triangleCount());
    EXPECT_EQ(sphere->shadowProxy->bounds().size(), sphere->bounds().size()) << "the same shape, coarser";
    EXPECT_EQ(AssetRegistry::Get().Find<Mesh>("Box")->shadowProxy, nullptr) << "a box has nothing to spare";
    for (const char* round : {"Cylinder", "Capsule", "Cone", "Torus"})
        EXPECT_LT(AssetRegistry::Get().Find<Mesh>(round)->shadowProxy->triangleCount(),
                  AssetRegistry::Get().Find<Mesh>(round)->triangleCount())
            << round;

    auto copy = std::make_shared<Mesh>(*sphere);
    EXPECT_EQ(copy->shadowProxy, nullptr) << "a copy is made to be changed";
    auto edited = Mesh::Sphere();
    edited->shadowProxy = Mesh::Sphere(0.5f, 12, 8);
    for (Vec3& p : edited->positions) p.y *= 0.5f;  // half of it cut away, say
    edited->MarkChanged();
    EXPECT_EQ(edited->shadowProxy, nullptr);

    Add("Whole", {0, 0, 0}, sphere, lit);
    Add("Copy", {1, 0, 0}, copy, lit);
    Add("Edited", {2, 0, 0}, edited, lit);
    std::vector<DrawItem> casters;
    GatherShadowCasters(MeshRenderer::ActiveIn(world), Mat4::Identity(), 10.0f, casters);
    ASSERT_EQ(casters.size(), 3u);
    for (const DrawItem& it : casters) {
        const std::string& name = it.renderer->gameObject()->name();
        EXPECT_EQ(it.mesh, name == "Whole" ? sphere->shadowProxy.get() : it.renderer->mesh.get()) << name;
    }
    // The camera still draws the whole sphere itself.
    const std::vector<DrawItem> seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const DrawItem& it : seen) EXPECT_EQ(it.mesh, it.renderer->mesh.get());
}

// Joined draws: every corner in world space, the triangles' fronts outward by the clockwise
// rule even under a mirroring model, the normal agreeing with the front, and each vertex
// carrying its material.
TEST_F(DrawItemsTest, JoinedGeometryIsInWorldSpaceWithFrontsOutward) {
    auto mat = std::make_shared<Material>(ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
    mat->smoothness = 0.3f;
    mat->SetColor("_EmissionColor", ColorRGBA(0.1f, 0.0f, 0.05f, 1.0f));
    struct Case {
        const char* name;
        Vec3 at, euler, scale;
    };
    // The sign of the product of the three scales decides whether a model mirrors. One or three
    // negative axes do: -0.5 * -1 * -1 = -0.5. Two cancel out, -1 * 1 * -2 = 2, and leave the
    // winding as it was.
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"moved, turned, stretched", {3, -1, 7}, {30, 45, 10}, {2, 0.5f, 1.5f}},
        {"mirrored in x", {1, 2, 3}, {0, 20, 0}, {-1, 1, 1}},
        {"mirrored in x and z (a turn)", {0, 0, 5}, {10, 0, 0}, {-1, 1, -2}},
        {"mirrored in all three", {-4, 0, 0}, {0, 0, 60}, {-0.5f, -1, -1}},
    };
    for (const Case& c : cases) {
        GameObject* go = world.CreateObject(c.name);
        go->transform()->SetPosition(c.at);
        go->transform()->SetEulerAngles(c.euler);
        go->transform()->SetLocalScale(c.scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = box;
        r->receiveShadows = false;
        // The fourth value is false even in the mirrored cases, so only the transform can tell
        // AppendJoined that the winding must be turned.
        DrawItem item{box.get(), 0, Shading::Lit, false, 0.0f, r, mat.get(), go->transform()->localToWorldMatrix()};
        JoinedGeometry geo;
        ASSERT_TRUE(AppendJoined(item, true, geo)) << c.name;
        EXPECT_EQ(geo.items, 1u);
        ASSERT_EQ(geo.vertexCount(true), box->positions.size()) << c.name;
        ASSERT_EQ(geo.indices.size(), box->submeshes[0].size()) << c.name;
        // With the flag set a vertex takes 17 floats: position at 0 to 2, normal at 3 to 5,
        // material values from 8 on. These offsets must follow any change to the joined layout;
        // floats 6 and 7 are not checked here.
        auto pos = [&](uint32_t v) { return Vec3{geo.vertices[v * 17], geo.vertices[v * 17 + 1], geo.vertices[v * 17 + 2]}; };
        auto nrm = [&](uint32_t v) {
            return Vec3{geo.vertices[v * 17 + 3], geo.vertices[v * 17 + 4], geo.vertices[v * 17 + 5]};
        };
        int inward = 0, normalAgainstFront = 0, wrongMaterial = 0, misplaced = 0;
        for (size_t t = 0; t < geo.indices.size(); t += 3) {
            const Vec3 a = pos(geo.indices[t]), b = pos(geo.indices[t + 1]), cc = pos(geo.indices[t + 2]);
            const Vec3 front = Cross(b - a, cc - a);
            // The box is centred on its object's position, so the way from there to a triangle's
            // centre points outward. A front facing the same way gives a positive product; zero,
            // as from a collapsed triangle, counts as wrong too.
            if (Dot(front, (a + b + cc) / 3.0f - c.at) <= 0.0f) ++inward;
            if (Dot(front, nrm(geo.indices[t])) <= 0.0f) ++normalAgainstFront;
        }
        // Each joined triangle's corners are its mesh triangle's corners, moved by the model.
        for (size_t t = 0; t < geo.indices.size(); ++t) {
            // First corner of the triangle that t belongs to: t = 7 gives 6, so corners 6, 7 and 8
            // are tried. Any of the three may match, since turning the winding reorders corners
            // within a triangle, but the triangles themselves must keep their order.
            const size_t tri = t - t % 3;
            bool found = false;
            for (size_t k = tri; k < tri + 3; ++k)
                found |= Distance(pos(geo.indices[t]), item.model.MultiplyPoint3x4(box->positions[box->submeshes[0][k]])) < 1e-5f;
            misplaced += !found;
        }
        for (size_t v = 0; v < geo.vertexCount(true); ++v) {
            const float* f = &geo.vertices[v * 17 + 8];
            // Colour, then emission without its alpha, then smoothness. The last value is expected
            // to be 0 with receiveShadows off.
            const float want[9] = {0.2f, 0.4f, 0.6f, 1.0f, 0.1f, 0.0f, 0.05f, 0.3f, 0.0f};
            for (int i = 0; i < 9; ++i) wrongMaterial += std::fabs(f[i] - want[i]) > 1e-6f;
        }
        EXPECT_EQ(inward, 0) << c.name;
        EXPECT_EQ(normalAgainstFront, 0) << c.name;
        EXPECT_EQ(misplaced, 0) << c.name;
        EXPECT_EQ(wrongMaterial, 0) << c.name;
    }
}

TEST_F(DrawItemsTest, JoiningTakesTheSubmeshsOwnVerticesAndRefusesBrokenMeshes) {
    // A box whose first two faces are a second submesh.
    auto twoSlots = std::make_shared<Mesh>(*box);
    const std::vector<uint32_t> all = box->submeshes[0];
    // Two faces are four triangles, or 12 indices, which leaves 24 of the box's 36 for the first
    // submesh.
    twoSlots->submeshes = {std::vector<uint32_t>(all.begin() + 12, all.end()),
                           std::vector<uint32_t>(all.begin(), all.begin() + 12)};
    std::vector<bool> used(box->positions.size());
    for (uint32_t i : twoSlots->submeshes[1]) used[i] = true;
    // Counts each vertex once however many triangles share it. Joining should copy just these
    // vertices, not the whole mesh's.
    const size_t usedBySlot1 = static_cast<size_t>(std::count(used.begin(), used.end(), true));

    JoinedGeometry geo;
    // Renderer and material may be null here because the flag is false and only positions are
    // written.
    DrawItem first{box.get(), 0, Shading::Lit, false, 0.0f, nullptr, nullptr, Mat4::Identity()};
    DrawItem second{twoSlots.get(), 1, Shading::Lit, false, 0.0f, nullptr, nullptr, Mat4::Translation({0, 5, 0})};
    ASSERT_TRUE(AppendJoined(first, false, geo));
    ASSERT_TRUE(AppendJoined(second, false, geo));
    EXPECT_EQ(geo.items, 2u);
    EXPECT_EQ(geo.vertexCount(false), box->positions.size() + usedBySlot1) << "the shadow's vertices: 3 floats";
    ASSERT_EQ(geo.indices.size(), box->submeshes[0].size() + 12);
    // The second item's indices follow the first's vertices and stay inside the buffer.
    const auto secondIndices = std::vector<uint32_t>(geo.indices.begin() + 36, geo.indices.end());
    // The smallest index equals the number of vertices already in the buffer, so the second item
    // was shifted past the first. The largest is the very last vertex, so no unused ones were
    // copied behind it.
    EXPECT_EQ(*std::min_element(secondIndices.begin(), secondIndices.end()), box->positions.size());
    EXPECT_EQ(*std::max_element(secondIndices.begin(), secondIndices.end()), geo.vertexCount(false) - 1);

    struct Broken {
        const char* name;
        void (*spoil)(Mesh&);
        uint32_t submesh;
    };
    // Each entry spoils a fresh copy of the box in one way. The first index is wrong by just one,
    // as the last valid one is size - 1; the second leaves 35 indices, which 3 does not divide.
    const Broken broken[] = {
        {"index past the last vertex", [](Mesh& m) { m.submeshes[0][4] = static_cast<uint32_t>(m.positions.size()); }, 0},
        {"not whole triangles", [](Mesh& m) { m.submeshes[0].pop_back(); }, 0},
        {"normals of another count", [](Mesh& m) { m.normals.pop_back(); }, 0},
        {"uvs of another count", [](Mesh& m) { m.uvs.push_back({}); }, 0},
        {"no such submesh", [](Mesh&) {}, 1},
    };
    for (const Broken& b : broken) {
        auto mesh = std::make_shared<Mesh>(*box);
        b.spoil(*mesh);
        DrawItem item{mesh.get(), b.submesh, Shading::Lit, false, 0.0f, nullptr, nullptr, Mat4::Identity()};
        // A refused item must leave the buffer as it was, with no half-written vertices or
        // indices, so that the two items joined earlier stay usable. Renderer and material are
        // null although the flag is true, so the refusal has to come before either is needed.
        const size_t vertices = geo.vertices.size(), indices = geo.indices.size();
        EXPECT_FALSE(AppendJoined(item, true, geo)) << b.name;
        EXPECT_EQ(geo.vertices.size(), vertices) << b.name;
        EXPECT_EQ(geo.indices.size(), indices) << b.name;
        EXPECT_EQ(geo.items, 2u) << b.name;
    }
}

TEST_F(DrawItemsTest, OnlyFewInstancesOfSmallOpaqueMeshesJoin) {
    auto big = Mesh::Sphere(0.5f, 32, 16);  // 33 x 17 = 561 vertices
    // Guards the last case below: if the limit were raised to 561 or more, this sphere would no
    // longer be too big.
    ASSERT_GT(big->positions.size(), kJoinMaxVertices);
    Mesh edge;
    // Holds exactly the permitted number of vertices, to show that the limit itself still joins.
    // Only the count matters, so the positions stay at their defaults and there are no triangles.
    edge.positions.resize(kJoinMaxVertices);
    struct Case {
        const Mesh* mesh;
        size_t count;
        Shading shading;
        bool joins;
    };
    // Both limits are inclusive: kJoinMaxInstances joins and one more does not. A transparent
    // batch is refused even with a single instance of a small mesh, while lit, unlit and emissive
    // ones may join.
    const Case cases[] = {
        {box.get(), 1, Shading::Lit, true},          {box.get(), kJoinMaxInstances, Shading::Unlit, true},
        {box.get(), kJoinMaxInstances + 1, Shading::Lit, false}, {box.get(), 1, Shading::Transparent, false},
        {&edge, 1, Shading::Emissive, true},         {big.get(), 1, Shading::Lit, false},
    };
    for (const Case& c : cases) {
        DrawBatch batch{c.mesh, 0, c.shading, false, 0, c.count};
        EXPECT_EQ(Joinable(batch, *c.mesh), c.joins)
            << c.mesh->positions.size() << " vertices, " << c.count << " instances, shading " << static_cast<int>(c.shading);
    }
}

}  // namespace
}  // namespace bz::detail
