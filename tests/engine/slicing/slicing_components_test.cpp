/*
 * Checks cutting, shattering and blowing up objects by building small scenes in a World and
 * reading back the results. Cuts start from a direct Cut, Slice or Demolish call, from a blade's
 * trigger contact during World::Step, or from a bomb whose delay runs out during Step. In every
 * case the target keeps its broken state and its list of pieces, while its own object is switched
 * off and the pieces stand in the world as separate objects. The tests then measure the pieces:
 * closed meshes, volume that adds up to the original, position, velocity and materials.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/slicing/bomb.h"
#include "engine/slicing/breakable.h"
#include "engine/slicing/register.h"
#include "engine/slicing/slice_blade.h"

namespace bz {
namespace {

// Step length for most tests; the bomb delays below are chosen against it, so 0.1 s is six frames.
constexpr float kFrame = 1.0f / 60.0f;

// gtest builds a new fixture for each test, so each one starts with an empty world. SetUp runs the
// type registration again every time, which therefore has to tolerate repeats.
class SlicingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterSlicingTypes();
        world.MakeCurrent();
        skin = std::make_shared<Material>(ColorRGBA{0.2f, 0.4f, 1.0f});
        inner = std::make_shared<Material>(ColorRGBA{1.0f, 0.1f, 0.1f});
    }

    // A unit cube with a renderer and a breakable, at a position.
    Breakable* MakeCube(const Vec3& at, const char* name = "Crate") {
        GameObject* go = world.CreateObject(name);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = Mesh::Box();
        r->SetSharedMaterial(skin);
        // No collider is added here. Tests that cut through contacts add a BoxCollider themselves;
        // the others call the breakable, blade or bomb directly.
        auto* b = go->AddComponent<Breakable>();
        b->SetInnerMaterial(inner);
        return b;
    }
    // The blade is unrotated and keeps its default action, which slices in two. Its right axis is
    // then world +x, so a blade at a cube's centre cuts it into a left and a right half.
    SliceBlade* MakeBlade(const Vec3& at) {
        GameObject* go = world.CreateObject("Blade");
        go->transform()->SetPosition(at);
        return go->AddComponent<SliceBlade>();
    }
    // Mesh volume is in local units, so it is multiplied by the three world scale factors to get
    // the world volume. Rotation does not change volume and is ignored. The scale must be
    // positive, as a mirrored axis would flip the sign.
    static float PieceVolume(GameObject* piece) {
        auto* r = piece->GetComponent<MeshRenderer>();
        Vec3 s = piece->transform()->lossyScale();
        return r->mesh->Volume() * s.x * s.y * s.z;
    }

    World world;
    std::shared_ptr<Material> skin, inner;
};

TEST_F(SlicingTest, BladeSlicesACubeIntoTwoClosedPiecesWithInnerFaces) {
    Breakable* crate = MakeCube({0, 1, 0});
    GameObject* original = crate->gameObject();
    int heard = 0;
    // The listener runs inside Cut, so the count is already 1 when Cut returns, with no world step
    // in between.
    crate->onBroken.push_back([&](const BreakEvent& e) {
        ++heard;
        EXPECT_FALSE(e.demolished);
        EXPECT_EQ(e.pieces.size(), 2u);
    });
    SliceBlade* blade = MakeBlade({0, 1, 0});
    ASSERT_TRUE(blade->Cut(*crate));
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(original->activeSelf());
    ASSERT_EQ(crate->pieces().size(), 2u);
    // Both x positions are kept and compared after the loop, so the test does not depend on which
    // half comes first in the list.
    float xs[2];
    for (int i = 0; i < 2; ++i) {
        GameObject* piece = crate->pieces()[static_cast<size_t>(i)].get();
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(piece->activeInHierarchy());
        auto* r = piece->GetComponent<MeshRenderer>();
        ASSERT_TRUE(r && r->mesh);
        EXPECT_TRUE(r->mesh->IsClosed());
        // The unit cube is cut through its centre: each half is 0.5 x 1 x 1, centred 0.25 from the
        // plane.
        EXPECT_NEAR(PieceVolume(piece), 0.5f, 1e-4f);
        // The cap is the last submesh and is drawn with the inner material.
        ASSERT_EQ(r->mesh->subMeshCount(), 2);
        ASSERT_EQ(r->sharedMaterials.size(), 2u);
        EXPECT_EQ(r->sharedMaterials[1]->color, inner->color);
        EXPECT_EQ(r->sharedMaterials[0]->color, skin->color);
        auto* box = piece->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(box->size.x, 0.5f, 1e-4f);
        EXPECT_NEAR(box->size.y, 1.0f, 1e-4f);
        auto* body = piece->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        xs[i] = piece->transform()->position().x;
        EXPECT_NEAR(piece->transform()->position().y, 1.0f, 1e-4f);
        // Pushed apart along the cut's normal.
        EXPECT_GT(body->velocity().x * xs[i], 0.0f);
    }
    EXPECT_NEAR(std::fabs(xs[0]), 0.25f, 1e-4f);
    EXPECT_NEAR(xs[0], -xs[1], 1e-4f);
    // A broken object is never cut again.
    EXPECT_FALSE(blade->Cut(*crate));
    EXPECT_EQ(heard, 1);
}

// Expects the two halves of a rotated, unevenly scaled crate to keep their total volume and to
// stay slower than separationSpeed after half a second of physics.
TEST_F(SlicingTest, SlicedHalvesOnlyDriftApartUnderPhysics) {
    // A slant cut through a turned, stretched crate: the halves' boxes must not overlap, or
    // the physics would throw them apart far faster than the separation speed.
    Breakable* crate = MakeCube({0, 5, 0});
    crate->transform()->SetRotation(Quat::Euler(10, 40, 0));
    crate->transform()->SetLocalScale({1.5f, 1, 0.8f});
    crate->separationSpeed = 0.5f;
    ASSERT_TRUE(crate->Slice(SlicePlane::FromPointNormal({0, 5, 0}, {1, 0.6f, 0.3f})));
    ASSERT_EQ(crate->pieces().size(), 2u);
    float volume = 0.0f;
    for (auto& piece : crate->pieces()) {
        // Gravity would add far more speed in 30 frames than the 0.5 limit checked at the end.
        piece->GetComponent<Rigidbody>()->useGravity = false;
        // The crate's stretch has to end up in the piece's mesh, not in its transform, so the
        // scale must be exactly one.
        EXPECT_EQ(piece->transform()->localScale(), Vec3::One());
        volume += PieceVolume(piece.get());
    }
    // The crate measures 1.5 x 1 x 0.8, so the halves together must hold 1.2.
    EXPECT_NEAR(volume, 1.5f * 0.8f, 1e-3f);
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    // The limit equals the separationSpeed set above; boxes pushed out of an overlap would exceed
    // it.
    for (auto& piece : crate->pieces()) EXPECT_LT(piece->GetComponent<Rigidbody>()->velocity().Length(), 0.5f);
}

TEST_F(SlicingTest, BladesCutAlongTheirRightAxisAndObeyCoolDown) {
    Breakable* crate = MakeCube({0, 0, 0});
    SliceBlade* blade = MakeBlade({0, 0, 0});
    blade->transform()->SetRotation(Quat::Euler(0, 0, 90));  // right axis now points up
    // The flag blocks a direct Cut too, not just contacts, and a refused cut must leave the target
    // active and without pieces.
    blade->coolDown = true;
    EXPECT_FALSE(blade->Cut(*crate));
    EXPECT_TRUE(crate->gameObject()->activeSelf());
    EXPECT_TRUE(crate->pieces().empty());
    blade->coolDown = false;
    ASSERT_TRUE(blade->Cut(*crate));
    for (auto& piece : crate->pieces()) {
        // With the normal along y the halves lie above and below the centre, at y = 0.25 and
        // -0.25, and x stays 0. A cut that ignored the blade's rotation would swap the two.
        EXPECT_NEAR(piece->transform()->position().x, 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(piece->transform()->position().y), 0.25f, 1e-4f);
    }
}

TEST_F(SlicingTest, TriggerContactCutsOnlyWhenNotCoolingDown) {
    // The cooling-down round comes first: it leaves no pieces at the origin to get in the way of
    // the second round.
    for (bool coolDown : {true, false}) {
        SCOPED_TRACE(coolDown ? "cooling down" : "ready");
        Breakable* crate = MakeCube({0, 0, 0});
        crate->gameObject()->AddComponent<BoxCollider>();
        SliceBlade* blade = MakeBlade({0, 0, -3});
        blade->coolDown = coolDown;
        auto* trigger = blade->gameObject()->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {0.2f, 2.0f, 0.5f};
        // Kinematic, so the blade goes where the loop below puts it and does not fall.
        blade->gameObject()->AddComponent<Rigidbody>()->isKinematic = true;
        for (int i = 0; i < 20; ++i) {
            // Moves from z = -3 to 0.8 in steps of 0.2. The blade reaches 0.25 ahead of its centre
            // and the cube starts at z = -0.5, so they first overlap at i = 12, where z = -0.6.
            // Steps shorter than the cube is deep cannot jump over it.
            blade->transform()->SetPosition({0, 0, -3.0f + 0.2f * static_cast<float>(i)});
            world.Step(kFrame * 2.0f);
        }
        EXPECT_EQ(crate->isBroken(), !coolDown);
        EXPECT_EQ(crate->gameObject()->activeSelf(), coolDown);
        world.Destroy(crate->gameObject());
        world.Destroy(blade->gameObject());
        // Gives the world a frame after the destroy calls before the next round builds its pair in
        // the same place.
        world.Step(kFrame);
    }
}

// The target's own reaction to a blade's contact: counts the contacts it sees whole.
struct ContactSpy : Component {
    int wholeContacts = 0;
    int contacts = 0;
    void OnTriggerEnter(Collider&) override {
        ++contacts;
        // The bool adds 0 or 1. If the blade cut before this callback ran, the target would
        // already be broken or inactive, and wholeContacts would fall behind contacts.
        wholeContacts += gameObject()->activeInHierarchy() && !GetComponent<Breakable>()->isBroken();
    }
};

TEST_F(SlicingTest, AContactCutWaitsForTheTargetsOwnReactionAndComesInTheSameFrame) {
    for (bool bladeFirst : {true, false}) {
        SCOPED_TRACE(bladeFirst ? "blade made first" : "target made first");
        // The pair's callbacks go out in the order the colliders were made.
        SliceBlade* blade = nullptr;
        Breakable* crate = nullptr;
        ContactSpy* spy = nullptr;
        // Each maker builds one object and steps the world once, so calling the two in either
        // order gives both creation orders for the same scene.
        auto makeBlade = [&] {
            blade = MakeBlade({0, 0, -3});
            blade->gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
            blade->gameObject()->AddComponent<Rigidbody>()->isKinematic = true;
            world.Step(kFrame);
        };
        auto makeCrate = [&] {
            crate = MakeCube({0, 0, 0});
            crate->gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
            spy = crate->gameObject()->AddComponent<ContactSpy>();
            world.Step(kFrame);
        };
        if (bladeFirst) {
            makeBlade();
            makeCrate();
        } else {
            makeCrate();
            makeBlade();
        }
        world.Step(kFrame);
        // A single jump from z = -3 onto the target, so the contact begins in the one step that
        // follows. Everything checked after it must have happened within that frame.
        blade->transform()->SetPosition({0, 0, 0});
        world.Step(kFrame);
        // The reaction ran once, on the whole target, and the cut followed in that frame.
        EXPECT_EQ(spy->contacts, 1);
        EXPECT_EQ(spy->wholeContacts, 1);
        EXPECT_TRUE(crate->isBroken());
        // A contact cut is queued first and carried out later in the step; nothing may be left in
        // the queue when the step ends.
        EXPECT_EQ(blade->pendingCuts(), 0);
        world.Destroy(crate->gameObject());
        world.Destroy(blade->gameObject());
        for (auto& piece : crate->pieces()) world.Destroy(piece.get());
        world.Step(kFrame);
    }
}

// The blade overlaps the target from the start and gets three frames to act, yet only the explicit
// Cut at the end may break it. cutOnContact governs contacts alone.
TEST_F(SlicingTest, ATargetLeftToCodeIsNotCutByAContact) {
    Breakable* crate = MakeCube({0, 0, 0});
    crate->cutOnContact = false;
    crate->gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
    SliceBlade* blade = MakeBlade({0, 0, 0});
    blade->gameObject()->AddComponent<BoxCollider>()->isTrigger = true;
    blade->gameObject()->AddComponent<Rigidbody>()->isKinematic = true;
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    EXPECT_FALSE(crate->isBroken());
    EXPECT_TRUE(blade->Cut(*crate)) << "code still cuts it";
}

TEST_F(SlicingTest, DemolishGivesTheFragmentCountAndKeepsTheVolume) {
    // One fragment is a valid count: the object still breaks, into a single piece. The world is
    // not stepped here, so pieces left by earlier rounds at the same spot do not disturb the later
    // ones.
    for (int fragments : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(fragments);
        Breakable* crate = MakeCube({0, 0, 0});
        crate->gameObject()->transform()->SetLocalScale({2, 1, 1});
        crate->fragments = fragments;
        SliceBlade* blade = MakeBlade({0, 0, 0});
        blade->actionType = BladeActionType::Demolish;
        ASSERT_TRUE(blade->Cut(*crate));
        ASSERT_EQ(crate->pieces().size(), static_cast<size_t>(fragments));
        float total = 0.0f;
        for (auto& piece : crate->pieces()) {
            EXPECT_TRUE(piece->GetComponent<MeshRenderer>()->mesh->IsClosed());
            total += PieceVolume(piece.get());
        }
        // The unit cube scaled by 2 along x has volume 2, whatever the number of fragments.
        EXPECT_NEAR(total, 2.0f, 1e-3f);
    }
}

TEST_F(SlicingTest, ABodyOfSeveralMeshesIsCutPartByPart) {
    GameObject* body = world.CreateObject("Enemy");
    // The Breakable sits on a parent that has no mesh of its own; the meshes to cut are on its
    // children.
    auto* breakable = body->AddComponent<Breakable>();
    breakable->SetInnerMaterial(inner);
    for (float y : {0.5f, 1.5f}) {
        GameObject* part = world.CreateObject(y < 1.0f ? "Legs" : "Torso", body->transform());
        // Each box is 1 high, so the legs span y = 0 to 1 and the torso 1 to 2; the plane at 1.6
        // crosses only the torso.
        part->transform()->SetLocalPosition({0, y, 0});
        auto* r = part->AddComponent<MeshRenderer>();
        r->mesh = Mesh::Box({0.6f, 1.0f, 0.4f});
        r->SetSharedMaterial(skin);
    }
    // Through the torso only: two torso halves and the legs whole.
    ASSERT_TRUE(breakable->Slice(SlicePlane::FromPointNormal({0, 1.6f, 0}, {0, 1, 0})));
    ASSERT_EQ(breakable->pieces().size(), 3u);
    int capped = 0;
    for (auto& piece : breakable->pieces()) {
        auto* r = piece->GetComponent<MeshRenderer>();
        EXPECT_TRUE(r->mesh->IsClosed());
        // A cut adds the cap as a second submesh, so a count of 2 marks a cut piece, while the
        // untouched legs keep 1.
        capped += r->mesh->subMeshCount() == 2;
    }
    EXPECT_EQ(capped, 2);
    EXPECT_FALSE(body->activeSelf());
}

// A body of a small part (a claw, 0.1 x 0.25 x 0.1) and a large one (1 x 1 x 1), each
// demolished into two: a part smaller than minCutSize in every direction falls whole, as
// it was (every piece costs the physics, and a claw's halves are not seen).
TEST_F(SlicingTest, DemolishLeavesPartsBelowTheCutSizeWhole) {
    // The claw's longest side is 0.25: a limit of 0.2 still cuts it, 0.3 leaves it whole, giving 1
    // + 2 = 3 pieces. The comparison is strict, so at 1.0 the large part is still cut, and only at
    // 1.01 do both fall whole.
    const struct {
        float minCutSize;
        size_t pieces;
        int whole;  // pieces with the part's own mesh, uncut
    } cases[] = {{0.0f, 4, 0}, {0.2f, 4, 0}, {0.3f, 3, 1}, {1.0f, 3, 1}, {1.01f, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minCutSize);
        GameObject* body = world.CreateObject("Enemy");
        auto* breakable = body->AddComponent<Breakable>();
        breakable->fragments = 2;
        breakable->minCutSize = c.minCutSize;
        const Vec3 sizes[] = {{0.1f, 0.25f, 0.1f}, {1.0f, 1.0f, 1.0f}};
        for (int i = 0; i < 2; ++i) {
            GameObject* part = world.CreateObject("Part", body->transform());
            part->transform()->SetLocalPosition({2.0f * static_cast<float>(i), 0, 0});
            auto* r = part->AddComponent<MeshRenderer>();
            r->mesh = Mesh::Box(sizes[i]);
            r->SetSharedMaterial(skin);
        }
        ASSERT_TRUE(breakable->Demolish({1, 0, 0}));
        EXPECT_EQ(breakable->pieces().size(), c.pieces);
        int whole = 0;
        for (auto& piece : breakable->pieces()) whole += piece->GetComponent<MeshRenderer>()->mesh->subMeshCount() == 1;
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(SlicingTest, APlaneThatMissesLeavesTheObjectWhole) {
    Breakable* crate = MakeCube({0, 0, 0});
    // The cube spans x from -0.5 to 0.5 and the plane lies at x = 3. A miss returns false and must
    // not switch the object off or mark it broken.
    EXPECT_FALSE(crate->Slice(SlicePlane::FromPointNormal({3, 0, 0}, {1, 0, 0})));
    EXPECT_FALSE(crate->isBroken());
    EXPECT_TRUE(crate->gameObject()->activeSelf());
}

TEST_F(SlicingTest, RemainsTemplateTakesThePlaceOfTheCutObject) {
    auto remains = std::make_shared<Template>();
    remains->name = "EnemyCut";
    remains->root()->SetName("EnemyCut");
    remains->CreateObject("UpperHalf");
    remains->CreateObject("LowerHalf");
    Breakable* enemy = MakeCube({3, 0, 2}, "Enemy");
    enemy->remains = remains;
    Transform* tr = enemy->transform();
    // Turn and scale differ from the defaults, so the checks below fail if the copy does not take
    // over the whole pose of the cut object.
    tr->SetRotation(Quat::Euler(0, 30, 0));
    tr->SetLocalScale({2, 2, 2});
    // Counted before the blade is made, hence the + 1 at the end. The other 3 are the template's
    // root and its two children. The cut enemy is switched off, not destroyed, so it still counts.
    size_t objectsBefore = world.objectCount();
    SliceBlade* blade = MakeBlade({3, 0, 2});
    ASSERT_TRUE(blade->Cut(*enemy));
    // Only the root of the copy is listed as a piece; the halves are reached as its children.
    ASSERT_EQ(enemy->pieces().size(), 1u);
    GameObject* copy = enemy->pieces()[0].get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "EnemyCut");
    EXPECT_EQ(copy->transform()->childCount(), 2);
    EXPECT_EQ(copy->transform()->position(), tr->position());
    EXPECT_NEAR(Angle(copy->transform()->rotation(), tr->rotation()), 0.0f, 1e-3f);
    EXPECT_EQ(copy->transform()->localScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(enemy->gameObject()->activeSelf());
    // No cut pieces besides the remains (and the blade).
    EXPECT_EQ(world.objectCount(), objectsBefore + 1 + 3);
}

// Adds a bomb maker to the slicing fixture. The radius of 5 and strength of 20 are set explicitly,
// so the distances in the tests do not depend on the component's defaults.
class BombTest : public SlicingTest {
protected:
    Bomb* MakeBomb(const Vec3& at) {
        GameObject* go = world.CreateObject("Bomb");
        go->transform()->SetPosition(at);
        auto* b = go->AddComponent<Bomb>();
        b->radius = 5.0f;
        b->strength = 20.0f;
        return b;
    }
};

TEST_F(BombTest, BreaksBreakablesInRangePushesBodiesAndSwitchesItselfOff) {
    // The cubes separate the reasons for breaking: one at distance 2 is in range, one at 20 is
    // beyond the radius of 5, and one at 2 is in range but opts out through explosionBreaks.
    Breakable* near = MakeCube({2, 0, 0}, "Near");
    near->fragments = 3;
    Breakable* far = MakeCube({20, 0, 0}, "Far");
    Breakable* sturdy = MakeCube({-2, 0, 0}, "Sturdy");
    sturdy->explosionBreaks = false;
    GameObject* ball = world.CreateObject("Ball");
    ball->transform()->SetPosition({0, 0, 3});
    ball->AddComponent<SphereCollider>();
    auto* ballBody = ball->AddComponent<Rigidbody>();
    ballBody->useGravity = false;

    Bomb* bomb = MakeBomb({0, 0, 0});
    bomb->Explode(0.1f);
    world.Step(kFrame);
    EXPECT_FALSE(near->isBroken());  // the delay has not passed yet
    EXPECT_TRUE(bomb->isArmed());
    // Makes seven frames in all, about 0.117 s, one more than the 0.1 s delay needs, so rounding
    // in the timer cannot decide the result.
    for (int i = 0; i < 6; ++i) world.Step(kFrame);

    EXPECT_TRUE(near->isBroken());
    EXPECT_EQ(near->pieces().size(), 3u);
    EXPECT_FALSE(far->isBroken());
    EXPECT_TRUE(far->gameObject()->activeSelf());
    EXPECT_FALSE(sturdy->isBroken());
    EXPECT_FALSE(bomb->gameObject()->activeSelf());
    EXPECT_FALSE(bomb->isArmed());
    EXPECT_GT(ballBody->velocity().z, 0.5f);
    // The fresh pieces are thrown away from the bomb too.
    for (auto& piece : near->pieces()) EXPECT_GT(piece->GetComponent<Rigidbody>()->velocity().x, 0.0f);

    // The pool re-activates and re-arms it: it explodes again.
    Breakable* next = MakeCube({0, 0, 2}, "Next");
    // The explosion switched the bomb's object off, so it has to be active again before it is
    // armed. The 0.01 s delay is shorter than one frame, so a single step sets it off.
    bomb->gameObject()->SetActive(true);
    bomb->Explode(0.01f);
    world.Step(kFrame);
    EXPECT_TRUE(next->isBroken());
    EXPECT_FALSE(far->isBroken());
}

TEST_F(BombTest, OnlyObjectsOnItsLayersArePushedOrBroken) {
    Breakable* kept = MakeCube({2, 0, 0}, "Kept");
    kept->gameObject()->SetLayer(7);
    Breakable* broken = MakeCube({-2, 0, 0}, "Broken");
    GameObject* runner = world.CreateObject("Runner");
    runner->SetLayer(6);
    runner->transform()->SetPosition({0, 0, 2});
    runner->AddComponent<SphereCollider>();
    auto* runnerBody = runner->AddComponent<Rigidbody>();
    runnerBody->useGravity = false;
    Bomb* bomb = MakeBomb({0, 0, 0});
    // Clears bits 6 and 7 and keeps all others, so the runner and the kept cube are excluded while
    // the cube left on its default layer still breaks.
    bomb->layerMask = ~((1 << 6) | (1 << 7));
    bomb->Explode(0.0f);
    world.Step(kFrame);
    EXPECT_FALSE(kept->isBroken());
    EXPECT_TRUE(broken->isBroken());
    // Gravity is off for the runner, so any speed here would come from the blast.
    EXPECT_LT(runnerBody->velocity().Length(), 1e-4f);
}

// Runs without the fixture, so it registers the types itself, and does so twice to show that a
// repeat does no harm. The lookups then go by name: types, their fields, and the enum that the
// actionType field refers to.
TEST(SlicingRegistryTest, TypesAndEnumAreRegistered) {
    RegisterSlicingTypes();
    RegisterSlicingTypes();
    const TypeInfo* blade = TypeRegistry::Get().Find("SliceBlade");
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(blade->FindField("actionType"), nullptr);
    EXPECT_EQ(blade->FindField("actionType")->detail, "BladeActionType");
    ASSERT_NE(TypeRegistry::Get().Find("Breakable"), nullptr);
    EXPECT_NE(TypeRegistry::Get().Find("Breakable")->FindField("innerMaterial"), nullptr);
    ASSERT_NE(TypeRegistry::Get().Find("Bomb"), nullptr);
    const EnumInfo* e = TypeRegistry::Get().FindEnum(typeid(BladeActionType));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ValueOf("Demolish"), 1);
}

}  // namespace
}  // namespace bz
