/*
 * Bakes navigation meshes and checks where they can be walked on, at three levels: raw geometry
 * given to NavMesh::Bake, colliders gathered from a World by a NavMeshSurface, and templates baked
 * before a copy is laid. SamplePosition is the common probe, and the fixture's Walkable turns it
 * into a yes or no for one point. Finished bakes are kept by the world's NavSystem, so a later
 * surface with the same content can take one over; which surface bakes first therefore matters. A
 * surface that bakes at start does so within world.Step, so its mesh is read only after a step.
 */
#include <gtest/gtest.h>

#include "engine/physics/register.h"

#include "engine/core/template.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_prebaker.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace bz {
namespace {

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A 20 x 20 floor whose top is at y = 0.
NavGeometry Floor() {
    NavGeometry g;
    g.AddBox({0, -0.1f, 0}, Quat::Identity(), {10, 0.1f, 10});
    return g;
}

TEST(NavBakeTest, FloorBakesToAWalkableSurfaceShrunkByTheAgentRadius) {
    // A floor along the world axes is baked as a box, a slightly turned one as triangles:
    // both give the same surface.
    for (float yaw : {0.0f, 0.01f}) {
        SCOPED_TRACE(yaw);
        NavGeometry g;
        g.AddBox({0, -0.1f, 0}, Quat::Euler(0, yaw, 0), {10, 0.1f, 10});
        // Confirms that the two yaws really take different routes: only a box along the axes is
        // kept as an aligned box, and even a turn of 0.01 makes it triangles.
        EXPECT_EQ(g.alignedBoxes().size(), yaw == 0.0f ? 1u : 0u);
        NavBakeSettings s;
        auto baked = NavMesh::Bake(g, {-12, -2, -12}, {12, 4, 12}, s);
        ASSERT_TRUE(baked) << baked.message();
        const std::shared_ptr<NavMesh>& mesh = *baked;
        EXPECT_GT(mesh->polygonCount(), 0);
        Vec3 hit;
        ASSERT_TRUE(mesh->SamplePosition({1, 0.5f, 2}, 1.0f, hit));
        EXPECT_NEAR(hit.y, 0.0f, 0.06f);
        EXPECT_NEAR(Horizontal(hit, {1, 0, 2}), 0.0f, 1e-3f);
        // The edges of the floor are kept the agent's radius away (and a cell for the ledge).
        for (Vec3 edge : {Vec3{12, 0, 0}, Vec3{-12, 0, 0}, Vec3{0, 0, 12}, Vec3{0, 0, -12}}) {
            // Each probe lies 2 outside the floor, so the nearest point of the mesh is its rim,
            // expected at 10 less the agent's radius, give or take two voxels.
            ASSERT_TRUE(mesh->SamplePosition(edge, 4.0f, hit));
            EXPECT_NEAR(Horizontal(hit, {}), 10.0f - s.agentRadius, 2 * s.voxelSize + 0.01f);
        }
        // The point is 20 from the floor's edge and the search reaches only 2, so the call must
        // report failure instead of returning a distant point.
        EXPECT_FALSE(mesh->SamplePosition({30, 0, 0}, 2.0f, hit));
    }
}

TEST(NavBakeTest, ObstaclesCutHolesAndOnlyTheBoxIsBaked) {
    NavGeometry g = Floor();
    g.AddBox({0, 1, 0}, Quat::Euler(0, 45, 0), {1, 1, 1});  // a crate turned 45 degrees
    g.AddUprightPrism({5, 1, 5}, 1.0f, 1.0f);                // a pillar
    NavBakeSettings s;
    // The floor goes on to x = 10 and the pillar stands at x = 5, so both show whether geometry
    // beyond the box is left out.
    auto baked = NavMesh::Bake(g, {-12, -2, -12}, {2, 4, 12}, s);  // the box ends at x = 2
    ASSERT_TRUE(baked) << baked.message();
    const std::shared_ptr<NavMesh>& mesh = *baked;
    Vec3 hit;
    // Sampling from the crate's centre returns the nearest point of the hole's rim, whose distance
    // shows how wide the hole is.
    ASSERT_TRUE(mesh->SamplePosition({0, 0, 0}, 3.0f, hit));
    // The turned crate's sides are 1 from its centre; the agent keeps its radius from them.
    EXPECT_GT(Horizontal(hit, {0, 0, 0}), 1.0f + s.agentRadius - 2 * s.voxelSize);
    // A search of 1 around x = 5 reaches back to x = 4 at most, while the mesh ends by x = 2.
    EXPECT_FALSE(mesh->SamplePosition({5, 0, 5}, 1.0f, hit)) << "outside the bake box";
}

TEST(NavBakeTest, BadInputSaysWhy) {
    NavGeometry steep;
    // All three corners have z = 0, so the triangle stands upright and its normal is level.
    steep.AddTriangle({0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {0, 0, -1});  // a wall, nothing to stand on
    NavBakeSettings zeroVoxel;
    zeroVoxel.voxelSize = 0.0f;
    struct Case {
        const char* name;
        NavGeometry geometry;
        Vec3 lo, hi;
        NavBakeSettings settings;
        const char* error;
    };
    // Each row spoils one thing and keeps the rest usable, so the message can only come from that:
    // the flat box has equal lower and upper y, and the huge one is 10000 wide on a usable voxel
    // size.
    const Case cases[] = {
        {"empty", NavGeometry{}, {-5, -5, -5}, {5, 5, 5}, {}, "no geometry in the bake box"},
        {"flat box", Floor(), {-5, 0, -5}, {5, 0, 5}, {}, "the bake box has no volume"},
        {"wall only", steep, {-5, -5, -5}, {15, 15, 15}, {}, "nothing in the bake box is walkable"},
        {"zero voxel", Floor(), {-5, -5, -5}, {5, 5, 5}, zeroVoxel, "agent settings must be positive"},
        {"huge", Floor(), {-5000, -5, -5000}, {5000, 5, 5000}, {}, "the bake box is too large for the voxel size"},
    };
    for (const Case& c : cases) {
        auto baked = NavMesh::Bake(c.geometry, c.lo, c.hi, c.settings);
        // The whole text is compared, so rewording a message in the baker means changing it here
        // too.
        EXPECT_EQ(baked.message(), c.error) << c.name;
    }
}

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterNavTypes(); }
    // Takes full sizes, as BoxCollider does, unlike the half sizes of NavGeometry::AddBox: a floor
    // of height 0.2 at y = -0.1 has its top at 0.
    GameObject* Box(const char* name, Vec3 position, Vec3 size, int layer = 0) {
        GameObject* go = world.CreateObject(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // Leaves bakeOnStart at its default, which bakes in the first step; a test that wants to
    // choose the moment must clear it before stepping.
    NavMeshSurface* Surface() {
        GameObject* go = world.CreateObject("Surface");
        auto* s = go->AddComponent<NavMeshSurface>();
        s->size = {30, 10, 30};
        return s;
    }
    // Whether the mesh reaches within 0.05 of the point, horizontally.
    bool Walkable(const NavMeshSurface& s, Vec3 p) {
        Vec3 hit;
        // The search reaches 0.5, but the hit must lie within 0.05: over a hole the search may
        // still find the rim, and that must not count. A surface without a mesh is walkable
        // nowhere.
        return s.navMesh() && s.navMesh()->SamplePosition(p, 0.5f, hit) && Horizontal(hit, p) < 0.05f;
    }
    World world;
};

TEST_F(SurfaceTest, BakesStaticCollidersOfItsLayersAtStart) {
    Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    Box("Crate", {-5, 0.5f, 0}, {2, 1, 2});
    GameObject* moving = Box("Moving", {5, 0.5f, 0}, {2, 1, 2});
    // Even a kinematic body marks its collider as something that can move, so it is left out of
    // the bake.
    moving->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* trigger = Box("Trigger", {0, 0.5f, 5}, {2, 1, 2});
    trigger->GetComponent<BoxCollider>()->isTrigger = true;
    Box("Other layer", {0, 0.5f, -5}, {2, 1, 2}, 3);
    GameObject* pillar = world.CreateObject("Pillar");
    pillar->transform()->SetPosition({5, 1, 5});
    pillar->AddComponent<SphereCollider>()->radius = 1.0f;
    GameObject* log = world.CreateObject("Log");
    log->transform()->SetPosition({-5, 0.5f, -5});
    auto* capsule = log->AddComponent<CapsuleCollider>();
    // Lying along x with a height of 4, the capsule spans x = -7 to -3 around its centre at -5.
    // The probe at -6.5 is therefore under it, and the one at -8 is 1 past its end.
    capsule->direction = CapsuleDirection::X;
    capsule->radius = 0.5f;
    capsule->height = 4.0f;

    NavMeshSurface* s = Surface();
    // All layers but 3, the layer of the box at z = -5.
    s->layerMask = ~(1 << 3);
    EXPECT_EQ(s->navMesh(), nullptr) << "baked at the first frame, not before";
    world.Step(0.02f);
    ASSERT_NE(s->navMesh(), nullptr) << s->bakeError();
    EXPECT_EQ(NavSystem::Of(world).mesh(), s->navMesh().get());

    struct Case {
        const char* what;
        Vec3 at;
        bool walkable;
    };
    // The probes sit at the obstacles' centres or along the capsule's axis. Where a collider must
    // be ignored, the floor beneath it has to be walkable as if nothing stood there.
    for (Case c : {Case{"open floor", {0, 0, 0}, true}, Case{"static crate", {-5, 0, 0}, false},
                   Case{"body's collider", {5, 0, 0}, true}, Case{"trigger", {0, 0, 5}, true},
                   Case{"masked layer", {0, 0, -5}, true}, Case{"sphere", {5, 0, 5}, false},
                   Case{"lying capsule", {-6.5f, 0, -5}, false}, Case{"past the capsule's end", {-8, 0, -5}, true}}) {
        EXPECT_EQ(Walkable(*s, c.at), c.walkable) << c.what;
    }
}

TEST_F(SurfaceTest, RebakesOnDemandAndDropsItsMeshWhenDisabled) {
    Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    NavMeshSurface* s = Surface();
    // Cleared before the first step, as that is when a surface would bake by itself.
    s->bakeOnStart = false;
    world.Step(0.02f);
    EXPECT_EQ(s->navMesh(), nullptr);
    s->BuildNavMesh();
    ASSERT_NE(s->navMesh(), nullptr);
    EXPECT_TRUE(Walkable(*s, {3, 0, 3}));
    Box("Laid later", {3, 0.5f, 3}, {2, 1, 2});
    // The number is copied out before the rebake, as the mesh it came from may be replaced.
    uint64_t before = s->navMesh()->version();
    s->BuildNavMesh();
    EXPECT_NE(s->navMesh()->version(), before);
    EXPECT_FALSE(Walkable(*s, {3, 0, 3}));
    EXPECT_GE(s->lastBakeMilliseconds(), 0.0);

    s->SetEnabled(false);
    EXPECT_EQ(NavSystem::Of(world).mesh(), nullptr);
    // Enabling hands the mesh that the surface kept back to the NavSystem; no bake is asked for in
    // between. RemoveData then takes it away while the surface stays enabled.
    s->SetEnabled(true);
    EXPECT_EQ(NavSystem::Of(world).mesh(), s->navMesh().get());
    s->RemoveData();
    EXPECT_EQ(NavSystem::Of(world).mesh(), nullptr);
}

TEST_F(SurfaceTest, NothingToWalkOnLeavesNoMeshAndSaysWhy) {
    NavMeshSurface* s = Surface();
    // The world holds no colliders at all, so the bake at start fails; the reason stays readable
    // on the surface.
    world.Step(0.02f);
    EXPECT_EQ(s->navMesh(), nullptr);
    EXPECT_EQ(s->bakeError(), "no geometry in the bake box");
}

// A piece of level laid during play: a floor with a pillar, its surface baking only its
// own colliders.
GameObject* MakePiece(World& world, const Vec3& at) {
    GameObject* root = world.CreateObject("Piece");
    root->transform()->SetPosition(at);
    GameObject* floor = world.CreateObject("Floor", root->transform());
    floor->transform()->SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {12, 1, 12};
    GameObject* pillar = world.CreateObject("Pillar", root->transform());
    pillar->transform()->SetLocalPosition({2, 1, 0});
    pillar->AddComponent<BoxCollider>()->size = {2, 2, 2};
    auto* s = root->AddComponent<NavMeshSurface>();
    s->collectObjects = NavCollectObjects::Children;
    s->size = {14, 6, 14};
    s->voxelSize = 0.25f;
    s->bakeOnStart = false;
    return root;
}

TEST_F(SurfaceTest, ACopyOfAPieceTakesTheKeptBakeMovedToItsPlace) {
    Box("Elsewhere", {40, -0.5f, 0}, {10, 1, 10});  // not part of any piece
    GameObject* a = MakePiece(world, {0, 0, 0});
    // Offset in height as well as in z, so a kept bake that was moved only along the ground would
    // fail the probes.
    GameObject* b = MakePiece(world, {0, 3, 200});
    auto* sa = a->GetComponent<NavMeshSurface>();
    auto* sb = b->GetComponent<NavMeshSurface>();
    // The first piece has to do the real bake; only then is there a kept one for the second piece
    // to take, as the lastBakeShared checks show.
    sa->BuildNavMesh();
    ASSERT_NE(sa->navMesh(), nullptr) << sa->bakeError();
    EXPECT_FALSE(sa->lastBakeShared());
    sb->BuildNavMesh();
    ASSERT_NE(sb->navMesh(), nullptr);
    EXPECT_TRUE(sb->lastBakeShared());
    EXPECT_EQ(sb->navMesh()->polygonCount(), sa->navMesh()->polygonCount());
    // The same walkable ground, where each piece lies; the pillar's hole moves too.
    for (const Vec3& local : {Vec3{-3, 0, 3}, Vec3{4.5f, 0, -4}, Vec3{-5, 0, -5}}) {
        EXPECT_TRUE(Walkable(*sa, local));
        EXPECT_TRUE(Walkable(*sb, local + Vec3{0, 3, 200})) << local.x << "," << local.z;
        // The copy's mesh must lie only at its own place: the same local point near the origin is
        // 200 away from it.
        EXPECT_FALSE(Walkable(*sb, local));
    }
    EXPECT_FALSE(Walkable(*sa, {2, 0, 0}));
    EXPECT_FALSE(Walkable(*sb, Vec3{2, 3, 200}));
    EXPECT_FALSE(Walkable(*sa, {40, 0, 0})) << "only the piece's own colliders are baked";
    // A piece that differs bakes afresh.
    GameObject* c = MakePiece(world, {0, 0, 400});
    // Moving the pillar from x = 2 to x = -2 changes the content under the same settings, so the
    // kept bake no longer fits and the new hole must show at x = -2.
    c->transform()->GetChild(1)->SetLocalPosition({-2, 1, 0});
    c->GetComponent<NavMeshSurface>()->BuildNavMesh();
    EXPECT_FALSE(c->GetComponent<NavMeshSurface>()->lastBakeShared());
    EXPECT_FALSE(Walkable(*c->GetComponent<NavMeshSurface>(), Vec3{-2, 0, 400}));
}

TEST_F(SurfaceTest, APrebakedTemplateCostsItsCopiesNoBake) {
    RegisterPhysicsTypes();  // copies take only registered components
    Template piece;
    GameObject* root = piece.root();
    GameObject* floor = piece.CreateObject("Floor", root->transform());
    floor->transform()->SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {12, 1, 12};
    GameObject* hidden = piece.CreateObject("Hidden", root->transform());
    hidden->SetActive(false);  // switched off in the template: not part of the ground
    // Centred on the piece, this box would cut a hole in the middle if it were baked. The probe at
    // (5, 0, 120) below, the copy's centre, shows that it was not.
    hidden->AddComponent<BoxCollider>()->size = {2, 4, 2};
    auto* s = root->AddComponent<NavMeshSurface>();
    s->collectObjects = NavCollectObjects::Children;
    s->size = {14, 6, 14};
    s->voxelSize = 0.25f;
    // Returns how many surfaces were baked. No copy is in the world yet, so the result is kept in
    // its NavSystem for copies to take.
    EXPECT_EQ(NavMeshSurface::Prebake(world, piece), 1);
    EXPECT_EQ(NavSystem::Of(world).sharedBakeCount(), 1);
    GameObject* laid = world.Instantiate(piece, Vec3{5, 0, 120}, Quat::Identity());
    world.Step(1.0f / 60.0f);  // its first frame bakes
    auto* surface = laid->GetComponent<NavMeshSurface>();
    ASSERT_NE(surface->navMesh(), nullptr) << surface->bakeError() << " " << surface->lastBakeMilliseconds();
    // The copy turned up after the prebake, and its bake at start took the kept result although it
    // lies 120 away from the template's origin.
    EXPECT_TRUE(surface->lastBakeShared());
    EXPECT_TRUE(Walkable(*surface, {5, 0, 120}));
    EXPECT_EQ(NavSystem::Of(world).mesh(), surface->navMesh().get());
}

TEST_F(SurfaceTest, ThePrebakerBakesItsPiecesInTheFrameAfterItsFirst) {
    RegisterPhysicsTypes();
    auto piece = std::make_shared<Template>();
    GameObject* floor = piece->CreateObject("Floor", piece->root()->transform());
    floor->transform()->SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {12, 1, 12};
    auto* s = piece->root()->AddComponent<NavMeshSurface>();
    s->collectObjects = NavCollectObjects::Children;
    s->size = {14, 6, 14};
    s->voxelSize = 0.25f;
    auto* prebaker = world.CreateObject("Enemies")->AddComponent<NavMeshPrebaker>();
    prebaker->pieces = {piece, nullptr};  // an empty entry is skipped
    // The three steps must stay in this order: the first leaves the prebaker idle, the second does
    // the work, and the third shows that it is not repeated.
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(prebaker->prepared(), 0) << "the first frame waits for nothing";
    EXPECT_EQ(NavSystem::Of(world).sharedBakeCount(), 0);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(prebaker->prepared(), 1);
    EXPECT_EQ(NavSystem::Of(world).sharedBakeCount(), 1);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(prebaker->prepared(), 1) << "baked once";
    // Laid only after the prebaker is done, so that its bake at start finds the kept result.
    GameObject* laid = world.Instantiate(*piece, Vec3{0, 0, 80}, Quat::Identity());
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(laid->GetComponent<NavMeshSurface>()->lastBakeShared());
}

TEST(NavRegisterTest, ComponentsAreRegisteredWithTheirFields) {
    RegisterNavTypes();
    // Called twice on purpose: registering again must leave the types findable, as the fixture
    // above also registers them before each of its tests.
    RegisterNavTypes();
    const TypeInfo* surface = TypeRegistry::Get().Find("NavMeshSurface");
    const TypeInfo* agent = TypeRegistry::Get().Find("NavMeshAgent");
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(agent, nullptr);
    // Fields are looked up by their text names, so renaming a member in its registration breaks
    // this list even where the C++ code still compiles.
    for (const char* f : {"layerMask", "center", "size", "bakeOnStart", "agentRadius", "agentHeight", "maxClimb",
                          "maxSlope", "voxelSize"})
        EXPECT_NE(surface->FindField(f), nullptr) << f;
    EXPECT_NE(surface->FindMethod("BuildNavMesh"), nullptr);
    for (const char* f : {"speed", "acceleration", "angularSpeed", "radius", "height", "stoppingDistance"})
        EXPECT_NE(agent->FindField(f), nullptr) << f;
}

}  // namespace
}  // namespace bz
