/*
 * Plays the runner through a level built by the fixture: sideways drags, the forward run, falls,
 * trampoline launches, damage, the fight and the win. Most tests go through Start, which builds
 * the level, steps it once and then starts the game; the two that must see the state before the
 * start do those steps themselves. Drags come in through PointerFrame and trigger contacts through
 * direct calls of PhysicsDispatch::TriggerEnter, so a test decides their order. Results are read
 * from the fixture's shared objects, such as player, body, gameManager and saws.
 */
#include "tests/game/game_fixture.h"

#include "engine/physics/physics.h"

namespace game::test {
namespace {

class RunnerTest : public LevelTest {
protected:
    // Gravity stays off unless a test needs a fall or a ballistic flight: with it on, the runner
    // drops below the die zone and loses within 1.5 s, so such tests have little time for anything
    // else.
    void Start(bool gravity = false) {
        BuildLevel(gravity);
        Step();
        gameManager->StartGame();
    }
};

// Once the game has started, the same two frames would be a drag of 800 pixels. Before that,
// neither the position nor the speed may change, hence the exact comparisons.
TEST_F(RunnerTest, BeforeTheStartThePointerIsIgnored) {
    BuildLevel();
    Step();
    const bz::Vec3 start = player->transform()->position();
    PointerFrame(100.0f, true);
    PointerFrame(900.0f, true);
    EXPECT_EQ(player->transform()->position(), start);
    EXPECT_EQ(runner->xMovement(), 0.0f);
}

TEST_F(RunnerTest, DragOfHalfTheScreenGivesHalfTheGainAndReleaseStops) {
    Start();
    PointerFrame(200.0f, true);  // down: only remembers the point
    EXPECT_EQ(runner->xMovement(), 0.0f);
    const float x0 = player->transform()->position().x;
    // Half of 1080 pixels with gain 10 in a frame of 0.02 s: the distance of a 60 Hz frame,
    // 0.5 * 10 / 60, whatever the frame's length, so the speed is that over 0.02 s.
    PointerFrame(740.0f, true, 0.02f);
    // The 540 pixels are half the width, so the step is 0.5 * 10 / 60 = 0.083 units, and over 0.02
    // s that reads as a speed of about 4.17.
    EXPECT_NEAR(runner->xMovement(), 0.5f * 10.0f / 60.0f / 0.02f, 1e-4f);
    EXPECT_NEAR(player->transform()->position().x - x0, 0.5f * 10.0f / 60.0f, 1e-5f);
    PointerFrame(740.0f, true);  // held still
    EXPECT_EQ(runner->xMovement(), 0.0f);
    PointerFrame(900.0f, true);
    EXPECT_GT(runner->xMovement(), 0.0f);
    PointerFrame(900.0f, false);  // up: stops in the same frame
    EXPECT_EQ(runner->xMovement(), 0.0f);
    const float x1 = player->transform()->position().x;
    // The release must forget the last point. If 900 were still remembered, this press at 100
    // would count as a drag of -800 pixels and shift the runner by about 0.12 units.
    PointerFrame(100.0f, true);  // down again far away: no move until it moves while held
    EXPECT_EQ(player->transform()->position().x, x1);
}

// A swipe of half the screen's width over a quarter of a second, sampled at the frame rate:
// the runner must end up as far to the side at every rate (0.5 * gain / 60 units, as one
// frame at 60 Hz always gave), not 1/rate of it.
class RunnerSwipeTest : public RunnerTest, public ::testing::WithParamInterface<int> {};

// The integer division gives 7, 15 or 30 frames for the three rates, and the last one lands on 740
// each time, so the steps add up to 540 pixels however they are cut. The tolerance is wider than
// for a single drag because up to 30 float steps are summed.
TEST_P(RunnerSwipeTest, ASwipeMovesTheSameDistanceAtEveryFrameRate) {
    const int fps = GetParam();
    const float dt = 1.0f / static_cast<float>(fps);
    Start();
    const float x0 = player->transform()->position().x;
    const int frames = fps / 4;
    PointerFrame(200.0f, true, dt);
    for (int i = 1; i <= frames; ++i) PointerFrame(200.0f + 540.0f * static_cast<float>(i) / frames, true, dt);
    PointerFrame(740.0f, false, dt);
    EXPECT_NEAR(player->transform()->position().x - x0, 0.5f * 10.0f / 60.0f, 1e-4f) << fps << " frames a second";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, RunnerSwipeTest, ::testing::Values(30, 60, 120),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

// The 270 pixels are half of the new width of 540. With the width of 1080 kept from the start they
// would count as a quarter and move the runner 0.042 units instead of 0.083.
TEST_F(RunnerTest, TheScreenWidthIsReadAgainWhenTheWindowChanges) {
    Start();
    bz::Screen::SetSize(540, bz::Screen::height());  // the window was made half as wide after the start
    const float x0 = player->transform()->position().x;
    PointerFrame(100.0f, true);
    PointerFrame(370.0f, true);  // half of the new width
    EXPECT_NEAR(player->transform()->position().x - x0, 0.5f * 10.0f / 60.0f, 1e-5f);
}

// The pointer runs on past the screen's edge so that every frame adds a full width, worth 10 / 60
// = 0.167 units. The 21 drags ask for about 3.5 units in all, which must be more than the way to
// xMax. The exact comparison requires the position to be set to the bound itself, not just stopped
// near it.
TEST_F(RunnerTest, DragPastTheBoundStopsExactlyAtIt) {
    Start();
    PointerFrame(0.0f, true);
    PointerFrame(1080.0f, true, 0.1f);  // 10 units per second for 0.1 s would reach 1, then more
    for (int i = 0; i < 20; ++i) PointerFrame(1080.0f + 1080.0f * static_cast<float>(i + 1), true, 0.1f);
    EXPECT_EQ(player->transform()->position().x, runner->moveBoundaries.xMax);
}

// No saw may hang in the air over a runner that fell or lies down: every loss throws them.
TEST_F(RunnerTest, AFallThrowsTheSawsOffTheRunner) {
    Start(true);
    StepSeconds(1.5f);
    ASSERT_EQ(gameManager->gameState(), GameState::GameOver);
    for (const SawParts& s : saws) {
        EXPECT_TRUE(s.controller->isLost());
        EXPECT_EQ(s.saw->transform()->parent(), nullptr) << "off the runner";
        EXPECT_TRUE(s.base->gameObject()->GetComponent<bz::Rigidbody>()) << "the blade falls by itself";
    }
    // The loss came at some moment within the first 1.5 s, so after this wait at least 3.1 s have
    // passed since it for every saw.
    StepSeconds(3.1f);
    for (const SawParts& s : saws) EXPECT_FALSE(s.saw->activeSelf()) << "gone three seconds later";
}

TEST_F(RunnerTest, LosingTheLastHitPointThrowsTheSawsOnce) {
    Start();
    runner->UpdateHealthBar(100.0f);
    ASSERT_EQ(gameManager->gameState(), GameState::GameOver);
    for (const SawParts& s : saws) {
        EXPECT_TRUE(s.controller->isLost());
        s.controller->LoseSaw();  // a second loss adds nothing
        std::vector<bz::Rigidbody*> bodies;
        // The bodies are counted because a lookup of a single component would also succeed if the
        // second loss had added another one.
        s.base->gameObject()->GetComponents<bz::Rigidbody>(bodies);
        EXPECT_EQ(bodies.size(), 1u);
    }
}

TEST_F(RunnerTest, RunsForwardAtConstantSpeed) {
    Start();
    const float z0 = player->transform()->position().z;
    Step(30);
    EXPECT_NEAR(player->transform()->position().z - z0, 6.0f * 30.0f / 60.0f, 1e-3f);
}

// The rise is one unit per second: 6 frames of 0.25 s give 1.5. The next 60 frames would bring it
// to 16.5 without the limit at 10.
TEST_F(RunnerTest, ElevationRisesByDeltaTimeAndStopsAtTheLimit) {
    Start();
    runner->ToggleElevation();
    Step(6, 0.25f);
    EXPECT_NEAR(player->transform()->position().y, 1.5f, 1e-4f);
    Step(60, 0.25f);
    EXPECT_FLOAT_EQ(player->transform()->position().y, 10.0f);
}

TEST_F(RunnerTest, FallingBelowTheDieZoneEndsTheLevelOnce) {
    Start(true);
    StepSeconds(1.5f);
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_TRUE(animator->GetBool("dead"));
    EXPECT_TRUE(body->isKinematic);
    // The runner is still below the die zone in the frames after the loss, so a check that fired
    // again each frame would show up here as more than one Fail event.
    int fails = 0;
    for (const auto& e : bz::Analytics::events()) fails += e.kind == bz::LevelEventKind::Fail;
    EXPECT_EQ(fails, 1);
    const bz::Vec3 p = player->transform()->position();
    EXPECT_LT(p.y, runner->dieZone);
    Step(10);
    EXPECT_EQ(player->transform()->position(), p) << "after the loss nothing moves the kinematic runner";
}

// The velocity is read straight after the call, before a step lets gravity change it. For a target
// 2 below and 10 ahead, the expected square is -9.81 * 100 / (2 * (-2 - 10)) = 40.9, whose root is
// 6.39. Counting the 3 units sideways in the distance would give about 6.56, outside the
// tolerance.
TEST_F(RunnerTest, LaunchLiftsTheRunnerOnTheBallisticSpeed) {
    Start(true);
    bz::GameObject* target = Obj("Target");
    const bz::Vec3 p = player->transform()->position();
    target->transform()->SetPosition(p + bz::Vec3{3.0f, -2.0f, 10.0f});
    runner->JumpOnTrampoline(target->transform());
    EXPECT_TRUE(runner->isJumping());
    const bz::Vec3 v = body->velocity();
    EXPECT_NEAR(v.y, 6.394f, 0.01f);  // sqrt(-981 / -24)
    EXPECT_NEAR(v.x, 0.0f, 1e-4f) << "the sideways offset of the target is ignored";
    EXPECT_NEAR(v.z, 0.0f, 1e-4f) << "forward motion stays with the runner movement";
    // Still rising: no second launch, even towards a target that would launch it otherwise.
    target->transform()->SetPosition(p + bz::Vec3{0.0f, -6.0f, 10.0f});
    // From rest this target, 6 below, would give sqrt(-981 / -32), about 5.54, so a second launch
    // would be seen as a clear drop from 6.39.
    runner->JumpOnTrampoline(target->transform());
    EXPECT_NEAR(body->velocity().y, v.y, 1e-4f);
}

// The jump lasts while the runner rises faster than 0.1 units/s: the frame its vertical
// speed drops below that, the next trampoline may launch it again.
TEST_F(RunnerTest, TheJumpEndsAtTheTopOfTheRise) {
    Start(true);
    bz::GameObject* target = Obj("Target");
    target->transform()->SetPosition(player->transform()->position() + bz::Vec3{0.0f, -2.0f, 10.0f});
    runner->JumpOnTrampoline(target->transform());
    ASSERT_TRUE(runner->isJumping());
    int frames = 0;
    // Rising at 6.39 against 9.81 units/s² takes about 0.65 s, or 39 frames. The cap of 120 only
    // keeps the loop from running forever if the rise never ends.
    for (; frames < 120 && body->velocity().y >= 0.1f; ++frames) {
        EXPECT_TRUE(runner->isJumping()) << "frame " << frames << ", rising at " << body->velocity().y;
        Step();
    }
    ASSERT_LT(frames, 120);
    // One frame takes about 0.16 off the speed, so the first value under 0.1 should be no lower
    // than about -0.06. The bound leaves some room and still proves that the loop stopped at the
    // top, not well into the fall.
    EXPECT_GT(body->velocity().y, -0.25f) << "the frame right at the top";
    EXPECT_FALSE(runner->isJumping());
    runner->JumpOnTrampoline(target->transform());
    EXPECT_TRUE(runner->isJumping());
}

TEST_F(RunnerTest, LaunchWithoutASolutionOrTargetDoesNotJump) {
    Start(true);
    bz::GameObject* target = Obj("Target");
    const bz::Vec3 p = player->transform()->position();
    struct Case {
        bz::Vec3 offset;
    };
    // Each offset breaks the launch formula in its own way. At 15 up and 10 ahead it needs the
    // root of -981 / 10, at 10 up the divisor 2 * (10 - 10) is zero, and with no distance ahead
    // the speed comes out as zero. None may leave a NaN or infinity in the body.
    for (const Case& c : {Case{{0.0f, 15.0f, 10.0f}}, Case{{0.0f, 10.0f, 10.0f}}, Case{{0.0f, 3.0f, 0.0f}}}) {
        body->SetVelocity(bz::Vec3::Zero());
        target->transform()->SetPosition(p + c.offset);
        runner->JumpOnTrampoline(target->transform());
        EXPECT_FALSE(runner->isJumping()) << c.offset.y << " " << c.offset.z;
        EXPECT_TRUE(std::isfinite(body->velocity().y));
        EXPECT_NEAR(body->velocity().y, 0.0f, 1e-4f);
    }
    runner->JumpOnTrampoline(nullptr);
    EXPECT_FALSE(runner->isJumping());
}

// The bar holds 100 points, so four hits of 20 leave a fill of 0.2 and the game goes on. The last
// check takes a fill below zero but not a tiny rest left by rounding.
TEST_F(RunnerTest, FiveHitsEndTheFight) {
    Start();
    for (int i = 0; i < 4; ++i) runner->UpdateHealthBar(20.0f);
    EXPECT_NEAR(healthBar->fillAmount, 0.2f, 1e-6f);
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
    runner->UpdateHealthBar(20.0f);
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_LE(healthBar->fillAmount, 0.0f);
    EXPECT_TRUE(saws[0].blade->coolDown);
    EXPECT_TRUE(animator->GetBool("dead"));
}

TEST_F(RunnerTest, FightSetUpShowsTheCounterAndWalksWithTheJoystick) {
    Start();
    // Calling the phase directly skips the finish line, so the test switches the joystick on
    // itself.
    runner->RunnerPhase(false);
    EXPECT_TRUE(runner->fighting);
    EXPECT_TRUE(enemiesUI->activeSelf());
    EXPECT_TRUE(hp->activeSelf());
    EXPECT_EQ(enemiesText->text(), "0/0");
    EXPECT_NEAR(saws[0].saw->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    joystick->gameObject()->SetActive(true);
    Step();
    EXPECT_FALSE(runner->isMoving());
    EXPECT_FALSE(saws[0].cutter->enabled()) << "the saws cut only while walking with the finger down";

    // Two inputs are set here: the pointer that tells whether the finger is down, and the
    // joystick's own events that make the runner walk. Both are taken back below before the
    // cutters are checked again.
    PointerFrame(100.0f, true);  // the finger goes down on the joystick and drags it
    joystick->PointerDown({100.0f, 100.0f});
    joystick->PointerDrag({400.0f, 100.0f});
    Step();
    EXPECT_TRUE(runner->isMoving());
    for (const auto& s : saws) EXPECT_TRUE(s.cutter->enabled()) << "walking with the finger down cuts";
    joystick->PointerUp();
    PointerFrame(100.0f, false);
    Step();
    for (const auto& s : saws) EXPECT_FALSE(s.cutter->enabled()) << "the finger lifted: no cutting";
}

// The win: the finished state, confetti just above and a glow at the chest's effect point.
TEST_F(RunnerTest, TheWinPlaysConfettiAboveTheChestAndAGlowAtIt) {
    Start();
    auto confetti = std::make_shared<bz::Template>();
    auto glow = std::make_shared<bz::Template>();
    confetti->root();
    glow->root();
    // The fixture's manager makes way for one whose pools hold a single copy of just these two
    // effects, so an active object in a pool can only come from DidFinish.
    world.Destroy(effects);
    world.BeginBatch();
    auto* fx = Obj("Effects")->AddComponent<EffectsManager>();
    fx->effectPerType = 1;
    fx->effectModels = {{EffectType::Confetti, confetti}, {EffectType::ChestGlow, glow}};
    world.EndBatch();
    bz::GameObject* point = Obj("ChestGoalEffectPosition");
    point->transform()->SetPosition({1.0f, 2.0f, 30.0f});
    runner->chestGoalEffectPosition = point->transform();
    runner->DidFinish();
    EXPECT_EQ(gameManager->gameState(), GameState::GameFinished);
    auto shown = [&](EffectType type) -> bz::GameObject* {
        for (const auto& e : fx->Pool(type))
            if (e.obj->activeSelf()) return e.obj.get();
        return nullptr;
    };
    bz::GameObject* c = shown(EffectType::Confetti);
    bz::GameObject* g = shown(EffectType::ChestGlow);
    ASSERT_TRUE(c && g);
    // The point is at height 2, so the confetti appears 0.94 above it while the glow sits right on
    // it.
    EXPECT_NEAR(c->transform()->position().y, 2.94f, 1e-4f);
    EXPECT_NEAR(g->transform()->position().y, 2.0f, 1e-4f);
    EXPECT_NEAR(g->transform()->position().z, 30.0f, 1e-4f);
    EXPECT_FALSE(runner->isMoving());
}

TEST_F(RunnerTest, TriggersActOnlyWhileStartedAndInTheirOrder) {
    BuildLevel();
    Step();
    bz::GameObject* lethal = Obj("Lethal");
    lethal->SetLayer(25);
    auto* lethalBox = lethal->AddComponent<bz::BoxCollider>();
    bz::PhysicsDispatch::TriggerEnter(*runner, *lethalBox);
    EXPECT_EQ(gameManager->gameState(), GameState::NotStarted) << "before the start a lethal contact does nothing";

    gameManager->StartGame();
    bz::GameObject* elevation = Obj("Elevation");
    elevation->SetLayer(26);
    auto* elevationBox = elevation->AddComponent<bz::BoxCollider>();
    bz::PhysicsDispatch::TriggerEnter(*runner, *elevationBox);
    EXPECT_TRUE(runner->isElevating);
    EXPECT_FALSE(elevation->activeSelf()) << "the trigger hides itself";

    bz::GameObject* sawLayer = Obj("Saw");
    sawLayer->SetLayer(11);
    bz::PhysicsDispatch::TriggerEnter(*runner, *sawLayer->AddComponent<bz::BoxCollider>());
    EXPECT_EQ(gameManager->gameState(), GameState::Started);

    // This is the same box that did nothing before the start. Only the game state differs, so the
    // state check alone must have held the loss back.
    bz::PhysicsDispatch::TriggerEnter(*runner, *lethalBox);
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_TRUE(animator->GetBool("dead"));
}

TEST_F(RunnerTest, FinishLineSwitchesToTheFightOnce) {
    Start();
    bz::GameObject* line = Obj("FinishLine");
    line->SetLayer(12);
    auto* box = line->AddComponent<bz::BoxCollider>();
    bz::PhysicsDispatch::TriggerEnter(*runner, *box);
    EXPECT_TRUE(runner->fighting);
    EXPECT_TRUE(joystick->gameObject()->activeSelf());
    EXPECT_EQ(saws[0].blade->actionType, bz::BladeActionType::Demolish);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_TRUE(cameraController->onlyOnLate);
    // The contact is sent again because a trigger can be entered more than once; the fight must
    // not be set up anew or the camera switched back.
    bz::PhysicsDispatch::TriggerEnter(*runner, *box);
    EXPECT_TRUE(cameraController->onlyOnLate) << "a second contact in the fight does nothing";
}

}  // namespace
}  // namespace game::test
