/*
 * Checks how a Camera maps world points to pixels and back, which camera counts as the main one,
 * which layers it draws, and how renderer bounds follow a transform. Most tests place a camera or
 * renderer in a World and compare the results with values worked out by hand. The static lookups
 * depend on which world is current, so a test has to call MakeCurrent before using them.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"

namespace bz {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        // Camera::main() looks in the current world, so without this call it would not search the
        // one built here.
        world.MakeCurrent();
        GameObject* go = world.CreateObject("Cam");
        go->SetTag(Camera::kMainTag);
        cam = go->AddComponent<Camera>();
    }
    void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
    World world;
    Camera* cam = nullptr;
};

TEST_F(CameraTest, MainIsTheEnabledTaggedCamera) {
    GameObject* other = world.CreateObject("Other");
    // This camera is enabled but has no tag. It must not step in when the tagged one is disabled
    // or its object is inactive, so main() gives null.
    other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    cam->SetEnabled(true);
    cam->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, PerspectiveProjectsOntoTheScreen) {
    cam->transform()->SetPosition({0, 1, -10});
    cam->fieldOfView = 90.0f;
    // Straight ahead lands in the middle; at 45° up (fov 90) on the top edge.
    ExpectNear(cam->WorldToScreenPoint({0, 1, 0}, 200, 100), {100, 50, 10});
    // The point is 10 up at depth 10, which is 45°, half of the 90° view. It lands at y = 100, so
    // screen y grows upwards from the bottom edge.
    ExpectNear(cam->WorldToScreenPoint({0, 11, 0}, 200, 100), {100, 100, 10});
    // +x is to the right (left-handed, looking along +z).
    EXPECT_GT(cam->WorldToScreenPoint({1, 1, 0}, 200, 100).x, 100.0f);
    // Behind the camera: negative depth.
    EXPECT_LT(cam->WorldToScreenPoint({0, 1, -20}, 200, 100).z, 0.0f);
}

TEST_F(CameraTest, TurnedCameraAndRayRoundTrip) {
    cam->transform()->SetPosition({3, 2, 1});
    cam->transform()->SetEulerAngles({20, 30, 0});
    // Goes from point to pixel to ray and back to the point. The dot product is the distance along
    // the ray only if the direction has unit length, so this checks that as well.
    for (Vec3 p : {Vec3{4, 1, 9}, Vec3{-2, 3, 12}, Vec3{3, 2, 5}}) {
        Vec3 s = cam->WorldToScreenPoint(p, 540, 960);
        Ray ray = cam->ScreenPointToRay({s.x, s.y}, 540, 960);
        float t = Dot(p - ray.origin, ray.direction);
        ExpectNear(ray.GetPoint(t), p, 2e-3f);
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheHeight) {
    cam->orthographic = true;
    cam->orthographicSize = 5.0f;
    // A size of 5 makes the view 10 units high over 200 pixels, or 20 pixels per unit. The 100
    // pixel width then spans 5 units, which puts x = 2.5 on the right edge in the next check.
    ExpectNear(cam->WorldToScreenPoint({0, 5, 10}, 100, 200), {50, 200, 10});
    ExpectNear(cam->WorldToScreenPoint({2.5f, -5, 3}, 100, 200), {100, 0, 3});
    // Without perspective, rays from different pixels are parallel.
    Ray a = cam->ScreenPointToRay({10, 10}, 100, 200), b = cam->ScreenPointToRay({90, 150}, 100, 200);
    ExpectNear(a.direction, b.direction);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    cam->cullingMask = (1 << 0) | (1 << 9);
    EXPECT_TRUE(cam->DrawsLayer(0));
    EXPECT_TRUE(cam->DrawsLayer(9));
    EXPECT_FALSE(cam->DrawsLayer(8));
    cam->cullingMask = -1;
    EXPECT_TRUE(cam->DrawsLayer(31));
    // Layer 32 is refused even with every mask bit set; shifting a 32-bit 1 that far would be
    // undefined.
    EXPECT_FALSE(cam->DrawsLayer(32));
}

TEST(RenderBoundsTest, WorldBoundsFollowTheTransform) {
    RegisterRenderTypes();
    World world;
    world.MakeCurrent();
    GameObject* go = world.CreateObject("Box");
    auto* r = go->AddComponent<MeshRenderer>();
    // Half-extents are 1 before the transform. Scaling makes y 3, and the 45° turn widens x to cos
    // 45° + sin 45° = √2.
    r->mesh = Mesh::Box({2, 2, 2});
    go->transform()->SetPosition({5, 0, 0});
    go->transform()->SetLocalScale({1, 3, 1});
    go->transform()->SetEulerAngles({0, 45, 0});
    Bounds b = r->worldBounds();
    EXPECT_NEAR(b.center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b.extents.y, 3.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 1e-4f);
}

}  // namespace
}  // namespace bz

namespace bz {
namespace {

// Two worlds in one process: each sees only its own cameras and renderers, the static
// calls follow the current world, and a world's lists empty with its objects.
TEST(WorldListsTest, EveryWorldKeepsItsOwnCamerasAndRenderers) {
    World a, b;
    auto addCamera = [](World& w) {
        GameObject* go = w.CreateObject("Camera");
        go->SetTag(Camera::kMainTag);
        return go->AddComponent<Camera>();
    };
    Camera* ca = addCamera(a);
    Camera* cb = addCamera(b);
    b.CreateObject("Box")->AddComponent<MeshRenderer>();
    EXPECT_EQ(Camera::ActiveIn(a), std::vector<Camera*>{ca});
    EXPECT_EQ(Camera::ActiveIn(b), std::vector<Camera*>{cb});
    EXPECT_TRUE(MeshRenderer::ActiveIn(a).empty());
    EXPECT_EQ(MeshRenderer::ActiveIn(b).size(), 1u);
    a.MakeCurrent();
    EXPECT_EQ(Camera::main(), ca);
    EXPECT_EQ(Camera::active().size(), 1u);
    b.MakeCurrent();
    EXPECT_EQ(Camera::main(), cb);
    cb->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // MainIn takes its world as an argument, so it still finds a's camera while b is current and
    // has none active.
    EXPECT_EQ(Camera::MainIn(a), ca);
    b.ClearScene();
    EXPECT_TRUE(MeshRenderer::ActiveIn(b).empty());
    EXPECT_EQ(Camera::ActiveIn(a).size(), 1u);
}

}  // namespace
}  // namespace bz
