#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace bz::test {
namespace {

// Records every trigger callback its object receives, as "enter:Other" / "exit:Other".
class Spy final : public Component {
public:
    std::vector<std::string> log;
    int enters = 0;
    // Optional reaction, to test callbacks that change the scene.
    std::function<void(Collider&)> onEnter;

protected:
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        log.push_back("enter:" + other.gameObject()->name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { log.push_back("exit:" + other.gameObject()->name()); }
};

using Log = std::vector<std::string>;

class TriggerTest : public PhysicsTest {
protected:
    // A kinematic 1 x 1 x 1 box at x = -5, and a static trigger volume 2 x 2 x 2 at the origin.
    void SetUp() override {
        PhysicsTest::SetUp();
        mover = Object("Mover", {-5.0f, 0.0f, 0.0f});
        moverBox = Box(mover, {1.0f, 1.0f, 1.0f});
        Body(mover, true);
        moverSpy = mover->AddComponent<Spy>();
        volume = StaticBox("Volume", {}, {2.0f, 2.0f, 2.0f}, true);
        volumeSpy = volume->AddComponent<Spy>();
    }
    void MoveTo(float x) {
        mover->transform()->SetPosition({x, 0.0f, 0.0f});
        world.Step(0.02f);
    }
    GameObject* mover = nullptr;
    BoxCollider* moverBox = nullptr;
    Spy* moverSpy = nullptr;
    GameObject* volume = nullptr;
    Spy* volumeSpy = nullptr;
};

TEST_F(TriggerTest, EnterOncePerEntryOnBothSides) {
    MoveTo(-3.0f);
    EXPECT_EQ(moverSpy->log, Log{});
    MoveTo(0.0f);
    MoveTo(0.2f);
    MoveTo(0.4f);
    EXPECT_EQ(moverSpy->log, Log{"enter:Volume"});
    EXPECT_EQ(volumeSpy->log, Log{"enter:Mover"});
    MoveTo(3.0f);
    EXPECT_EQ(moverSpy->log, (Log{"enter:Volume", "exit:Volume"}));
    MoveTo(0.0f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Mover", "exit:Mover", "enter:Mover"}));
}

TEST_F(TriggerTest, EdgesJustTouchingAndJustApart) {
    MoveTo(-1.6f);  // faces 0.1 apart
    EXPECT_EQ(moverSpy->enters, 0);
    MoveTo(-1.4f);  // 0.1 deep
    EXPECT_EQ(moverSpy->enters, 1);
}

TEST_F(TriggerTest, LayerMatrixKeepsLayersApart) {
    mover->SetLayer(8);
    volume->SetLayer(9);
    Physics::IgnoreLayerCollision(8, 9);
    MoveTo(0.0f);
    EXPECT_EQ(moverSpy->enters + volumeSpy->enters, 0);
    MoveTo(-5.0f);
    Physics::SetLayerCollision(9, 8, true);
    MoveTo(0.0f);
    EXPECT_EQ(moverSpy->enters, 1) << "matrix changes apply at once";
    MoveTo(-5.0f);
    mover->SetLayer(10);
    Physics::IgnoreLayerCollision(10, 9);
    MoveTo(0.0f);
    EXPECT_EQ(moverSpy->enters, 1) << "a layer change is seen";
}

TEST_F(TriggerTest, StaticAgainstStaticNeverFires) {
    GameObject* wall = StaticBox("Wall", {0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    Spy* wallSpy = wall->AddComponent<Spy>();
    GameObject* other = StaticBox("OtherVolume", {-0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, true);
    Spy* otherSpy = other->AddComponent<Spy>();
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(wallSpy->enters + otherSpy->enters, 0);
    EXPECT_EQ(volumeSpy->enters, 0);
}

TEST_F(TriggerTest, TriggerAgainstTriggerNeedsABodyOnOneSide) {
    moverBox->isTrigger = true;
    MoveTo(0.0f);
    EXPECT_EQ(moverSpy->log, Log{"enter:Volume"}) << "kinematic trigger meets static trigger";
    EXPECT_EQ(volumeSpy->log, Log{"enter:Mover"});
}

TEST_F(TriggerTest, DynamicBodyFallingThrough) {
    GameObject* ball = Object("Ball", {0.0f, 4.0f, 0.0f});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    Body(ball);
    Run(1.5f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Ball", "exit:Ball"}));
}

// A ball at rest on the ground inside the volume falls asleep: it stays inside (no exit).
// The volume, moved off by code while the ball sleeps, has let go of it; moved back, it has
// it again.
TEST_F(TriggerTest, ASleepingBodyStaysInsideUntilTheVolumeMovesOff) {
    StaticBox("Ground", {0.0f, -1.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
    GameObject* ball = Object("Ball", {0.0f, 0.5f, 0.0f});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    Rigidbody* rb = Body(ball);
    Run(4.0f);
    ASSERT_EQ(PhysicsSystem::Of(world).awakeBodyCount(), 0) << "the ball should sleep by now";
    EXPECT_EQ(volumeSpy->log, Log{"enter:Ball"});
    volume->transform()->SetPosition({4.0f, 0.0f, 0.0f});
    Run(0.1f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Ball", "exit:Ball"}));
    volume->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    Run(0.1f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Ball", "exit:Ball", "enter:Ball"}));
    EXPECT_EQ(rb->velocity(), Vec3::Zero());
}

TEST_F(TriggerTest, ChildColliderOfABodyReportsToTheBodyToo) {
    GameObject* arm = Object("Arm", {-5.0f, 0.0f, 3.0f}, mover->transform());
    BoxCollider* armBox = Box(arm, {1.0f, 1.0f, 1.0f});
    Spy* armSpy = arm->AddComponent<Spy>();
    // Only the arm reaches the volume: the mover's own box stays 3 units away.
    mover->transform()->SetPosition({0.0f, 0.0f, -3.0f});
    world.Step(0.02f);
    EXPECT_EQ(armBox->attachedRigidbody(), mover->GetComponent<Rigidbody>());
    EXPECT_EQ(armSpy->log, Log{"enter:Volume"});
    EXPECT_EQ(moverSpy->log, Log{"enter:Volume"}) << "the body's object hears its part";
    EXPECT_EQ(volumeSpy->log, Log{"enter:Arm"}) << "the other side is told which collider";
}

TEST_F(TriggerTest, PartsOfOneBodyKeepTheirOwnLayers) {
    // The mover's body carries a saw on another layer; the volume lets only the saw's layer in.
    GameObject* saw = Object("Saw", {-5.0f, 0.0f, 0.5f}, mover->transform());
    Box(saw, {0.5f, 0.5f, 0.5f});
    Spy* sawSpy = saw->AddComponent<Spy>();
    saw->SetLayer(11);
    volume->SetLayer(20);
    Physics::IgnoreLayerCollision(0, 20);
    MoveTo(0.0f);
    EXPECT_EQ(volumeSpy->log, Log{"enter:Saw"});
    EXPECT_EQ(sawSpy->log, Log{"enter:Volume"});
    EXPECT_EQ(moverSpy->log, Log{"enter:Volume"}) << "heard through its part";
}

TEST_F(TriggerTest, FieldChangesApplyAtTheNextStep) {
    MoveTo(-3.0f);
    auto* box = volume->GetComponent<BoxCollider>();
    box->size = {8.0f, 2.0f, 2.0f};  // now reaches x = -4
    world.Step(0.02f);
    EXPECT_EQ(volumeSpy->log, Log{"enter:Mover"});
    box->center = {3.0f, 0.0f, 0.0f};  // -1 .. 7: the mover at -3 is out
    world.Step(0.02f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Mover", "exit:Mover"}));
    box->isTrigger = false;  // a solid static box: no triggers with a kinematic body
    MoveTo(0.0f);
    EXPECT_EQ(moverSpy->enters, 1);
    volume->transform()->SetLocalScale({0.1f, 1.0f, 1.0f});  // -0.1 .. 0.7 solid; make it a trigger again
    box->isTrigger = true;
    MoveTo(-0.8f);  // mover spans -1.3 .. -0.3: apart
    EXPECT_EQ(moverSpy->enters, 1);
    MoveTo(-0.4f);
    EXPECT_EQ(moverSpy->enters, 2) << "scaled trigger";
}

TEST_F(TriggerTest, ReenabledColliderInsideEntersAgain) {
    MoveTo(0.0f);
    MoveTo(0.1f);
    EXPECT_EQ(volumeSpy->enters, 1);
    moverBox->SetEnabled(false);
    MoveTo(0.0f);
    MoveTo(0.1f);
    EXPECT_EQ(volumeSpy->log, Log{"enter:Mover"}) << "no callbacks for a disabled collider";
    moverBox->SetEnabled(true);
    MoveTo(0.0f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Mover", "enter:Mover"}));
    EXPECT_EQ(moverSpy->enters, 2);
}

TEST_F(TriggerTest, InactiveObjectsGetNothing) {
    mover->SetActive(false);
    MoveTo(0.0f);
    MoveTo(0.1f);
    EXPECT_EQ(volumeSpy->enters, 0);
    mover->SetActive(true);
    MoveTo(0.0f);
    EXPECT_EQ(volumeSpy->enters, 1);
    EXPECT_EQ(moverSpy->enters, 1);
}

TEST_F(TriggerTest, DisabledBehaviourIsSkippedOthersStillHear) {
    Spy* second = volume->AddComponent<Spy>();
    volumeSpy->SetEnabled(false);
    MoveTo(0.0f);
    EXPECT_EQ(volumeSpy->enters, 0);
    EXPECT_EQ(second->enters, 1);
}

TEST_F(TriggerTest, CallbacksMayDestroyAndDeactivate) {
    // Three movers enter at once; the volume destroys the first it hears of and
    // deactivates itself, so nobody else may be called with a dead collider.
    std::vector<GameObject*> movers{mover};
    for (int i = 0; i < 2; ++i) {
        GameObject* m = Object("Extra" + std::to_string(i), {-5.0f, 0.0f, 0.0f});
        Box(m, {1.0f, 1.0f, 1.0f});
        Body(m, true);
        m->AddComponent<Spy>();
        movers.push_back(m);
    }
    volumeSpy->onEnter = [&](Collider& other) {
        world.Destroy(other.gameObject());
        volume->SetActive(false);
        volumeSpy->onEnter = nullptr;
    };
    std::vector<Ref<GameObject>> alive(movers.begin(), movers.end());
    for (GameObject* m : movers) m->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    world.Step(0.02f);
    EXPECT_EQ(volumeSpy->enters, 1);
    int heard = 0;
    for (auto& m : alive)
        if (m) heard += m->GetComponent<Spy>()->enters;
    EXPECT_LE(heard, 1) << "after the volume went inactive, nobody enters it";
    world.Step(0.02f);
    world.Step(0.02f);
    volume->SetActive(true);
    world.Step(0.02f);
    EXPECT_EQ(volumeSpy->enters, 3) << "the two survivors enter when it comes back";
}

TEST_F(TriggerTest, TriggerMovesWithItsBody) {
    moverBox->isTrigger = true;
    auto* rb = mover->GetComponent<Rigidbody>();
    rb->isKinematic = false;
    rb->useGravity = false;
    rb->SetVelocity({10.0f, 0.0f, 0.0f});
    Run(0.6f);
    EXPECT_EQ(volumeSpy->log, Log{"enter:Mover"});
    Run(0.6f);
    EXPECT_EQ(volumeSpy->log, (Log{"enter:Mover", "exit:Mover"}));
}

// Runs along +z at a speed, moved by code every frame (as the runner is).
TEST_F(TriggerTest, TriggersSeeBodiesOfTheirOwnCollisionGroup) {
    // A trigger riding on a body meets a body of the same group, which its solids would not.
    GameObject* carrier = Object("Carrier", {-5.0f, 0.0f, 0.0f});
    Box(carrier, {0.5f, 0.5f, 0.5f}, true);
    Rigidbody* rb = Body(carrier, true);
    rb->collisionGroup = 5;
    Spy* spy = carrier->AddComponent<Spy>();
    Rigidbody* moverBody = mover->GetComponent<Rigidbody>();
    moverBody->collisionGroup = 5;
    carrier->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    MoveTo(0.0f);
    EXPECT_EQ(spy->log, (Log{"enter:Mover", "enter:Volume"}));
}

class Runner final : public Component {
public:
    float speed = 9.0f;

protected:
    void Update() override { transform()->SetPosition(transform()->position() + Vec3{0, 0, speed * Time::deltaTime}); }
};

// A body that moves 3 units a frame (9 units per second at the longest frame, 1/3 s) past
// triggers 0.01 thick: with continuous triggers every one is entered once and left once, for
// a solid body, a trigger of its own and a trigger on a child, dynamic or kinematic.
TEST_F(PhysicsTest, ContinuousTriggersMeetThinVolumesPassedWithinOneStep) {
    struct Case {
        const char* name;
        bool kinematic;
        bool moverIsTrigger;
        bool onChild;
    };
    const Case cases[] = {
        {"dynamic, solid", false, false, false},
        {"kinematic, solid", true, false, false},
        {"kinematic, trigger", true, true, false},
        {"kinematic, trigger on a child", true, true, true},
        {"dynamic, solid on a child", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World caseWorld;
        Physics::SetGravity({});
        GameObject* runner = caseWorld.CreateObject("Runner");
        GameObject* shapeHolder = c.onChild ? caseWorld.CreateObject("Blade", runner->transform()) : runner;
        if (c.onChild) shapeHolder->transform()->SetLocalPosition({0.5f, 0, 0});
        auto* box = shapeHolder->AddComponent<BoxCollider>();
        box->size = {0.6f, 0.6f, 0.6f};
        box->isTrigger = c.moverIsTrigger;
        auto* rb = runner->AddComponent<Rigidbody>();
        rb->isKinematic = c.kinematic;
        rb->useGravity = false;
        rb->continuousTriggers = true;
        runner->AddComponent<Runner>();
        Spy* runnerSpy = runner->AddComponent<Spy>();
        // Gates at positions that no frame's end (0, 3, 6, ...) comes near; static, so the
        // sweep of a solid mover meets them as triggers and a trigger mover meets them as
        // solids too.
        std::vector<Spy*> gates;
        const float at[] = {1.4f, 4.55f, 7.5f, 10.45f, 13.6f};
        for (float z : at) {
            GameObject* gate = caseWorld.CreateObject("Gate" + std::to_string(gates.size()));
            gate->transform()->SetPosition({0.5f * c.onChild, 0, z});
            auto* thin = gate->AddComponent<BoxCollider>();
            thin->size = {4.0f, 4.0f, 0.01f};
            thin->isTrigger = !c.moverIsTrigger || gates.size() % 2 == 0;
            gates.push_back(gate->AddComponent<Spy>());
        }
        for (int frame = 0; frame < 6; ++frame) caseWorld.Step(1.0f / 3.0f);
        for (size_t i = 0; i < gates.size(); ++i)
            EXPECT_EQ(gates[i]->log, (Log{"enter:" + std::string(c.onChild ? "Blade" : "Runner"),
                                          "exit:" + std::string(c.onChild ? "Blade" : "Runner")}))
                << "gate " << i;
        EXPECT_EQ(runnerSpy->enters, static_cast<int>(gates.size()));
    }
}

// Without the switch a body is only tested where each step leaves it, as before.
TEST_F(PhysicsTest, DiscreteBodiesMeetOnlyWhatTheyOverlapAtAStepsEnd) {
    Physics::SetGravity({});
    GameObject* runner = Object("Runner", {});
    Box(runner, {0.6f, 0.6f, 0.6f});
    Body(runner, true);
    runner->AddComponent<Runner>();
    Spy* gate = StaticBox("Gate", {0, 0, 1.4f}, {4.0f, 4.0f, 0.01f}, true)->AddComponent<Spy>();
    for (int frame = 0; frame < 3; ++frame) world.Step(1.0f / 3.0f);
    EXPECT_EQ(gate->log, Log{});
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// Boxes that grow or shrink in place (a blade getting longer, pieces shrinking away) keep
// meeting what they reach and keep resting on what holds them.
class ResizingBoxTest : public PhysicsTest {};

TEST_F(ResizingBoxTest, AGrowingTriggerReachesWhatItGrowsInto) {
    GameObject* saw = Object("Saw", {0.0f, 0.0f, 0.0f});
    Body(saw, true);
    GameObject* blade = Object("Blade", {0.0f, 0.0f, 0.0f}, saw->transform());
    Box(blade, {1.0f, 1.0f, 1.0f}, true);
    auto* spy = blade->AddComponent<Spy>();
    StaticBox("Crate", {4.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    Run(0.1f);
    EXPECT_EQ(spy->enters, 0);
    for (float s = 1.0f; s <= 8.0f; s += 0.5f) {  // half-width 0.5 s: reaches x = 3.5 at s = 7
        blade->transform()->SetLocalScale({s, 1.0f, 1.0f});
        Run(0.02f);
    }
    EXPECT_EQ(spy->log, Log{"enter:Crate"});
    blade->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    Run(0.04f);
    EXPECT_EQ(spy->log, (Log{"enter:Crate", "exit:Crate"})) << "and leaves it when it shrinks again";
}

TEST_F(ResizingBoxTest, AShrinkingBodySettlesOnTheGround) {
    StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
    GameObject* piece = Object("Piece", {0.0f, 0.5f, 0.0f});
    Box(piece, {1.0f, 1.0f, 1.0f});
    Body(piece);
    Run(1.0f);
    EXPECT_NEAR(piece->transform()->position().y, 0.5f, 0.05f);
    for (int i = 0; i < 25; ++i) {
        const float s = 1.0f - 0.02f * static_cast<float>(i + 1);
        piece->transform()->SetLocalScale({s, s, s});
        Run(0.02f);
    }
    Run(1.0f);
    EXPECT_NEAR(piece->transform()->position().y, 0.25f, 0.05f) << "half the size rests half as high";
}

}  // namespace
}  // namespace bz::test
