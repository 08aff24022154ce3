/*
 * Steps a World by fixed times and checks when routines and delayed calls run. A Runner logs what
 * it does, so a test starts work on it, calls Step and compares the log, or the recorded frame and
 * time, with what is expected. The frame count is 0 before the first Step and 1 during it.
 * Stopping a routine, or deactivating or destroying its object, must drop the steps it had left.
 * The last test covers the pool that routine frames come from.
 */
#include <gtest/gtest.h>

#include "spy.h"

#include "engine/core/reflect.h"

namespace bz::test {
namespace {

class Runner : public Component {
public:
    std::vector<std::string> steps;
    // Stays -1 until the wait in WaitSeconds resumes, which is how the tests tell that a stopped
    // routine did not go on.
    int64_t resumedFrame = -1;
    double resumedTime = -1.0;

    // Invoke and CancelInvoke take the method by this name.
    static void Reflect(TypeBuilder<Runner>& t) { t.Method("Mark", &Runner::Mark); }
    void Mark() { steps.push_back("mark@" + std::to_string(Time::frameCount)); }

    Routine WaitSeconds(float s) {
        steps.push_back("first");
        co_await WaitForSeconds{s};
        resumedFrame = Time::frameCount;
        resumedTime = Time::time;
        steps.push_back("after");
    }
    Routine EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("f" + std::to_string(Time::frameCount));
            co_await NextFrame{};
        }
    }
    Routine AtEndOfFrame() {
        co_await EndOfFrame{};
        steps.push_back("end" + std::to_string(Time::frameCount));
    }
    // Waits first, then logs and starts its successor from inside its own end-of-frame step.
    // Chain(2) makes three links: 2, 1 and 0.
    Routine Chain(int left) {
        co_await EndOfFrame{};
        steps.push_back("chain" + std::to_string(left));
        if (left > 0) StartRoutine(Chain(left - 1));
    }

protected:
    void Update() override { steps.push_back("update"); }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterType<Runner>("Runner");
        runner = world.CreateObject("r")->AddComponent<Runner>();
    }
    World world;
    Runner* runner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    RoutineHandle h = runner->StartRoutine(runner->WaitSeconds(1.0f));
    EXPECT_TRUE(h);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(runner->IsRunning(h));
}

TEST_F(RoutineTest, WaitResumesOnTheFirstFrameWhoseTimeHasReachedIt) {
    runner->StartRoutine(runner->WaitSeconds(1.0f));
    // 59 steps give 59/60 s, short of the wait, and the 60th reaches 1 s. The bound of 120 ends
    // the loop if the routine does not resume.
    for (int i = 0; i < 120 && runner->resumedFrame < 0; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(runner->resumedFrame, 60);
    EXPECT_NEAR(runner->resumedTime, 1.0, 1e-6);
}

TEST_F(RoutineTest, WaitResumesAfterTheFrameUpdates) {
    world.Step(1.0f / 60);
    runner->steps.clear();
    // 0.01 s is shorter than a step of 1/60 s, so the wait is due in the very next frame, behind
    // that frame's Update.
    runner->StartRoutine(runner->WaitSeconds(0.01f));
    world.Step(1.0f / 60);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"first", "update", "after"}));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    // f0 is logged in the start call, f1 and f2 by the first two steps. The third step lets the
    // loop end and logs nothing.
    runner->StartRoutine(runner->EveryFrame(3));
    world.Step(0.02f);
    world.Step(0.02f);
    world.Step(0.02f);
    std::vector<std::string> frames;
    for (auto& s : runner->steps)
        if (s[0] == 'f') frames.push_back(s);
    EXPECT_EQ(frames, (std::vector<std::string>{"f0", "f1", "f2"}));
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAndAChainAdvancesOncePerFrame) {
    world.Step(0.02f);
    runner->StartRoutine(runner->AtEndOfFrame());
    // A wait begun during one end of frame has to last until the next, or the whole chain would
    // run out in frame 2. Here the links log in frames 2, 3 and 4.
    runner->StartRoutine(runner->Chain(2));
    world.Step(0.02f);
    world.Step(0.02f);
    world.Step(0.02f);
    std::vector<std::string> tail;
    for (auto& s : runner->steps)
        if (s != "update") tail.push_back(s);
    EXPECT_EQ(tail, (std::vector<std::string>{"end2", "chain2", "chain1", "chain0"}));
}

TEST_F(RoutineTest, StopDropsTheRemainingSteps) {
    RoutineHandle h = runner->StartRoutine(runner->WaitSeconds(0.05f));
    runner->StopRoutine(h);
    EXPECT_FALSE(runner->IsRunning(h));
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    EXPECT_EQ(runner->resumedFrame, -1);
    runner->StopRoutine(h);  // stale handles are ignored
    runner->StopRoutine({});
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutines) {
    runner->StartRoutine(runner->WaitSeconds(0.05f));
    runner->gameObject()->SetActive(false);
    // Becoming active again does not bring the dropped routine back.
    runner->gameObject()->SetActive(true);
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    EXPECT_EQ(runner->resumedFrame, -1);

    runner->StartRoutine(runner->EveryFrame(100));
    world.Destroy(runner->gameObject());
    for (int i = 0; i < 3; ++i) world.Step(0.02f);  // would be a use after free under asan
}

TEST_F(RoutineTest, AnInactiveComponentCannotStartARoutine) {
    runner->gameObject()->SetActive(false);
    // The handle is false, and the empty log shows that calling EveryFrame by itself runs none of
    // its body.
    EXPECT_FALSE(runner->StartRoutine(runner->EveryFrame(1)));
    EXPECT_TRUE(runner->steps.empty());
}

TEST_F(RoutineTest, DelayedCallsFireWhenDueAndCancelByName) {
    // With steps of 0.02 s the first call is due at 0.1 s, in frame 5. The second, due at 0.2 s,
    // is still pending after six steps and is what CancelInvoke removes.
    runner->Invoke("Mark", 0.1f);
    runner->Invoke("Mark", 0.2f);
    EXPECT_TRUE(runner->IsInvoking("Mark"));
    for (int i = 0; i < 6; ++i) world.Step(0.02f);  // 0.12 s
    runner->CancelInvoke("Mark");
    EXPECT_FALSE(runner->IsInvoking("Mark"));
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    std::vector<std::string> marks;
    for (auto& s : runner->steps)
        if (s.rfind("mark", 0) == 0) marks.push_back(s);
    EXPECT_EQ(marks, (std::vector<std::string>{"mark@5"}));
}

// A call that falls due in the frame its object is destroyed in (the object's memory still
// lives until the frame ends) must not run, nor any later one.
TEST_F(RoutineTest, DelayedCallsDieWithTheirObject) {
    struct Killer : Component {
        Ref<GameObject> victim;
        void Update() override { World::current()->Destroy(victim.get()); }
    };
    // Static because a local class cannot use the test's automatic variables; it is set to 0 again
    // below since it outlives a repeated run.
    static int marks = 0;
    struct Marker : Component {
        static void Reflect(TypeBuilder<Marker>& t) { t.Method("Mark", &Marker::Mark); }
        void Mark() { ++marks; }
    };
    RegisterType<Marker>("Marker");
    marks = 0;
    Marker* soon = world.CreateObject("soon")->AddComponent<Marker>();
    Marker* later = world.CreateObject("later")->AddComponent<Marker>();
    // Due within the first 0.02 s step, the same one in which Killer destroys the object.
    soon->Invoke("Mark", 0.01f);
    later->Invoke("Mark", 0.05f);
    world.CreateObject("k")->AddComponent<Killer>()->victim = soon->gameObject();
    world.Destroy(later->gameObject());
    EXPECT_FALSE(later->IsInvoking("Mark"));
    for (int i = 0; i < 5; ++i) world.Step(0.02f);
    EXPECT_EQ(marks, 0);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// A routine started again and again reuses the frame of the last one that ended, so a
// steady frame allocates nothing for its routines; sizes past the pooled classes still work.
TEST(RoutineFramePoolTest, FramesOfEndedRoutinesAreReused) {
    void* a = detail::AllocateRoutineFrame(200);
    detail::FreeRoutineFrame(a, 200);
    void* b = detail::AllocateRoutineFrame(250);  // the same size class (193 to 256 bytes)
    EXPECT_EQ(a, b);
    // b is still in use, so a request of the same size has to get other memory.
    void* c = detail::AllocateRoutineFrame(250);
    EXPECT_NE(b, c);
    detail::FreeRoutineFrame(b, 250);
    detail::FreeRoutineFrame(c, 250);
    void* big = detail::AllocateRoutineFrame(100000);
    ASSERT_NE(big, nullptr);
    detail::FreeRoutineFrame(big, 100000);

    World world;
    RegisterType<Runner>("Runner");
    Runner* runner = world.CreateObject("r")->AddComponent<Runner>();
    // EveryFrame(2) ends in the second of its three steps, so its frame is free before the next
    // round. Three rounds of three steps give 9 updates.
    for (int i = 0; i < 3; ++i) {
        runner->StartRoutine(runner->EveryFrame(2));
        for (int f = 0; f < 3; ++f) world.Step(0.02f);
    }
    EXPECT_EQ(std::count(runner->steps.begin(), runner->steps.end(), std::string("update")), 9);
}

}  // namespace
}  // namespace bz::test
