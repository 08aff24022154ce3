/*
 * Checks the order in which a World calls component hooks, system steps, routines and scene loads.
 * Components and systems append a line such as "a.Update" to the shared Journal(), and most tests
 * compare the whole journal with an expected list, so an extra, lost or swapped call fails them. A
 * typical test builds objects, clears the journal to drop the lines of creation, runs world.Step
 * and compares. The journal and the fields of Time are shared by all worlds, so they have to be
 * set up again before each test that relies on them.
 */
#include <gtest/gtest.h>

#include "spy.h"

#include "engine/core/reflect.h"

namespace bz::test {
namespace {

using Lines = std::vector<std::string>;

// The test framework builds a new fixture for each test, so every test starts with its own world;
// only the static state needs a reset in SetUp.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        // The expected numbers of FixedUpdate lines are worked out from this step length, so a
        // value left over from another test would change them.
        Time::fixedDeltaTime = 0.02f;
    }
    World world;
};

TEST_F(LifecycleTest, CreationRunsAwakeThenOnEnableAtOnce) {
    // No Step is needed: both hooks have run by the time AddSpy returns.
    AddSpy(world, "a");
    EXPECT_EQ(Journal(), (Lines{"a.Awake", "a.OnEnable"}));
}

TEST_F(LifecycleTest, FrameOrderFollowsTheEngineContract) {
    AddSpy(world, "a");
    Journal().clear();
    // 0.02 s fills exactly one physics step. Start comes first, before even FixedUpdate, and does
    // not come again in later frames.
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Journal().clear();
    world.Step(0.01f);  // no physics step this frame: the accumulator holds 0.01
    EXPECT_EQ(Journal(), (Lines{"a.Update", "a.LateUpdate"}));
    Journal().clear();
    world.Step(0.05f);  // 0.06 accumulated: three steps
    EXPECT_EQ(Journal(), (Lines{"a.FixedUpdate", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

// Kinds with only some per-frame hooks: each gets just its own.
class UpdateOnly final : public Component {
protected:
    // Writes the object's name, so the name given to CreateObject is what appears in the journal.
    void Update() override { Journal().push_back(gameObject()->name() + ".Update"); }
};
class NoHooks final : public Component {};
class StepAndAfter final : public Component {
protected:
    void FixedUpdate() override { Journal().push_back(gameObject()->name() + ".FixedUpdate"); }
    void LateUpdate() override { Journal().push_back(gameObject()->name() + ".LateUpdate"); }
};

// The world calls a per-frame hook only on components whose kind has it: the others leave
// that hook's list at their first call, so a road of thousands of plain objects costs the
// frame nothing. Those that stay keep their creation order, pause while disabled and leave
// when destroyed.
TEST_F(LifecycleTest, PerFrameHooksReachOnlyTheKindsThatHaveThem) {
    AddSpy(world, "a");
    world.CreateObject("u")->AddComponent<UpdateOnly>();
    for (int i = 0; i < 50; ++i) world.CreateObject("plain")->AddComponent<NoHooks>();
    GameObject* late = world.CreateObject("s");
    late->AddComponent<StepAndAfter>();
    Spy* b = AddSpy(world, "b");
    // The first frame also brings the Start lines and lets components without a hook drop out of
    // its list, so the journal is compared from the second frame on.
    world.Step(0.02f);
    Journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.FixedUpdate", "s.FixedUpdate", "b.FixedUpdate", "a.Update", "u.Update", "b.Update",
                                "a.LateUpdate", "s.LateUpdate", "b.LateUpdate"}));
    // The plain objects write no line whether they are called or not, so only the counts prove
    // that they left: of 54 components, 3 remain in each list.
    const World::FrameHookCounts counts = world.frameHookCounts();
    EXPECT_EQ(counts.fixedUpdate, 3u);  // a, s, b
    EXPECT_EQ(counts.update, 3u);       // a, u, b
    EXPECT_EQ(counts.lateUpdate, 3u);   // a, s, b
    // Disabled, a component keeps its place and gets its hooks again once enabled.
    b->SetEnabled(false);
    // One is paused through its component and the other through its object; both ways must silence
    // the hooks.
    late->SetActive(false);
    Journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.FixedUpdate", "a.Update", "u.Update", "a.LateUpdate"}));
    // b comes back before s, yet s still runs first below: the order is that of creation, not of
    // enabling.
    b->SetEnabled(true);
    late->SetActive(true);
    Journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.FixedUpdate", "s.FixedUpdate", "b.FixedUpdate", "a.Update", "u.Update", "b.Update",
                                "a.LateUpdate", "s.LateUpdate", "b.LateUpdate"}));
    // A component made later joins at the end; a destroyed one leaves every list.
    world.Destroy(b->gameObject());
    // v has only Update, so after one warm-up frame the update list holds a, u and v, while the
    // other two lists hold a and s.
    world.CreateObject("v")->AddComponent<UpdateOnly>();
    world.Step(0.02f);
    Journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.FixedUpdate", "s.FixedUpdate", "a.Update", "u.Update", "v.Update", "a.LateUpdate",
                                "s.LateUpdate"}));
    const World::FrameHookCounts after = world.frameHookCounts();
    EXPECT_EQ(after.fixedUpdate, 2u);
    EXPECT_EQ(after.update, 3u);
    EXPECT_EQ(after.lateUpdate, 2u);
}

TEST_F(LifecycleTest, OneFrameIsCappedAtAThirdOfASecond) {
    AddSpy(world, "a");
    // A frame of zero length gets Start out of the way and adds nothing to the physics
    // accumulator.
    world.Step(0.0f);
    Journal().clear();
    world.Step(5.0f);
    EXPECT_NEAR(Time::deltaTime, 1.0f / 3, 1e-6);
    int fixed = 0;
    for (auto& line : Journal()) fixed += line == "a.FixedUpdate";
    // 0.3333 / 0.02 is 16.67, and only whole steps run, so the count is 16 and not the 250 that 5
    // s would give.
    EXPECT_EQ(fixed, 16);  // 0.3333 / 0.02
}

TEST_F(LifecycleTest, InactiveObjectGetsItsCreationStepOnFirstActivation) {
    RegisterType<Spy>("Spy");
    GameObject* go = world.CreateObject("a");
    // Deactivated before the component is added, so that adding it runs neither Awake nor
    // OnEnable.
    go->SetActive(false);
    Spy* s = go->AddComponent<Spy>();
    // Awake has not run yet, so the label is in place before the first line is written.
    s->label = "a";
    world.Step(0.02f);
    EXPECT_TRUE(Journal().empty());
    go->SetActive(true);
    EXPECT_EQ(Journal(), (Lines{"a.Awake", "a.OnEnable"}));
    Journal().clear();
    // A second activation brings OnEnable again but not Awake, which runs once in a component's
    // life.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(Journal(), (Lines{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingAParentSilencesChildrenAndStartWaitsForActivity) {
    Spy* parent = AddSpy(world, "p");
    Spy* child = AddSpy(world, "c", parent->transform());
    // This happens before the first frame, so both Start calls are still owed. They come in the
    // first frame after the parent is active again, following the OnEnable lines, parent before
    // child.
    parent->gameObject()->SetActive(false);
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    Journal().clear();
    world.Step(0.02f);
    EXPECT_TRUE(Journal().empty());
    parent->gameObject()->SetActive(true);
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"p.OnEnable", "c.OnEnable", "p.Start", "c.Start", "p.FixedUpdate", "c.FixedUpdate",
                                "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyCountsAsGoneAtOnceAndReleasesAtFrameEnd) {
    Spy* s = AddSpy(world, "a");
    // A Ref tests false as soon as its target is destroyed, even though the object itself is
    // released only at the end of the frame.
    Ref<Spy> ref = s;
    Ref<GameObject> obj = s->gameObject();
    world.Step(0.02f);
    Journal().clear();
    // OnDisable and OnDestroy run inside this call, and the name can no longer be found
    // afterwards; the next Step brings the object count to 0.
    world.Destroy(s->gameObject());
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(Journal(), (Lines{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(world.Find("a"), nullptr);
    world.Step(0.02f);
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyInsideUpdateIsSafe) {
    // Destroys another object while the world is in the middle of its Update calls. In the second
    // frame Update runs again with a Ref whose target is already gone, and that must do no harm
    // either. The one object left is k.
    struct Killer : Component {
        Ref<GameObject> victim;
        void Update() override { World::current()->Destroy(victim.get()); }
    };
    Spy* victim = AddSpy(world, "v");
    GameObject* k = world.CreateObject("k");
    k->AddComponent<Killer>()->victim = victim->gameObject();
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(LifecycleTest, ApplicationQuitReachesLiveComponents) {
    AddSpy(world, "a");
    Spy* off = AddSpy(world, "b");
    off->gameObject()->SetActive(false);
    Journal().clear();
    world.Quit();
    EXPECT_EQ(Journal(), (Lines{"a.OnApplicationQuit"}));
}

// A system that records each of its steps in the journal.
struct SpySystem : WorldSystem {
    SpySystem(std::string l, SystemOrder o) : label(std::move(l)), place(o) {}
    std::string label;
    SystemOrder place;
    SystemOrder order() const override { return place; }
    void PollInput() override { Journal().push_back(label + ".PollInput"); }
    void PhysicsStep(float) override { Journal().push_back(label + ".PhysicsStep"); }
    void Render() override { Journal().push_back(label + ".Render"); }
};

// The line is taken by value because the routine outlives the call that starts it: a reference to
// a temporary would dangle by the time the routine resumes.
Routine RecordAfter(std::string line, bool endOfFrame) {
    if (endOfFrame)
        co_await EndOfFrame{};
    else
        co_await NextFrame{};
    Journal().push_back(std::move(line));
}

// Every step of one frame leaves a line: swapping any two steps of World::Step changes the
// journal.
TEST_F(LifecycleTest, OneFrameRunsEveryStepInItsPlace) {
    // Added before the input system on purpose: the journal must still show input first in each
    // step.
    world.AddSystem<SpySystem>("render", SystemOrder::Render);
    world.AddSystem<SpySystem>("input", SystemOrder::Input);
    // A scene is a name with a function that builds it and returns an error text, empty on
    // success.
    world.SetScenes({{"next", [](World&) {
                          Journal().push_back("scene.build");
                          return std::string();
                      }}});
    Spy* a = AddSpy(world, "a");
    // Both routines run up to their co_await now and write nothing yet. In the Step below, one
    // resumes after Update and the invoked call, the other after Render.
    a->StartRoutine(RecordAfter("routine.nextFrame", false));
    a->StartRoutine(RecordAfter("routine.endOfFrame", true));
    // Even with a delay of 0 the call does not happen here but in the next Step, after Update.
    a->Invoke("Ping", 0.0f);
    // Only asks for the load. At the end of the frame the old objects get OnDisable and OnDestroy,
    // and then the scene is built.
    world.LoadScene(0);
    Journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"input.PollInput", "render.PollInput", "a.Start", "a.FixedUpdate",
                                "input.PhysicsStep", "render.PhysicsStep", "a.Update", "a.Ping",
                                "routine.nextFrame", "a.LateUpdate", "input.Render", "render.Render",
                                "routine.endOfFrame", "a.OnDisable", "a.OnDestroy", "scene.build"}));
}

TEST_F(LifecycleTest, SystemsRunInTheirFixedPlaceWhateverTheOrderTheyWereMadeIn) {
    const std::pair<const char*, SystemOrder> places[] = {
        {"input", SystemOrder::Input},     {"ui", SystemOrder::Ui},       {"nav", SystemOrder::Navigation},
        {"physics", SystemOrder::Physics}, {"audio", SystemOrder::Audio}, {"render", SystemOrder::Render}};
    // Made in reverse, so a world that simply kept the order of creation would give the opposite
    // list.
    for (int i = 5; i >= 0; --i) world.AddSystem<SpySystem>(places[i].first, places[i].second);
    Journal().clear();
    world.Step(0.02f);
    Lines steps;
    // Each system also writes PollInput and Render lines, so one kind of step is picked out and
    // cut down to its label.
    for (const std::string& line : Journal())
        if (line.ends_with(".PhysicsStep")) steps.push_back(line.substr(0, line.find('.')));
    EXPECT_EQ(steps, (Lines{"input", "ui", "nav", "physics", "audio", "render"}));
}

// Stands outside the test because a local class cannot have a static data member. The count
// belongs to no world, so a scene load leaves it alone.
struct Counter {
    static inline int builds = 0;
};

TEST_F(LifecycleTest, SceneLoadReplacesObjectsAtFrameEndAndKeepsStatics) {
    world.SetScenes({{"level", [](World& w) {
                          ++Counter::builds;
                          w.CreateObject("Manager");
                          return std::string();
                      }}});
    // Builds at once, which is the first of the two builds counted below; an empty string means
    // success.
    ASSERT_EQ(world.LoadSceneNow(0), "");
    Ref<GameObject> first = world.Find("Manager");
    ASSERT_TRUE(first);
    GameObject* keeper = world.CreateObject("Keeper");
    keeper->DontDestroyOnLoad();
    world.LoadScene(0);
    EXPECT_TRUE(first);  // not before the end of the frame
    // The old Manager goes and the builder makes a new one, so the first Ref is empty although the
    // name is found again. Keeper stays because it was marked with DontDestroyOnLoad.
    world.Step(0.02f);
    EXPECT_FALSE(first);
    EXPECT_NE(world.Find("Manager"), nullptr);
    EXPECT_NE(world.Find("Keeper"), nullptr);
    EXPECT_EQ(Counter::builds, 2);
    // Only index 0 exists; any other gives an error text, and the call does not build.
    EXPECT_NE(world.LoadSceneNow(3), "");
}

TEST_F(LifecycleTest, DisablingAComponentCallsOnDisableButNotAgain) {
    Spy* s = AddSpy(world, "a");
    Journal().clear();
    s->SetEnabled(false);
    // Setting the same state again is no change, so it writes no second OnDisable.
    s->SetEnabled(false);
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.OnDisable"}));
    // The component was disabled before its first frame, so Start is still owed and comes in the
    // first frame after it is enabled.
    s->SetEnabled(true);
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"a.OnDisable", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyImmediateRemovesTheComponentButKeepsTheObject) {
    Spy* s = AddSpy(world, "a");
    GameObject* go = s->gameObject();
    // The component is gone from its object as soon as this returns, without waiting for the end
    // of a frame.
    world.DestroyImmediate(s);
    EXPECT_EQ(go->GetComponent<Spy>(), nullptr);
    EXPECT_NE(world.Find("a"), nullptr);
    world.Step(0.02f);
    EXPECT_NE(world.Find("a"), nullptr);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// A system made from inside another system's step (the first effect of a kind) must not
// break the loop that is walking the systems.
struct Late : WorldSystem {
    // Counts the physics steps this one system received.
    int steps = 0;
    SystemOrder order() const override { return SystemOrder::Physics; }
    void PhysicsStep(float) override { ++steps; }
};
struct Spawner : WorldSystem {
    World* world = nullptr;
    SystemOrder order() const override { return SystemOrder::Physics; }
    // Adds the eight systems only once, since FindSystem finds one from then on. Eight at a time
    // make it likely that a growing list moves its storage while the world is walking it.
    void PhysicsStep(float) override {
        if (!world->FindSystem<Late>())
            for (int i = 0; i < 8; ++i) world->AddSystem<Late>();
    }
};

TEST(WorldSystemTest, SystemsAddedDuringAStepAreSafe) {
    World world;
    // The pointer has to be set before the first Step, because PhysicsStep uses it without a
    // check.
    world.AddSystem<Spawner>()->world = &world;
    world.Step(0.02f);
    world.Step(0.02f);
    // Two frames give two steps, so a system added during the physics step already takes part in
    // that same frame.
    EXPECT_EQ(world.FindSystem<Late>()->steps, 2);
}

}  // namespace
}  // namespace bz::test
