/*
 * Checks which colliders the physics system pairs up as candidates for contact, and that pairs
 * which cannot interact are not even found. Boxes of different kinds and layers are placed close
 * together, the world is stepped, and the system's counters for held, refused and trigger pairs
 * are read. Changes to body mode, collider state, layers or the layer matrix are made between
 * steps and must show in the counts after the next one. Ray and sphere queries are tested apart
 * from this, since they have to find objects whether or not these are paired.
 */
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace bz::test {
namespace {

// Counts the trigger entries its object receives.
class EnterCounter final : public Component {
public:
    int enters = 0;

protected:
    void OnTriggerEnter(Collider&) override { ++enters; }
};

// Static kinds have no rigid body, kinematic ones have a body that follows its transform, and a
// dynamic body is moved by the simulation. Make turns a kind into components.
enum class Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic };

class BroadphaseTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        physics = &PhysicsSystem::Of(world);
    }
    // A 1 x 1 x 1 box of the kind at a place; a kinematic trigger is a trigger box on a
    // kinematic body.
    GameObject* Make(const std::string& name, Kind kind, const Vec3& at, int layer = 0) {
        GameObject* go = Object(name, at);
        go->SetLayer(layer);
        // Being a trigger is a property of the collider, while static, kinematic or dynamic
        // depends on the body, so the two are decided separately.
        Box(go, {1.0f, 1.0f, 1.0f}, kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger);
        // The static kinds match neither this line nor the next and so get no body.
        if (kind == Kind::Kinematic || kind == Kind::KinematicTrigger) Body(go, true);
        if (kind == Kind::Dynamic) Body(go, false);
        return go;
    }
    PhysicsSystem* physics = nullptr;
};

// Which kinds of objects are paired at all: the pairs that can never interact are neither
// in the pair cache nor found and refused on the way there.
struct PairCase {
    const char* name;
    Kind a, b;
    bool keptApart;  // the layer matrix keeps their layers apart
    // Expected count after the first step, 0 or 1, since the scene holds just two colliders.
    int pairs;
};

class PairKindsTest : public BroadphaseTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairKindsTest, OnlyPairsThatCanInteractAreEverFound) {
    const PairCase& c = GetParam();
    // Keeps a dynamic box from falling away from its partner during the steps.
    Physics::SetGravity({});
    const int layerA = 3;
    const int layerB = c.keptApart ? 4 : 3;
    if (c.keptApart) Physics::IgnoreLayerCollision(3, 4);
    GameObject* a = Make("A", c.a, {}, layerA);
    // Boxes 1 wide and 0.9 apart overlap by 0.1, so a missing pair was left out for its kind or
    // its layers and not for distance.
    GameObject* b = Make("B", c.b, {0.9f, 0.0f, 0.0f}, layerB);
    auto* counterA = a->AddComponent<EnterCounter>();
    auto* counterB = b->AddComponent<EnterCounter>();
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), c.pairs);
    const bool trigger = c.a == Kind::StaticTrigger || c.a == Kind::KinematicTrigger || c.b == Kind::StaticTrigger ||
                         c.b == Kind::KinematicTrigger;
    if (trigger) {
        // Both objects carry a counter and both are told of the entry, so one pair gives 2 and no
        // pair gives 0.
        EXPECT_EQ(counterA->enters + counterB->enters, 2 * c.pairs) << "a pair found is a pair that enters";
    }
    // Kinematic ones moved by code, out of their bounds and back, look for pairs again.
    for (int step = 0; step < 10; ++step) {
        // The kinematic boxes go to x = 0, at heights 0 and 0.6 by turns. Moved by 0.6, a box 1
        // high still overlaps a partner left in place, so a forbidden pair is within reach at each
        // new search and would show up as refused.
        for (GameObject* go : {a, b})
            if (go->GetComponent<Rigidbody>() && go->GetComponent<Rigidbody>()->isKinematic)
                go->transform()->SetPosition({0.0f, step % 2 ? 0.6f : 0.0f, 0.0f});
        world.Step(0.02f);
    }
    EXPECT_EQ(physics->refusedPairCount(), 0) << "no pair was found only to be thrown away";
}

// A pair is expected if the layers allow it and either one side is dynamic, or one side is a
// trigger and at least one side has a body. So a kinematic box pairs with a static trigger but not
// with a plain static box, and two static triggers do not pair, as neither has a body.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PairKindsTest,
    ::testing::Values(PairCase{"Statics", Kind::Static, Kind::Static, false, 0},
                      PairCase{"StaticTriggerAndStatic", Kind::StaticTrigger, Kind::Static, false, 0},
                      PairCase{"StaticTriggers", Kind::StaticTrigger, Kind::StaticTrigger, false, 0},
                      PairCase{"KinematicAndStatic", Kind::Kinematic, Kind::Static, false, 0},
                      PairCase{"Kinematics", Kind::Kinematic, Kind::Kinematic, false, 0},
                      PairCase{"KinematicAndStaticTrigger", Kind::Kinematic, Kind::StaticTrigger, false, 1},
                      PairCase{"KinematicTriggerAndStatic", Kind::KinematicTrigger, Kind::Static, false, 1},
                      PairCase{"KinematicTriggerAndKinematic", Kind::KinematicTrigger, Kind::Kinematic, false, 1},
                      PairCase{"KinematicTriggers", Kind::KinematicTrigger, Kind::KinematicTrigger, false, 1},
                      PairCase{"DynamicAndStatic", Kind::Dynamic, Kind::Static, false, 1},
                      PairCase{"DynamicAndKinematic", Kind::Dynamic, Kind::Kinematic, false, 1},
                      PairCase{"DynamicAndStaticTrigger", Kind::Dynamic, Kind::StaticTrigger, false, 1},
                      PairCase{"Dynamics", Kind::Dynamic, Kind::Dynamic, false, 1},
                      PairCase{"DynamicAndStaticKeptApart", Kind::Dynamic, Kind::Static, true, 0},
                      PairCase{"DynamicsKeptApart", Kind::Dynamic, Kind::Dynamic, true, 0},
                      PairCase{"KinematicAndStaticTriggerKeptApart", Kind::Kinematic, Kind::StaticTrigger, true, 0},
                      PairCase{"KinematicTriggerAndKinematicKeptApart", Kind::KinematicTrigger, Kind::Kinematic, true,
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BroadphaseTest, ABunchedCrowdMeetsOnlyTheTriggerItStandsIn) {
    const int kCrowd = 100;
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    // Reaches 15 to each side. The crowd's last row ends near z = 2.7 + 50 * 0.08 = 6.7, so no
    // chaser leaves the zone.
    GameObject* zone = StaticBox("Zone", {0.0f, 1.0f, 0.0f}, {30.0f, 1.0f, 30.0f}, true);
    zone->SetLayer(8);
    std::vector<Transform*> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        // A grid of 10 by 10 at a spacing of 0.3, with capsules 0.8 across, so neighbours overlap.
        // The centre at 0.9 is half the capsule's height, which puts its lower end on the ground.
        GameObject* go = Object("Chaser", {0.3f * (i % 10), 0.9f, 0.3f * (i / 10)});
        go->SetLayer(7);  // a layer that meets itself: kinematic bodies still never pair
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        Body(go, true);
        crowd.push_back(go->transform());
    }
    for (int step = 0; step < 50; ++step) {
        for (size_t i = 0; i < crowd.size(); ++i) {
            Vec3 p = crowd[i]->position();
            p.z += 0.08f;
            // Two steps one way and two back, with odd and even chasers moving against each other,
            // so neighbours keep shifting while nobody drifts off sideways.
            p.x += (i % 2 ? 0.05f : -0.05f) * (step % 4 < 2 ? 1.0f : -1.0f);
            crowd[i]->SetPosition(p);
        }
        world.Step(0.02f);
        // Checked at each step, because a surplus pair that lasted for one step would be gone by
        // the end.
        ASSERT_EQ(physics->broadphasePairCount(), kCrowd) << "one pair per chaser, with the zone, at step " << step;
    }
    EXPECT_EQ(physics->triggerPairCount(), kCrowd);
    EXPECT_EQ(physics->refusedPairCount(), 0);
}

// A held saw is kinematic; thrown, its body turns dynamic, falls and lands on the road.
TEST_F(BroadphaseTest, ABodyTurnedDynamicMeetsTheGroundFromTheNextStep) {
    StaticBox("Road", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    // Stands face to face with the saw below, 1 apart at a width of 1, and both have their
    // undersides on the road's top at 0.
    GameObject* held = Make("Other saw", Kind::Kinematic, {1.0f, 0.5f, 0.0f});
    GameObject* saw = Make("Saw", Kind::Kinematic, {0.0f, 0.5f, 0.0f});
    Rigidbody* rb = saw->GetComponent<Rigidbody>();
    rb->useGravity = true;
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0) << "held: touching the road and the other saw, paired with neither";

    rb->isKinematic = false;
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 2) << "thrown: the road and the held saw";
    Run(1.0f);
    EXPECT_NEAR(saw->transform()->position().y, 0.5f, 0.05f) << "rests on the road";

    // The roles swap between two steps. The pair of saws stays valid, while the road has to lose
    // one partner and gain the other, so the total is 2 again.
    rb->isKinematic = true;
    held->GetComponent<Rigidbody>()->isKinematic = false;
    held->GetComponent<Rigidbody>()->useGravity = false;
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 2) << "the other saw now meets the road and the held one";
    // With both kinematic the pairs have to go, although the boxes have not moved apart.
    held->GetComponent<Rigidbody>()->isKinematic = true;
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0) << "both held again";
    EXPECT_EQ(physics->refusedPairCount(), 0);
}

// An enemy's ragdoll hangs kinematic with its shapes switched off inside the living body;
// when the enemy falls, the parts turn dynamic, their shapes switch on and they land.
TEST_F(BroadphaseTest, RagdollPartsSwitchedOnMeetTheGroundFromTheNextStep) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* enemy = Object("Enemy", {0.0f, 1.0f, 0.0f});
    enemy->SetLayer(7);
    Body(enemy, true);
    std::vector<GameObject*> parts;
    for (float x : {-0.6f, 0.6f}) {
        // The limbs are 1.2 apart and 0.5 wide, so they do not meet each other, and their
        // undersides hang 0.05 above the ground.
        GameObject* part = Object("Limb", {x, 0.3f, 0.0f}, enemy->transform());
        part->SetLayer(7);
        Box(part, {0.5f, 0.5f, 0.5f})->SetEnabled(false);
        // With a body of its own, the limb's collider belongs to that body and not to the enemy's
        // further up.
        Body(part, true);
        parts.push_back(part);
    }
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0);

    for (GameObject* part : parts) {
        part->GetComponent<Rigidbody>()->isKinematic = false;
        part->GetComponent<Collider>()->SetEnabled(true);
    }
    world.Step(0.02f);
    // One step of falling covers about 0.004 of the gap of 0.05, so the pairs are expected before
    // the shapes touch.
    EXPECT_EQ(physics->broadphasePairCount(), 2) << "each limb with the ground";
    Run(1.0f);
    for (GameObject* part : parts) EXPECT_NEAR(part->transform()->position().y, 0.25f, 0.05f) << "lies on the ground";
    EXPECT_EQ(physics->refusedPairCount(), 0);
}

TEST_F(BroadphaseTest, ALayerChangeAppliesAtTheNextStep) {
    Physics::IgnoreLayerCollision(4, 0);
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* box = Make("Box", Kind::Dynamic, {0.0f, 0.5f, 0.0f}, 4);
    // Holds the box at 0.5 during the step in which the ground does not meet it; with gravity on
    // it would begin to sink in.
    Physics::SetGravity({});
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0) << "its layer ignores the ground's";

    box->SetLayer(3);
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 1);
    Physics::SetGravity({0.0f, -9.81f, 0.0f});
    Run(0.5f);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.05f) << "held up by the ground";

    box->SetLayer(4);
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0);
    Run(0.5f);
    // Half a second of falling takes about 1.23 off the height of 0.5, which gives roughly -0.7.
    EXPECT_LT(box->transform()->position().y, -0.5f) << "falls through the ground it no longer meets";
    EXPECT_EQ(physics->refusedPairCount(), 0);
}

TEST_F(BroadphaseTest, AMatrixChangeAppliesAtTheNextStep) {
    Physics::SetGravity({});
    GameObject* ground = StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    ground->SetLayer(5);
    Make("Box", Kind::Dynamic, {0.0f, 0.5f, 0.0f}, 6);
    GameObject* chaser = Make("Chaser", Kind::Kinematic, {3.0f, 0.5f, 0.0f}, 6);
    GameObject* gate = StaticBox("Gate", {3.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, true);
    gate->SetLayer(5);
    auto* counter = gate->AddComponent<EnterCounter>();
    world.Step(0.02f);
    // The chaser and the gate also stand on the ground but make no pair with it: neither is
    // dynamic, the gate has no body and the ground is no trigger.
    EXPECT_EQ(physics->broadphasePairCount(), 2) << "box and ground, chaser and gate";
    EXPECT_EQ(counter->enters, 1);

    Physics::IgnoreLayerCollision(5, 6);
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 0);
    // Lifts the chaser clear of the gate, whose top is at 1. The step before the way back is
    // needed, or the system would see no change of place.
    chaser->transform()->SetPosition({3.0f, 5.0f, 0.0f});
    world.Step(0.02f);
    chaser->transform()->SetPosition({3.0f, 0.5f, 0.0f});
    world.Step(0.02f);
    EXPECT_EQ(counter->enters, 1) << "the chaser went in again and was not seen";

    // The layers are named in the opposite order to the call above, so the setting has to count
    // for both orders.
    Physics::SetLayerCollision(6, 5, true);
    world.Step(0.02f);
    EXPECT_EQ(physics->broadphasePairCount(), 2);
    // The chaser has not moved since the last step; being paired anew counts as a fresh entry.
    EXPECT_EQ(counter->enters, 2);
    EXPECT_EQ(physics->refusedPairCount(), 0);
}

TEST_F(BroadphaseTest, QueriesSeeEveryKindOfObject) {
    Physics::SetGravity({});
    const Kind kinds[] = {Kind::Static, Kind::StaticTrigger, Kind::Kinematic, Kind::KinematicTrigger, Kind::Dynamic};
    std::vector<GameObject*> row;
    // Each kind gets a layer of its own, 1 to 5, with the centres at z = 2, 4, 6, 8 and 10.
    for (int i = 0; i < 5; ++i)
        row.push_back(Make("Row" + std::to_string(i), kinds[i], {0.0f, 0.0f, 2.0f + 2.0f * i}, i + 1));
    world.Step(0.02f);
    for (int i = 0; i < 5; ++i) {
        RaycastHit hit;
        // The mask lets a single layer through, so the ray has to pass the nearer boxes and hit
        // the one asked for.
        ASSERT_TRUE(Physics::Raycast({}, {0.0f, 0.0f, 1.0f}, 100.0f, hit, 1 << (i + 1))) << i;
        EXPECT_EQ(hit.collider->gameObject(), row[static_cast<size_t>(i)]);
        // The front face lies 0.5 before the centre: for i = 3 that is 8 - 0.5 = 7.5.
        EXPECT_NEAR(hit.distance, 1.5f + 2.0f * i, 1e-3f);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject(), row[4]) << "the closest from the other end";
    std::vector<Collider*> found;
    // The sphere spans z = 1 to 11 and so takes in the whole row, triggers included.
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 6.0f}, 5.0f, Physics::kAllLayers, found), 5);
}

}  // namespace
}  // namespace bz::test
