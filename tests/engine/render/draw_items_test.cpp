// What the renderer decides without a GL context: culling, drawing order and batches.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/detail/draw_items.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"

namespace bz::detail {
namespace {

// Fixture with one camera at z -10 looking along +z, so an object at the origin is 10 units ahead.
// The tests call Add to fill the world, then Seen or GatherShadowCasters to collect draw items,
// and need no GL context.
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
    // Makes one object with its own renderer. The mesh may be null, which a culling test relies
    // on, and the renderer is returned so that a test can change it further.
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
    // Gathers with a square view (aspect 1) and does not sort: tests that care about drawing order
    // call SortCameraItems themselves. The default fogEnd of 0 means that fog hides nothing.
    std::vector<DrawItem> Seen(float fogEnd = 0.0f) {
        std::vector<DrawItem> items;
        GatherCameraItems(MeshRenderer::ActiveIn(world), *cam, cam->viewProjection(1.0f), fogEnd, items);
        return items;
    }
    // Keeps the order of the items, so comparing the result checks order as well as membership.
    static std::vector<std::string> Names(const std::vector<DrawItem>& items) {
        std::vector<std::string> out;
        for (const DrawItem& it : items) out.push_back(it.renderer->gameObject()->name());
        return out;
    }

    World world;
    Camera* cam = nullptr;
    std::shared_ptr<Mesh> box = Mesh::Box();
    std::shared_ptr<Mesh> sphere = Mesh::Sphere();
    // Boxes made by different Add calls share these same mesh and material pointers, which is what
    // lets them fall into one batch.
    std::shared_ptr<Material> lit = std::make_shared<Material>(ColorRGBA::White());
    std::shared_ptr<Material> glass = std::make_shared<Material>(ColorRGBA(1, 1, 1, 0.5f), Shading::Transparent);
};

// At 10 units ahead a 60 degree view reaches 10 * tan(30), about 5.8 units to each side, so
// FarLeft at x -60 is well out. Behind sits at z -20, at the camera's back, and NoMesh is in view
// but has nothing to draw.
TEST_F(DrawItemsTest, TheCameraSeesOnlyWhatIsInItsViewOnItsLayersAndBeforeTheFogsEnd) {
    Add("Ahead", {0, 0, 0}, box, lit);
    Add("Behind", {0, 0, -20}, box, lit);
    Add("FarLeft", {-60, 0, 0}, box, lit);
    Add("Hidden", {0, 0, 5}, box, lit, 9);
    Add("Far", {0, 0, 60}, box, lit);
    Add("NoMesh", {0, 0, 1}, nullptr, lit);
    // Clears bit 9 and keeps the others, which hides only layer 9; -1 below sets every bit again.
    cam->cullingMask = ~(1 << 9);
    EXPECT_EQ(Names(Seen()), (std::vector<std::string>{"Ahead", "Far"}));
    EXPECT_EQ(Names(Seen(40.0f)), (std::vector<std::string>{"Ahead"})) << "60 units away, the fog ends at 40";
    cam->cullingMask = -1;
    // Hidden returns between Ahead and Far because unsorted items come in the order their objects
    // were added.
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
    // Asserted, not just expected, since names[3] and names[4] are read below.
    ASSERT_EQ(names.size(), 5u);
    // Grouped by mesh, front to back inside a group; glass last, the farthest first.
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // The sphere may come before or after the two boxes; the test fixes only that the boxes are
    // adjacent and the nearer one is first.
    EXPECT_EQ(at("BoxNear") + 1, at("BoxFar"));
    EXPECT_EQ(names[3], "GlassFar");
    EXPECT_EQ(names[4], "GlassNear");

    std::vector<DrawBatch> batches;
    MakeBatches(items, batches);
    ASSERT_EQ(batches.size(), 3u);  // boxes, sphere, and the two glasses as one run
    // Two boxes and one sphere make 3, whichever group comes first.
    EXPECT_EQ(batches[0].count + batches[1].count, 3u);
    EXPECT_NE(batches[0].shading, Shading::Transparent);
    EXPECT_NE(batches[1].shading, Shading::Transparent);
    // The glass run is last, its instances still back to front.
    EXPECT_EQ(batches[2].shading, Shading::Transparent);
    EXPECT_EQ(batches[2].count, 2u);
    // firstItem is an index into the sorted items, so batches hold only as long as that list is
    // not reordered.
    EXPECT_EQ(items[batches[2].firstItem].renderer->gameObject()->name(), "GlassFar");
}

// A scale of -1 on one axis turns the mesh inside out and reverses its triangles' winding, so
// Mirrored can't be drawn together with the others even though mesh, submesh and material match.
// Five items therefore give batches of 4 and 1.
TEST_F(DrawItemsTest, ABatchIsOneMeshSubmeshShadingAndWinding) {
    for (int i = 0; i < 3; ++i) Add("Box", {i - 1.0f, 0, 0}, box, lit);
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

// The identity matrix keeps light space equal to world space, so x 50 is plainly outside a size of
// 10. Glass and NoShadow are inside it and drop out for their shading and their castShadows flag.
TEST_F(DrawItemsTest, ShadowCastersAreOpaqueCastersInsideTheMapsSquare) {
    Add("Caster", {0, 0, 0}, box, lit);
    Add("Glass", {1, 0, 0}, box, glass);
    Add("Outside", {50, 0, 0}, box, lit);
    Add("NoShadow", {-1, 0, 0}, box, lit)->castShadows = false;
    std::vector<DrawItem> casters;
    GatherShadowCasters(MeshRenderer::ActiveIn(world), Mat4::Identity(), 10.0f, casters);
    EXPECT_EQ(Names(casters), (std::vector<std::string>{"Caster"}));
}

// Built-in round shapes cast from their coarser stand-in; a copy or an edited mesh (a cut
// piece) casts from itself, since the stand-in no longer has its shape.
TEST_F(DrawItemsTest, RoundBuiltinsCastFromTheirStandInAndEditedMeshesFromThemselves) {
    RegisterBuiltinMeshes();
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
        // The item's mesh is what gets drawn and may differ from the renderer's mesh, as it does
        // here for Whole.
        EXPECT_EQ(it.mesh, name == "Whole" ? sphere->shadowProxy.get() : it.renderer->mesh.get()) << name;
    }
    // The camera still draws the whole sphere itself.
    const std::vector<DrawItem> seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const DrawItem& it : seen) EXPECT_EQ(it.mesh, it.renderer->mesh.get());
}

}  // namespace
}  // namespace bz::detail
