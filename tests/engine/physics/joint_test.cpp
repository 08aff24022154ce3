/*
 * Builds small jointed scenes, steps them in 0.02 s frames and compares positions to tell whether
 * joints hold, let go or limit motion. The ragdoll fixture links five kinematic bodies in a tree;
 * its tests clear isKinematic to release them, then watch how far they fall and how far apart
 * linked parts are. The other tests hang single bodies from the world or from a kinematic anchor,
 * move or destroy that anchor, and push a limb against its swing limits. A partner's Rigidbody
 * must exist before a joint is pointed at it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/joint.h"
#include "physics_fixture.h"

namespace bz::test {
namespace {

// A five-body ragdoll inside an animated root: pelvis, chest, head and two arms, each with
// a capsule or box, joined by character joints (and a fixed joint for the head).
class RagdollTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        root = Object("Enemy", {0.0f, 5.0f, 0.0f});
        pelvis = Part("Pelvis", {0.0f, 5.0f, 0.0f}, root);
        chest = Part("Chest", {0.0f, 5.8f, 0.0f}, pelvis);
        head = Part("Head", {0.0f, 6.5f, 0.0f}, chest);
        leftArm = Part("LeftArm", {-0.7f, 5.9f, 0.0f}, chest);
        rightArm = Part("RightArm", {0.7f, 5.9f, 0.0f}, chest);
        // Anchors are in the space of the body that holds the joint and sit midway to the partner:
        // 5.8 - 0.4 = 5.4, between pelvis at 5.0 and chest at 5.8. The arms do the same along x.
        Joint(chest, pelvis, {0.0f, -0.4f, 0.0f}, {0.0f, 1.0f, 0.0f});
        auto* neck = head->AddComponent<FixedJoint>();
        neck->connectedBody = chest->GetComponent<Rigidbody>();
        Joint(leftArm, chest, {0.35f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        Joint(rightArm, chest, {-0.35f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        parts = {pelvis, chest, head, leftArm, rightArm};
        // Each pair names the body that holds the joint, then the one it connects to.
        links = {{chest, pelvis}, {head, chest}, {leftArm, chest}, {rightArm, chest}};
    }
    GameObject* Part(const char* name, const Vec3& at, GameObject* parent) {
        GameObject* go = Object(name, at, parent->transform());
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->radius = 0.15f;
        capsule->height = 0.6f;
        Body(go, true);
        return go;
    }
    void Joint(GameObject* go, GameObject* to, const Vec3& anchor, const Vec3& axis) {
        auto* j = go->AddComponent<CharacterJoint>();
        j->connectedBody = to->GetComponent<Rigidbody>();
        j->anchor = anchor;
        j->axis = axis;
    }
    // Bending at a midway anchor shortens this as well: with 0.4 on each side, a right-angle bend
    // gives about 0.57 instead of 0.8.
    float LinkLength(GameObject* a, GameObject* b) {
        return Distance(a->transform()->position(), b->transform()->position());
    }

    GameObject *root, *pelvis, *chest, *head, *leftArm, *rightArm;
    std::vector<GameObject*> parts;
    std::vector<std::pair<GameObject*, GameObject*>> links;
};

TEST_F(RagdollTest, HangsStillWhileKinematicAndFallsWhenReleased) {
    std::vector<Vec3> rest;
    for (GameObject* p : parts) rest.push_back(p->transform()->position());
    std::vector<float> lengths;
    for (auto& [a, b] : links) lengths.push_back(LinkLength(a, b));

    Run(1.0f);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_LT(Distance(parts[i]->transform()->position(), rest[i]), 1e-5f) << parts[i]->name();

    // The animated root carries the kinematic ragdoll along.
    root->transform()->SetPosition({2.0f, 5.0f, 0.0f});
    Run(0.1f);
    EXPECT_NEAR(head->transform()->position().x, 2.0f, 1e-4f);

    // All five are released before the next step, since a part left kinematic would hold the
    // others up through its joints.
    for (GameObject* p : parts) p->GetComponent<Rigidbody>()->isKinematic = false;
    Run(1.0f);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_LT(parts[i]->transform()->position().y, rest[i].y - 3.0f) << parts[i]->name() << " falls";
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_NEAR(LinkLength(links[i].first, links[i].second), lengths[i], 0.05f)
            << links[i].first->name() << " stays joined";
    auto* system = world.FindSystem<PhysicsSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->jointCount(), 4);
}

// As an enemy hangs its ragdoll: colliders off while kinematic (the bodies then sleep in
// Bullet, their transforms not followed), carried and turned by the root, then released
// with colliders on. It falls from where it was carried to, joined as it was.
TEST_F(RagdollTest, ARagdollWithItsCollidersOffFallsFromWhereItWasCarried) {
    auto colliders = [&](bool on) {
        for (GameObject* p : parts) p->GetComponent<CapsuleCollider>()->SetEnabled(on);
    };
    colliders(false);
    std::vector<float> lengths;
    for (auto& [a, b] : links) lengths.push_back(LinkLength(a, b));
    Run(0.5f);
    root->transform()->SetPosition({2.0f, 5.0f, 0.0f});
    // The quarter turn moves the arms from the x axis to the z axis, so a body that kept its old
    // pose would be caught.
    root->transform()->SetRotation(Quat::Euler({0.0f, 90.0f, 0.0f}));
    Run(0.5f);
    std::vector<Vec3> carried;
    for (GameObject* p : parts) carried.push_back(p->transform()->position());
    colliders(true);
    for (GameObject* p : parts) p->GetComponent<Rigidbody>()->isKinematic = false;
    // Gravity moves a body about 9.81 * 0.02 * 0.02 = 0.004 units in this step, so the 0.02 limit
    // allows the fall but not a start from the old place.
    world.Step(0.02f);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_LT(Distance(parts[i]->transform()->position(), carried[i]), 0.02f) << parts[i]->name() << " starts there";
    Run(1.0f);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_LT(parts[i]->transform()->position().y, carried[i].y - 3.0f) << parts[i]->name() << " falls";
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_NEAR(LinkLength(links[i].first, links[i].second), lengths[i], 0.05f)
            << links[i].first->name() << " stays joined";
}

TEST_F(RagdollTest, FallsApartWhenAJointGoes) {
    for (GameObject* p : parts) p->GetComponent<Rigidbody>()->isKinematic = false;
    leftArm->GetComponent<CharacterJoint>()->SetEnabled(false);
    // VelocityChange ignores mass, so the arm leaves at 20 units/s, away from the chest. Half a
    // second takes it about 10 units, well past the 3.0 asked for.
    leftArm->GetComponent<Rigidbody>()->AddForce({-20.0f, 0.0f, 0.0f}, ForceMode::VelocityChange);
    Run(0.5f);
    EXPECT_GT(LinkLength(leftArm, chest), 3.0f);
    EXPECT_NEAR(LinkLength(rightArm, chest), 0.7f, 0.05f);
}

TEST_F(RagdollTest, DestroyedBodyTakesItsJointsAlong) {
    for (GameObject* p : parts) p->GetComponent<Rigidbody>()->isKinematic = false;
    Run(0.1f);
    world.Destroy(chest);  // with head and arms below it
    Run(0.5f);
    auto* system = world.FindSystem<PhysicsSystem>();
    ASSERT_NE(system, nullptr);
    // Only the pelvis is left. It holds no joint itself: all four sit on the chest, head and arms,
    // so they go with their objects.
    EXPECT_EQ(system->bodyCount(), 1);
    EXPECT_EQ(system->jointCount(), 0);
}

TEST_F(PhysicsTest, JointToNothingHoldsInPlaceAndADestroyedPartnerLetsGo) {
    GameObject* lamp = Object("Lamp", {0.0f, 5.0f, 0.0f});
    Box(lamp, {0.3f, 0.3f, 0.3f});
    Body(lamp);
    lamp->AddComponent<FixedJoint>();  // no connected body: pinned to the world
    GameObject* weight = Object("Weight", {3.0f, 5.0f, 0.0f});
    Box(weight, {0.3f, 0.3f, 0.3f});
    Body(weight);
    GameObject* anchor = Object("Anchor", {3.0f, 6.0f, 0.0f});
    Body(anchor, true);
    auto* rope = weight->AddComponent<CharacterJoint>();
    rope->connectedBody = anchor->GetComponent<Rigidbody>();
    // One unit above the weight's centre at y 5 is y 6, where the anchor body is, so the joint
    // starts unstretched.
    rope->anchor = {0.0f, 1.0f, 0.0f};
    Run(1.0f);
    EXPECT_NEAR(lamp->transform()->position().y, 5.0f, 0.01f);
    EXPECT_NEAR(weight->transform()->position().y, 5.0f, 0.05f);
    world.Destroy(anchor);
    Run(1.0f);
    EXPECT_LT(weight->transform()->position().y, 2.0f) << "falls instead of being pinned to the world";
    EXPECT_NEAR(lamp->transform()->position().y, 5.0f, 0.01f);
}

// A kinematic anchor without a collider, moved by code, with a weight hanging from it: the
// weight follows it (such an anchor is never left asleep), and a joint made to another bare
// anchor after it was moved holds the weight where it is.
TEST_F(PhysicsTest, ABareKinematicAnchorCarriesWhatHangsFromIt) {
    GameObject* anchor = Object("Anchor", {0.0f, 6.0f, 0.0f});
    Body(anchor, true);
    GameObject* weight = Object("Weight", {0.0f, 5.0f, 0.0f});
    Box(weight, {0.3f, 0.3f, 0.3f});
    Body(weight);
    auto* rope = weight->AddComponent<CharacterJoint>();
    rope->connectedBody = anchor->GetComponent<Rigidbody>();
    rope->anchor = {0.0f, 1.0f, 0.0f};
    // The anchor moves 0.04 units per step, or 2 units/s, and ends at x = 0.04 * 50 = 2.0. The
    // weight can swing on its joint, so the check allows 0.3 either way.
    for (int i = 1; i <= 50; ++i) {
        anchor->transform()->SetPosition({0.04f * i, 6.0f, 0.0f});
        world.Step(0.02f);
    }
    EXPECT_NEAR(weight->transform()->position().x, 2.0f, 0.3f) << "follows the anchor";

    GameObject* other = Object("Other", {0.0f, 6.0f, 0.0f});
    Body(other, true);
    Run(0.2f);
    // Moved while no joint uses it, so the joint made below has to take its present pose, not the
    // one at x = 0.
    other->transform()->SetPosition({5.0f, 6.0f, 0.0f});
    Run(0.2f);
    // Puts the weight one unit under the other anchor; clearing its velocities removes the swing
    // left from the first part.
    weight->transform()->SetPositionAndRotation({5.0f, 5.0f, 0.0f}, Quat::Identity());
    weight->GetComponent<Rigidbody>()->SetVelocity(Vec3::Zero());
    weight->GetComponent<Rigidbody>()->SetAngularVelocity(Vec3::Zero());
    rope->connectedBody = other->GetComponent<Rigidbody>();
    Run(1.0f);
    EXPECT_NEAR(weight->transform()->position().x, 5.0f, 0.05f);
    EXPECT_NEAR(weight->transform()->position().y, 5.0f, 0.05f) << "hangs from where the anchor is";
}

class SwingLimitTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(SwingLimitTest, ALimbSwingsNoFurtherThanItsCone) {
    float limit = GetParam();
    GameObject* shoulder = Object("Shoulder", {0.0f, 5.0f, 0.0f});
    Body(shoulder, true);
    GameObject* limb = Object("Limb", {0.0f, 4.5f, 0.0f});
    Box(limb, {0.2f, 1.0f, 0.2f});
    Body(limb);
    auto* j = limb->AddComponent<CharacterJoint>();
    j->connectedBody = shoulder->GetComponent<Rigidbody>();
    j->anchor = {0.0f, 0.5f, 0.0f};
    j->axis = {0.0f, 1.0f, 0.0f};
    j->swingAxis = {1.0f, 0.0f, 0.0f};
    j->swing1Limit = limit;
    j->swing2Limit = limit;
    world.Step(0.02f);
    // 3 units/s at half a unit from the shoulder: about 7 degrees per step at first.
    limb->GetComponent<Rigidbody>()->AddForce({3.0f, 0.0f, 0.0f}, ForceMode::VelocityChange);
    float widest = 0.0f;
    for (int i = 0; i < 50; ++i) {
        world.Step(0.02f);
        // Straight down gives -down.y = 1 and an angle of 0. Rounding can push the value just past
        // 1, where acos returns NaN, hence the clamp.
        Vec3 down = (limb->transform()->position() - Vec3{0.0f, 5.0f, 0.0f}).Normalized();
        widest = std::max(widest, std::acos(std::clamp(-down.y, -1.0f, 1.0f)) * 57.2958f);
    }
    // The 8 degrees leave room for about one step of overshoot.
    EXPECT_LT(widest, limit + 8.0f);
    // The lower bounds are 5, 15 and 22.5 degrees for the three limits; the cap at 45 spares the
    // push from having to fill half of the widest cone.
    EXPECT_GT(widest, std::min(limit, 45.0f) * 0.5f) << "it does swing";
}

INSTANTIATE_TEST_SUITE_P(Limits, SwingLimitTest, ::testing::Values(10.0f, 30.0f, 80.0f));

}  // namespace
}  // namespace bz::test
