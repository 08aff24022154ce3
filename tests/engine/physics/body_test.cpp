/*
 * Checks how dynamic, kinematic and static objects move, rest, push and change role while the
 * physics world is stepped. A test builds a small scene with the fixture's helpers, steps the
 * world by 0.02 s or runs it for a given time, and compares transforms, velocities and counts with
 * values worked out by hand. Forces go in through the rigid body and results are mostly read from
 * the object's transform, so the hand-over between the two is tested along the way. Changes made
 * at run time come between steps, and the checks show whether they count at once or after the next
 * step.
 */
#include <cmath>

#include "physics_fixture.h"

namespace bz::test {
namespace {

// Moves its object along +z by its transform every frame, as the game's runner does.
class Mover final : public Component {
public:
    // Units per second: at 8, a step of 0.02 s moves the object by 0.16. It can be overwritten
    // after AddComponent, as the pusher test does with 4.
    Vec3 speed{0.0f, 0.0f, 8.0f};

protected:
    // Writes the position outright and touches no velocity, so a body on the same object has to
    // take the move over from the transform.
    void Update() override { transform()->SetPosition(transform()->position() + speed * Time::deltaTime); }
};

using BodyTest = PhysicsTest;

TEST_F(BodyTest, BoxFallsOntoPlaneAndRests) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* box = Object("Box", {0.0f, 5.0f, 0.0f});
    Box(box, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(box);

    Run(0.5f);
    // Half a second of free fall covers 0.5 * 9.81 * 0.25 = 1.23, which puts the box near 3.77.
    // The bound uses 0.2 in place of 0.25 and so sits at 4.02, which leaves room for the error of
    // stepwise integration.
    EXPECT_LT(box->transform()->position().y, 5.0f - 0.5f * 9.81f * 0.2f) << "falls under gravity";
    Run(3.0f);
    // The ground's top is at -0.5 + 0.5 = 0, and the box's half height of 0.5 puts its resting
    // centre at 0.5.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 0.01f);
    EXPECT_LT(rb->velocity().Length(), 0.05f);
    EXPECT_NEAR(rb->position().y, box->transform()->position().y, 1e-5f) << "pose written back to the transform";
}

TEST_F(BodyTest, ScaledColliderRestsOnItsScaledSize) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* box = Object("Big", {0.0f, 3.0f, 0.0f});
    box->transform()->SetLocalScale({2.0f, 2.0f, 2.0f});
    Box(box, {1.0f, 1.0f, 1.0f});
    Body(box);
    Run(3.0f);
    // The collider's size stays 1 but the scale doubles it, so the centre rests at 1. With the
    // scale ignored it would come to rest at 0.5.
    EXPECT_NEAR(box->transform()->position().y, 1.0f, 0.03f);
}

// A runner with a dynamic body and frozen rotation, moved along z by its transform.
class RunnerTest : public PhysicsTest {
protected:
    // The base SetUp runs first because the helpers used here belong to that fixture. The box is
    // 1.8 high, so on a surface at 0 its centre stands at 0.9; starting at 1 it drops 0.1 before
    // it lands.
    void SetUp() override {
        PhysicsTest::SetUp();
        runner = Object("Runner", {0.0f, 1.0f, 0.0f});
        Box(runner, {0.8f, 1.8f, 0.8f});
        body = Body(runner);
        // The height checks around 0.9 hold only for an upright box, which could otherwise tip at
        // a wall or an edge.
        body->constraints = RigidbodyConstraints::FreezeRotation;
        runner->AddComponent<Mover>();
    }
    GameObject* runner = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(RunnerTest, StaysOnARunOfPlanesAndFallsAtTheGap) {
    // Four planes of 10 along z touching end to end (-5 .. 35), then a gap.
    for (int i = 0; i < 4; ++i) StaticBox("Plane", {0.0f, -0.1f, 10.0f * i}, {6.0f, 0.2f, 10.0f});
    float lowestOnPlanes = 10.0f;
    // Stops 1 short of the last edge at z = 35. At 0.16 a step this takes a little over 210 steps.
    while (runner->transform()->position().z < 34.0f) {
        world.Step(0.02f);
        // The minimum catches even a single dip at a join, which a look at the final height would
        // miss. The first 25 frames are left out so that the landing does not count.
        if (world.frame() > 25) lowestOnPlanes = std::min(lowestOnPlanes, runner->transform()->position().y);
        // Ends the test if the runner gets stuck on a join, where the loop would otherwise never
        // finish.
        ASSERT_LT(world.frame(), 1000);
    }
    EXPECT_NEAR(lowestOnPlanes, 0.9f, 0.05f) << "stands on the planes across their joins";
    Vec3 e = runner->transform()->eulerAngles();
    // A tiny negative tilt may be reported just below 360. Adding 180, wrapping and taking 180 off
    // maps 359.99 to -0.01, so a small tilt either way reads as near zero.
    EXPECT_NEAR(std::fmod(e.x + 180.0f, 360.0f) - 180.0f, 0.0f, 0.01f);
    EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 0.01f);
    Run(1.0f);
    // One more second adds 8 to about 34. The box clears the edge once its centre passes 35.4,
    // which leaves roughly 0.8 s of falling, or about 3 units down from 0.9.
    EXPECT_GT(runner->transform()->position().z, 40.0f);
    EXPECT_LT(runner->transform()->position().y, -2.0f) << "falls once past the last plane";
}

TEST_F(RunnerTest, IsStoppedByAWall) {
    StaticBox("Ground", {0.0f, -0.1f, 20.0f}, {6.0f, 0.2f, 60.0f});
    StaticBox("Wall", {0.0f, 1.0f, 10.0f}, {6.0f, 2.0f, 1.0f});  // front face at z = 9.5
    // With nothing in the way, three seconds at 8 would carry the runner to z = 24, far behind the
    // wall.
    Run(3.0f);
    Vec3 p = runner->transform()->position();
    // The box is 0.8 deep, so it touches the wall with its centre at 9.1. The mover goes on
    // shifting it by 0.16 a step, so some overlap has to be allowed.
    EXPECT_LT(p.z, 9.5f - 0.4f + 0.25f) << "pressed against the wall, not through it";
    EXPECT_GT(p.z, 8.0f);
    EXPECT_NEAR(p.y, 0.9f, 0.1f);
}

TEST_F(BodyTest, TeleportKeepsVelocity) {
    GameObject* go = Object("Ball", {0.0f, 0.0f, 0.0f});
    Rigidbody* rb = Body(go);
    rb->useGravity = false;
    rb->SetVelocity({0.0f, 0.0f, 5.0f});
    world.Step(0.02f);
    EXPECT_NEAR(go->transform()->position().z, 0.1f, 1e-4f);
    // Sets all three coordinates, so the 0.1 already travelled along z is wiped and the next step
    // starts from z = 0 again.
    go->transform()->SetPosition({3.0f, 0.0f, 0.0f});
    world.Step(0.02f);
    EXPECT_NEAR(go->transform()->position().x, 3.0f, 1e-4f);
    // Again 5 * 0.02 = 0.1: the jump of 3 along x must neither stop the body nor be turned into a
    // speed.
    EXPECT_NEAR(go->transform()->position().z, 0.1f, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 5.0f, 1e-4f);
}

// One force on a resting body, with the velocity expected at two moments. The two together tell
// the modes that act at once from those that act over the next step. An empty vector means zero.
struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    Vec3 force;
    Vec3 velocityAtOnce;     // right after the call
    Vec3 velocityAfterStep;  // after one step of 0.02 s
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityAsComputedByHand) {
    const ForceCase& c = GetParam();
    GameObject* go = Object("Body", {});
    // The second argument makes a body kinematic, and such a body ignores forces, so it has to be
    // false here.
    Rigidbody* rb = Body(go, false, c.mass);
    // Gravity would add about -0.196 to y in the one step and spoil the comparison.
    rb->useGravity = false;
    rb->AddForce(c.force, c.mode);
    // Read before the step, because a continuous force shows in the velocity only after it.
    Vec3 now = rb->velocity();
    world.Step(0.02f);
    Vec3 after = rb->velocity();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(now[i], c.velocityAtOnce[i], 1e-4f) << c.name << " axis " << i;
        EXPECT_NEAR(after[i], c.velocityAfterStep[i], 1e-4f) << c.name << " axis " << i;
    }
}

// An impulse is divided by the mass, so 4 on 2 kg gives 2, while a velocity change ignores the
// mass and gives 4. An acceleration ignores it too: 100 * 0.02 = 2, twice what the same number
// gives as a force. The two instant modes expect the same velocity after the step, so nothing may
// be applied twice.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(
        ForceCase{"impulse", ForceMode::Impulse, 2.0f, {4.0f, 0.0f, -2.0f}, {2.0f, 0.0f, -1.0f}, {2.0f, 0.0f, -1.0f}},
        ForceCase{"velocity change",
                  ForceMode::VelocityChange,
                  2.0f,
                  {4.0f, 0.0f, 0.0f},
                  {4.0f, 0.0f, 0.0f},
                  {4.0f, 0.0f, 0.0f}},
        // Continuous: 100 N on 2 kg for 0.02 s gives 1 unit/s.
        ForceCase{"force", ForceMode::Force, 2.0f, {100.0f, 0.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f}},
        ForceCase{"acceleration", ForceMode::Acceleration, 2.0f, {0.0f, 100.0f, 0.0f}, {}, {0.0f, 2.0f, 0.0f}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows only letters, digits and underscores in these names, so "velocity
        // change" has to become "velocity_change".
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The explosion sits at the origin, so the body's position is also the offset that sets the
// distance and the direction of the push.
struct ExplosionCase {
    const char* name;
    Vec3 body;
    float force, radius, upwards;
    Vec3 expected;  // velocity of a 1 kg body after an impulse-mode explosion at the origin
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushMatchesHandComputedValue) {
    const ExplosionCase& c = GetParam();
    GameObject* go = Object("Body", c.body);
    Rigidbody* rb = Body(go);
    rb->useGravity = false;
    rb->AddExplosionForce(c.force, Vec3{}, c.radius, c.upwards, ForceMode::Impulse);
    // No step is needed, as an impulse changes the velocity as soon as it is added.
    Vec3 v = rb->velocity();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-4f) << c.name << " axis " << i;
}

// The strength falls off as 1 - distance / radius, so a body at the radius or beyond gets nothing,
// and a radius of 0 switches the falloff off. In the diagonal case the distance is 5 of 20, which
// leaves 0.75 * 8 = 6, split by (0.6, 0.8) into 3.6 and 4.8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplosionTest,
    ::testing::Values(
        // Halfway to the radius: half the force, straight away from the centre.
        ExplosionCase{"halfway", {3.0f, 0.0f, 0.0f}, 10.0f, 6.0f, 0.0f, {5.0f, 0.0f, 0.0f}},
        // Centre moved down by 4: direction (3, 4, 0) / 5; the distance still counts from the true centre.
        ExplosionCase{"upwards", {3.0f, 0.0f, 0.0f}, 10.0f, 6.0f, 4.0f, {3.0f, 4.0f, 0.0f}},
        ExplosionCase{
            "radius_zero_full_strength_far_away", {0.0f, 0.0f, -100.0f}, 10.0f, 0.0f, 0.0f, {0.0f, 0.0f, -10.0f}},
        ExplosionCase{"beyond_radius", {3.0f, 0.0f, 0.0f}, 10.0f, 2.0f, 0.0f, {}},
        ExplosionCase{"at_radius", {0.0f, 4.0f, 0.0f}, 10.0f, 4.0f, 0.0f, {}},
        ExplosionCase{"diagonal_quarter",
                      {0.0f, 3.0f, 4.0f},
                      8.0f,
                      20.0f,
                      0.0f,
                      {0.0f, 8.0f * 0.75f * 0.6f, 8.0f * 0.75f * 0.8f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, KinematicSwitchesAtAnyTime) {
    GameObject* go = Object("Body", {0.0f, 10.0f, 0.0f});
    Box(go, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(go, true);
    Run(0.5f);
    EXPECT_FLOAT_EQ(go->transform()->position().y, 10.0f) << "kinematic bodies ignore gravity";
    rb->AddForce({0.0f, 100.0f, 0.0f}, ForceMode::Impulse);
    EXPECT_EQ(rb->velocity().Length(), 0.0f) << "forces do nothing to a kinematic body";

    // The fall has to start from rest. If the impulse had been stored while the body was
    // kinematic, it would now climb instead of dropping by about 1.23.
    rb->isKinematic = false;
    Run(0.5f);
    float fell = 10.0f - go->transform()->position().y;
    EXPECT_NEAR(fell, 0.5f * 9.81f * 0.25f, 0.1f);

    // The body is falling at nearly 5 units/s here. Neither that speed nor gravity may act on it
    // from now on, so the position set next has to hold exactly.
    rb->isKinematic = true;
    go->transform()->SetPosition({2.0f, 3.0f, 0.0f});
    Run(0.2f);
    EXPECT_FLOAT_EQ(go->transform()->position().y, 3.0f) << "follows its transform again";
    EXPECT_FLOAT_EQ(go->transform()->position().x, 2.0f);
}

TEST_F(BodyTest, KinematicBodyMovedByItsTransformPushesDynamicOnes) {
    StaticBox("Ground", {0.0f, -0.5f, 10.0f}, {10.0f, 1.0f, 40.0f});
    GameObject* crate = Object("Crate", {0.0f, 0.5f, 3.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Body(crate);
    GameObject* pusher = Object("Pusher", {0.0f, 0.5f, 0.0f});
    Box(pusher, {3.0f, 1.0f, 1.0f});
    Body(pusher, true);
    pusher->AddComponent<Mover>()->speed = {0.0f, 0.0f, 4.0f};
    Run(2.0f);
    // The centres are 1 apart when the boxes touch. The pusher needs 0.5 s to close the distance
    // from 3 to 1 and then pushes for 1.5 s. The bounds allow a slight overlap and a crate that
    // slides a little ahead.
    float gap = crate->transform()->position().z - pusher->transform()->position().z;
    EXPECT_NEAR(pusher->transform()->position().z, 8.0f, 0.1f) << "nothing stops a kinematic body";
    EXPECT_GT(gap, 0.9f) << "the crate stays in front";
    EXPECT_LT(gap, 1.6f) << "and is pushed along";
}

TEST_F(BodyTest, FrozenAxesIgnorePushes) {
    GameObject* go = Object("Body", {});
    Rigidbody* rb = Body(go);
    rb->useGravity = false;
    rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    rb->AddForce({5.0f, 0.0f, 3.0f}, ForceMode::VelocityChange);
    rb->AddTorque({1.0f, 1.0f, 1.0f}, ForceMode::VelocityChange);
    Run(0.2f);
    EXPECT_NEAR(go->transform()->position().x, 0.0f, 1e-5f);
    // The z part of the push is untouched by the frozen x: 3 * 0.2 s = 0.6.
    EXPECT_NEAR(go->transform()->position().z, 0.6f, 1e-3f);
    EXPECT_LT(Angle(go->transform()->rotation(), Quat::Identity()), 1e-3f);
}

TEST_F(BodyTest, BodyAddedAtRunTimeTakesTheObjectsColliders) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
    GameObject* saw = Object("Saw", {0.0f, 4.0f, 0.0f});
    BoxCollider* base = Box(saw, {2.0f, 0.2f, 0.2f});
    // The position is in world space, level with the parent at y = 4, which gives the offset of
    // 1.5 checked further down.
    GameObject* tip = Object("Tip", {1.5f, 4.0f, 0.0f}, saw->transform());
    BoxCollider* tipBox = Box(tip, {0.4f, 0.4f, 0.4f});
    Run(0.2f);
    EXPECT_EQ(base->attachedRigidbody(), nullptr);
    EXPECT_FLOAT_EQ(saw->transform()->position().y, 4.0f) << "static while it has no body";

    Rigidbody* rb = Body(saw);
    // Checked before any step: a collider's owner changes as soon as the body is added.
    EXPECT_EQ(base->attachedRigidbody(), rb);
    EXPECT_EQ(tipBox->attachedRigidbody(), rb) << "a descendant's collider belongs to the body";
    rb->AddForce({0.0f, 0.0f, 2.0f}, ForceMode::VelocityChange);
    Run(3.0f);
    EXPECT_LT(saw->transform()->position().y, 0.5f);
    EXPECT_GT(saw->transform()->position().z, 0.5f);
    // The rotation is free, so the saw may tilt as it lands. The length of the offset survives
    // that, its components do not.
    Vec3 offset = tip->transform()->position() - saw->transform()->position();
    EXPECT_NEAR(offset.Length(), 1.5f, 1e-3f) << "the tip moves with its body";

    Rigidbody* tipBody = Body(tip);
    EXPECT_EQ(tipBox->attachedRigidbody(), tipBody) << "the nearest body wins";
    EXPECT_EQ(base->attachedRigidbody(), rb);
    world.Destroy(tipBody);
    EXPECT_EQ(tipBox->attachedRigidbody(), rb) << "back to the ancestor's body";
}

TEST_F(BodyTest, ChildColliderHoldsTheBodyUp) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* root = Object("Root", {0.0f, 3.0f, 0.0f});
    Rigidbody* rb = Body(root);
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    // The root has no collider, so this box, 1 below it, is what meets the ground. It rests at 0.5
    // and holds the root at 1.5.
    GameObject* foot = Object("Foot", {0.0f, 2.0f, 0.0f}, root->transform());
    Box(foot, {1.0f, 1.0f, 1.0f});
    Run(3.0f);
    EXPECT_NEAR(foot->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root->transform()->position().y, 1.5f, 0.03f);
}

// A kinematic body whose only collider is off is moved about, then the collider comes on:
// rays and triggers meet it where the body is now.
TEST_F(BodyTest, AColliderSwitchedOnMeetsThingsWhereItsBodyIsNow) {
    GameObject* go = Object("Mover", {0.0f, 0.0f, 0.0f});
    BoxCollider* box = Box(go, {1.0f, 1.0f, 1.0f});
    Body(go, true);
    box->SetEnabled(false);
    Run(0.2f);
    // Carries the body from x = 0 to x = 10 while the collider is off. A shape that did not follow
    // would still be at 0 when it is switched on.
    for (int i = 1; i <= 10; ++i) {
        go->transform()->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        world.Step(0.02f);
    }
    // Lies wholly inside the box at x = 10, so the two overlap once the collider is on.
    StaticBox("Volume", {10.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, true);
    world.Step(0.02f);
    ASSERT_EQ(PhysicsSystem::Of(world).triggerPairCount(), 0);
    box->SetEnabled(true);
    world.Step(0.02f);
    EXPECT_EQ(PhysicsSystem::Of(world).triggerPairCount(), 1)  << "in the volume where it is";
    RaycastHit hit;
    // The volume is in the path of the ray too. With triggers left out, the hit has to be the box,
    // whose top is at 0.5.
    Physics::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast({10.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit)) << "nothing left behind";
}

TEST_F(BodyTest, DisablingABodyMakesItsCollidersStatic) {
    GameObject* go = Object("Body", {0.0f, 5.0f, 0.0f});
    BoxCollider* box = Box(go, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(go);
    Run(0.1f);
    rb->SetEnabled(false);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // Read after 0.1 s of falling, so the comparison below shows that the object stays where it
    // was switched off.
    float y = go->transform()->position().y;
    Run(0.2f);
    EXPECT_FLOAT_EQ(go->transform()->position().y, y);
    auto* system = world.FindSystem<PhysicsSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->bodyCount(), 0);
    EXPECT_EQ(system->colliderCount(), 1);
}

TEST_F(BodyTest, TemplateCopiesAreIndependentBodies) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
    Template crate;
    GameObject* root = crate.root();
    auto* rb = root->AddComponent<Rigidbody>();
    rb->mass = 3.0f;
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    GameObject* lid = crate.CreateObject("Lid", root->transform());
    lid->transform()->SetLocalPosition({0.0f, 0.5f, 0.0f});
    auto* box = lid->AddComponent<BoxCollider>();
    box->size = {1.0f, 0.2f, 1.0f};
    box->center = {0.0f, 0.1f, 0.0f};

    GameObject* a = world.Instantiate(crate, {-3.0f, 2.0f, 0.0f}, Quat::Identity());
    GameObject* b = world.Instantiate(crate, {3.0f, 4.0f, 0.0f}, Quat::Identity());
    Rigidbody* rbA = a->GetComponent<Rigidbody>();
    ASSERT_NE(rbA, nullptr);
    EXPECT_EQ(rbA->mass, 3.0f);
    EXPECT_EQ(a->transform()->GetChild(0)->GetComponent<BoxCollider>()->attachedRigidbody(), rbA);
    // An impulse of 6 on the copied mass of 3 gives 2 units/s to b alone. If the copies shared a
    // body, a would drift along z as well.
    b->GetComponent<Rigidbody>()->AddForce({0.0f, 0.0f, 6.0f}, ForceMode::Impulse);
    Run(3.0f);
    // The lid's box (centre 0.6 above the root, 0.2 thick) rests on the ground.
    EXPECT_NEAR(a->transform()->position().y, -0.5f, 0.03f);
    EXPECT_NEAR(b->transform()->position().y, -0.5f, 0.03f);
    EXPECT_NEAR(a->transform()->position().z, 0.0f, 1e-3f);
    EXPECT_GT(b->transform()->position().z, 1.0f);
}

TEST_F(BodyTest, SceneClearLeavesThePhysicsWorldEmpty) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* go = Object("Body", {0.0f, 5.0f, 0.0f});
    Box(go, {1.0f, 1.0f, 1.0f}, true);
    Body(go);
    Run(0.1f);
    world.ClearScene();
    auto* system = world.FindSystem<PhysicsSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->bodyCount(), 0);
    EXPECT_EQ(system->colliderCount(), 0);
    // Nothing is compared after this run: it only has to get through stepping an emptied world.
    Run(0.1f);
}

// A box dropped onto a box resting on the ground, with the two bodies' collision groups:
// a shared group other than 0 lets it fall through to the ground, any other pair stacks.
TEST_F(BodyTest, BodiesOfOneCollisionGroupPassThroughEachOther) {
    struct Case {
        uint32_t lower, upper;
        bool stacks;
    };
    // Two zeros still collide, because 0 means no group and not a shared one. The pair of 3 and 0
    // is listed in both orders, so the rule may not depend on which body comes first.
    const Case cases[] = {{0, 0, true}, {3, 4, true}, {3, 0, true}, {0, 3, true}, {3, 3, false}};
    for (const Case& c : cases) {
        // A fresh world for each case keeps its boxes from meeting those of the case before.
        World w;
        GameObject* ground = w.CreateObject("Ground");
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<BoxCollider>()->size = {10.0f, 1.0f, 10.0f};
        auto drop = [&](const char* name, float y, uint32_t group) {
            GameObject* go = w.CreateObject(name);
            go->transform()->SetPosition({0.0f, y, 0.0f});
            go->AddComponent<BoxCollider>()->size = {1.0f, 1.0f, 1.0f};
            go->AddComponent<Rigidbody>()->collisionGroup = group;
            return go;
        };
        drop("Lower", 0.5f, c.lower);
        GameObject* upper = drop("Upper", 2.0f, c.upper);
        for (int i = 0; i < 150; ++i) w.Step(0.02f);
        // On top of the lower box the centre is at 0.5 + 1 = 1.5. Passing through, the upper box
        // ends on the ground at 0.5, in the same place as the lower one.
        EXPECT_NEAR(upper->transform()->position().y, c.stacks ? 1.5f : 0.5f, 0.05f)
            << "groups " << c.lower << " and " << c.upper;
    }
}

TEST_F(BodyTest, ACollisionGroupSetOnRestingBodiesTakesEffectAtTheNextStep) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* lower = Object("Lower", {0.0f, 0.5f, 0.0f});
    Box(lower, {1.0f, 1.0f, 1.0f});
    Rigidbody* a = Body(lower);
    GameObject* upper = Object("Upper", {0.0f, 1.5f, 0.0f});
    Box(upper, {1.0f, 1.0f, 1.0f});
    Rigidbody* b = Body(upper);
    Run(3.0f);
    ASSERT_NEAR(upper->transform()->position().y, 1.5f, 0.05f);
    // Both at rest (maybe asleep): the new group still lets the upper one through.
    a->collisionGroup = b->collisionGroup = 7;
    // The contact that carried the upper box has to go although neither box was moved. The ground
    // is in no group, so it still holds both.
    Run(3.0f);
    EXPECT_NEAR(upper->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(lower->transform()->position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace bz::test
