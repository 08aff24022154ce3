/*
 * Tests what stands on the road and what contact with it sets off. Placement tests seed the shared
 * random stream, spawn, then replay the expected draws from the same seed and compare the
 * generator states. Motion tests lay templates and let game time pass. Contact tests hand a
 * collider straight to a component through PhysicsDispatch, so the outcome does not depend on the
 * runner really reaching it. Pieces from the spawner gather under obstacleHolder, which has to be
 * emptied between rounds that count them.
 */
#include <cmath>
#include <set>
#include <string>

#include "engine/slicing/bomb.h"
#include "tests/game/road/road_fixture.h"

namespace game::test {
namespace {

// Templates made here keep the controller on the root's first child and ControllerOf relies on
// that, so no other child may be created before "Part".
class ObstacleTest : public RoadTest {
protected:
    // The step gives the freshly built components a frame before the game starts. Tests then begin
    // in GameState::Started, the state a survivable hit must leave unchanged.
    void SetUp() override {
        BuildRoad();
        Step();
        gameManager->StartGame();
    }
    // An obstacle template whose controller sits on a child at local x.
    std::shared_ptr<bz::Template> ObstacleTemplate(std::string name, bool groundSpinner, bool spikes,
                                                   float x = 0.0f) {
        // The lambda holds the flags and x by reference, so it can only be used while this call
        // lasts.
        return MakeTemplate(name, [&](bz::Template& t) {
            bz::GameObject* part = t.CreateObject("Part", t.root()->transform());
            // The offset belongs to the child, so the root can be laid on the road's middle while
            // the part starts at one end of its sweep, as with x = 1.8 for a ground spinner.
            part->transform()->SetLocalPosition({x, 0.5f, 0.0f});
            part->SetLayer(Layers::obstacle);
            part->AddComponent<bz::BoxCollider>()->isTrigger = true;
            auto* c = part->AddComponent<ObstacleController>();
            c->groundSpinner = groundSpinner;
            c->spikes = spikes;
        });
    }
    // The controller of an obstacle laid from such a template.
    static ObstacleController* ControllerOf(bz::GameObject* o) {
        return o->transform()->GetChild(0)->gameObject()->GetComponent<ObstacleController>();
    }
    // The first template laid on the road's middle at z.
    ObstacleController* LayFirstAt(float z) {
        // Laid without a parent, so it does not count among obstacleHolder's children and
        // ClearHolder does not remove it.
        return ControllerOf(world.Instantiate(*obstacles->obstacles[0], bz::Vec3{0.0f, 0.0f, z}, bz::Quat::Identity()));
    }
    std::vector<std::string> Children(bz::GameObject* holder) {
        std::vector<std::string> out;
        // An object already marked destroyed can still be in the raw child list. Without the
        // filter, a name from an earlier round could be taken for one of this round.
        for (bz::Transform* t : holder->transform()->rawChildren())
            if (!t->gameObject()->destroyed()) out.push_back(t->gameObject()->name());
        return out;
    }
    void ClearHolder() {
        for (bz::Transform* t : obstacleHolder->transform()->rawChildren()) world.Destroy(t->gameObject());
        // Lets the destruction take effect: callers spawn again right away and expect exactly one
        // child.
        Step();
    }
};

// Entry 0 is kept for wide sections: a narrow one draws from 1 to 3, a wide one from 0 to 3. An
// upper road takes the last entry whatever was drawn. Eighty seeds a case are there to bring up
// each allowed name, since the sets must match exactly and not just contain nothing foreign.
TEST_F(ObstacleTest, ChoiceFollowsTheSectionKind) {
    obstacles->obstacles = {Plain("Wide"), Plain("A"), Plain("B"), Plain("Last")};
    // At 1 the sliceable's draw practically never passes, so the names found under the holder are
    // those of chosen obstacles.
    obstacles->slicablesSpawnChance = 1.0f;
    struct Case {
        bool wide, upper;
        std::set<std::string> allowed;
    };
    for (const Case& c : {Case{false, false, {"A", "B", "Last"}}, Case{true, false, {"Wide", "A", "B", "Last"}},
                          Case{false, true, {"Last"}}, Case{true, true, {"Last"}}}) {
        std::set<std::string> seen;
        for (uint32_t seed = 1; seed <= 80; ++seed) {
            bz::Random::InitState(seed);
            obstacles->SpawnObstacle({0.0f, 0.0f, 50.0f}, c.wide, c.upper);
            // Saved before the replay, because InitState overwrites it. Equal states mean that the
            // same draws were made; one more or one fewer would shift whatever is drawn next from
            // the shared stream.
            const bz::Random::State after = bz::Random::state();
            // One integer draw always (then the sliceable's value draw).
            bz::Random::InitState(seed);
            bz::Random::Range(c.wide ? 0 : 1, 4);
            bz::Random::value();
            EXPECT_EQ(after, bz::Random::state()) << "wide " << c.wide << " upper " << c.upper;
            for (const std::string& n : Children(obstacleHolder)) seen.insert(n);
            ClearHolder();
        }
        EXPECT_EQ(seen, c.allowed) << "wide " << c.wide << " upper " << c.upper;
    }
}

// With two entries a narrow section draws from [1, 2), so the choice is "A" and no seed is needed.
// The marker's height of 0.25 must be kept along with its x and z.
TEST_F(ObstacleTest, ObstacleStandsAtTheMarkerUnderTheHolder) {
    obstacles->obstacles = {Plain("Wide"), Plain("A")};
    obstacles->slicablesSpawnChance = 1.0f;
    obstacles->SpawnObstacle({1.5f, 0.25f, 33.0f}, false, false);
    ASSERT_EQ(obstacleHolder->transform()->childCount(), 1);
    bz::Transform* o = obstacleHolder->transform()->GetChild(0);
    EXPECT_EQ(o->position(), (bz::Vec3{1.5f, 0.25f, 33.0f}));
    EXPECT_EQ(o->rotation(), bz::Quat::Identity());
}

// One entry in a narrow section leaves the empty range [1, 1), and no entries leave [1, 0) or [0,
// 0). Nothing may be placed then, but the draws still happen, so the length of a list does not
// change how many numbers are used up.
TEST_F(ObstacleTest, ThinListsPlaceNothingButKeepTheDraws) {
    struct Case {
        int obstacleCount;
        bool wide, upper;
    };
    for (const Case c : {Case{1, false, false}, Case{0, false, false}, Case{0, false, true}, Case{0, true, false}}) {
        obstacles->obstacles.clear();
        for (int i = 0; i < c.obstacleCount; ++i) obstacles->obstacles.push_back(Plain("O"));
        obstacles->slicablePrefabs.clear();
        obstacles->slicablesSpawnChance = 0.0f;  // a sliceable is asked for every time
        bz::Random::InitState(9);
        obstacles->SpawnObstacle({0.0f, 0.0f, 10.0f}, c.wide, c.upper);
        EXPECT_EQ(obstacleHolder->transform()->childCount(), 0);
        const bz::Random::State after = bz::Random::state();
        bz::Random::InitState(9);
        // The whole order of draws: obstacle index, sliceable chance, sliceable index over the
        // empty list, then ahead or behind. Returning early on an empty list would leave out the
        // later ones and break the match.
        bz::Random::Range(c.wide ? 0 : 1, c.obstacleCount);
        bz::Random::value();
        bz::Random::Range(0, 0);
        bz::Random::Range(0, 2);
        EXPECT_EQ(after, bz::Random::state()) << c.obstacleCount;
    }
}

// Twice the spacing of 3 is 6, so a marker at z 100 gives 94 or 106. SpawnSlicable is called
// directly, which keeps obstacles out of the child count.
TEST_F(ObstacleTest, SliceableStandsTwiceTheSpacingAheadOrBehindInTheMarkersLane) {
    obstacles->slicablePrefabs = {Plain("Crate"), Plain("Barrel")};
    // The value is a threshold the draw has to reach, so 0 lets each seed place a piece and the
    // count of 1 below can be asserted every round.
    obstacles->slicablesSpawnChance = 0.0f;
    obstacles->spacing = 3.0f;
    std::set<float> zs;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        bz::Random::InitState(seed);
        obstacles->SpawnSlicable({-1.25f, 0.0f, 100.0f});
        ASSERT_EQ(obstacleHolder->transform()->childCount(), 1);
        const bz::Vec3 p = obstacleHolder->transform()->GetChild(0)->position();
        EXPECT_FLOAT_EQ(p.x, -1.25f);
        zs.insert(p.z);
        ClearHolder();
    }
    // 94 and 106 are whole numbers that a float holds exactly, so the set can be compared without
    // a tolerance. Both must turn up within the forty seeds.
    EXPECT_EQ(zs, (std::set<float>{94.0f, 106.0f}));
}

// A higher slicablesSpawnChance places fewer pieces, which is why other tests set 1 to keep
// sliceables out. The holder is not cleared in the loop, so a single placement at any seed would
// show at the end.
TEST_F(ObstacleTest, SpawnChanceOfOneAlmostNeverPlaces) {
    obstacles->slicablePrefabs = {Plain("Crate")};
    obstacles->slicablesSpawnChance = 1.0f;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        bz::Random::InitState(seed);
        obstacles->SpawnSlicable({0.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(obstacleHolder->transform()->childCount(), 0) << "only a draw of exactly 1 places one";
}

// With neither flag set an obstacle turns about y in place; groundSpinner makes it roll about z
// and travel in x; spikes hold it still. The angles that should not change are checked too, so a
// turn about the wrong axis fails.
TEST_F(ObstacleTest, SpikesStaySpinnersTurnAboutYGroundSpinnersAboutZAndSweep) {
    obstacles->obstacles = {ObstacleTemplate("Spikes", false, true, 0.0f), ObstacleTemplate("Spinner", false, false, 0.0f),
                            ObstacleTemplate("Ground", true, false, 1.8f)};
    obstacles->slicablesSpawnChance = 1.0f;
    auto lay = [&](int i) {
        bz::GameObject* o = world.Instantiate(*obstacles->obstacles[i], obstacleHolder->transform());
        // Far down the road, so the parts are not switched off for being behind the runner while
        // they are measured.
        o->transform()->SetPositionAndRotation({0.0f, 0.0f, 200.0f}, bz::Quat::Identity());
        return o->transform()->GetChild(0);
    };
    bz::Transform* spikes = lay(0);
    bz::Transform* spinner = lay(1);
    bz::Transform* ground = lay(2);
    const bz::Vec3 spikesAt = spikes->position();
    StepSeconds(0.5f);
    EXPECT_EQ(spikes->position(), spikesAt);
    EXPECT_EQ(spikes->rotation(), bz::Quat::Identity());
    const bz::Vec3 se = spinner->eulerAngles();
    EXPECT_GT(se.y, 60.0f) << "0.7 turns a second: about 120 degrees in half a second";
    EXPECT_NEAR(se.x, 0.0f, 1e-3f);
    EXPECT_NEAR(se.z, 0.0f, 1e-3f);
    const bz::Vec3 ge = ground->eulerAngles();
    EXPECT_GT(ge.z, 60.0f);
    EXPECT_NEAR(ge.y, 0.0f, 1e-3f);
    // The sweep: 1.8 to -1.8 in 2 seconds (at 0.5 sweeps a second), then back.
    StepSeconds(1.55f);
    // The steps add up: 0.5 + 1.55 s is just past the turning point at two seconds, and two more
    // seconds bring the part back near 1.8. The z check shows that it travels straight across the
    // road.
    EXPECT_NEAR(ground->position().x, -1.8f, 0.05f);
    StepSeconds(2.0f);
    EXPECT_NEAR(ground->position().x, 1.8f, 0.1f);
    EXPECT_NEAR(ground->position().z, 200.0f, 1e-3f);
}

// Turning and sweeping go with the physics step: after the same game time a spinner stands
// where it stands at 1/60 s, whatever the frame time (a frame's rest at the start of each
// round would lose up to a third of a second at long frames).
TEST_F(ObstacleTest, SpinnersStandAtTheSamePlaceAfterTheSameTimeAtAnyFrameTime) {
    obstacles->obstacles = {ObstacleTemplate("Spinner", false, false, 0.0f), ObstacleTemplate("Ground", true, false, 1.8f)};
    struct Pose {
        float spinnerYaw, groundRoll, groundX;
    };
    // Lays a fresh pair, runs it, reads the pose and removes the pair, so each run starts from the
    // same pose. The same 3 s take 432 frames at 1/144 s and 9 at 1/3 s.
    auto play = [&](float dt) {
        bz::Transform* parts[2];
        bz::GameObject* laid[2];
        for (int i = 0; i < 2; ++i) {
            laid[i] = world.Instantiate(*obstacles->obstacles[i], obstacleHolder->transform());
            laid[i]->transform()->SetPositionAndRotation({0.0f, 0.0f, 200.0f}, bz::Quat::Identity());
            parts[i] = laid[i]->transform()->GetChild(0);
        }
        // 3 s is a whole number of frames at every frame time below, and 150 steps; a round of
        // the sweep takes 2 s, so the ground spinner is on its way back.
        StepSeconds(3.0f, dt);
        // At 0.7 turns a second, 3 s make 2.1 turns, so the yaw is 36 degrees off a full turn,
        // clear of the wrap at 360 where a plain difference would jump. The sweep is then near
        // mid-road and moving: losing 0.1 s would shift it by about 0.18, well over the tolerance
        // of 0.05.
        const Pose pose{parts[0]->eulerAngles().y, parts[1]->eulerAngles().z, parts[1]->position().x};
        for (bz::GameObject* o : laid) world.Destroy(o);
        Step();
        return pose;
    };
    // The reference is itself a run, so the test asks for agreement between frame times and not
    // for an absolute angle.
    const Pose reference = play(1.0f / 60.0f);
    for (float dt : {1.0f / 144.0f, 1.0f / 7.0f, 0.25f, 1.0f / 3.0f}) {
        const Pose pose = play(dt);
        // Within a step's move: 0.02 s is 5 degrees of a turn and 0.04 units of the sweep.
        EXPECT_NEAR(pose.spinnerYaw, reference.spinnerYaw, 6.0f) << "frame " << dt;
        EXPECT_NEAR(pose.groundRoll, reference.groundRoll, 6.0f) << "frame " << dt;
        EXPECT_NEAR(pose.groundX, reference.groundX, 0.05f) << "frame " << dt;
    }
}

// The motion an obstacle reports is the motion it makes: the built-in player foresees
// obstacles by it alone.
TEST_F(ObstacleTest, TheMotionAnObstacleReportsIsTheMotionItMakes) {
    struct Case {
        const char* name;
        bool groundSpinner, spikes;
        bool turns, sweeps;
    };
    // The last case sets both flags: spikes win, and the obstacle neither turns nor sweeps.
    const Case cases[] = {
        {"spikes", false, true, false, false},
        {"spinner", false, false, true, false},
        {"ground spinner", true, false, true, true},
        {"spikes flagged as a ground spinner", true, true, false, false},
    };
    for (const Case& c : cases) {
        obstacles->obstacles = {ObstacleTemplate(c.name, c.groundSpinner, c.spikes, 1.8f)};
        bz::GameObject* o = world.Instantiate(*obstacles->obstacles[0], obstacleHolder->transform());
        o->transform()->SetPositionAndRotation({0.0f, 0.0f, 200.0f}, bz::Quat::Identity());
        bz::Transform* part = o->transform()->GetChild(0);
        // Read before any time passes, so the report has to follow from the obstacle's settings
        // and not from movement already made.
        const ObstacleController::Motion m = part->GetComponent<ObstacleController>()->motion();
        EXPECT_EQ(m.turns, c.turns) << c.name;
        EXPECT_EQ(m.sweeps, c.sweeps) << c.name;
        const bz::Vec3 at = part->position();
        // Half a second is about a third of a turn and 0.9 units of sweep, so either motion shows
        // clearly. A time that made a whole turn would bring the rotation back to identity and
        // hide it.
        StepSeconds(0.5f);
        EXPECT_EQ(part->rotation() != bz::Quat::Identity(), c.turns) << c.name;
        EXPECT_EQ(std::fabs(part->position().x - at.x) > 0.1f, c.sweeps) << c.name;
        world.Destroy(o);
        Step();
    }
}

TEST_F(ObstacleTest, RunnerContactHalvesTheSawsOnceAndTheObstacleVanishes) {
    obstacles->obstacles = {ObstacleTemplate("Spikes", false, true)};
    ObstacleController* c = LayFirstAt(50.0f);
    PopText* pop = AddPop();
    Step();
    rig->scaleLevel = 5.0f;
    // The ignored layers go first, on the same obstacle: if one of them counted, the level would
    // drop and the obstacle would vanish before the runner's contact.
    for (int layer : {Layers::chainsaw, Layers::enemy, 0}) bz::PhysicsDispatch::TriggerEnter(*c, *ColliderOn(layer));
    EXPECT_FLOAT_EQ(rig->scaleLevel, 5.0f);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_FALSE(pop->gameObject()->activeSelf());
    bz::Vibration::SetMobilePlatformForTests(true);
    bz::PhysicsDispatch::TriggerEnter(*c, *player->GetComponent<bz::CapsuleCollider>());
    EXPECT_EQ(bz::Vibration::calls(), (std::vector<int>{100})) << "an obstacle buzzes strongly";
    bz::Vibration::Reset();
    EXPECT_TRUE(pop->gameObject()->activeSelf());
    EXPECT_EQ(pop->GetComponent<bz::Text>()->text(), "/2 Size");
    // Subtracting gives 5 - 2 = 3 where halving would give 2.5, so this value tells the two apart.
    // What is left is enough for the game to go on.
    EXPECT_FLOAT_EQ(rig->scaleLevel, 3.0f) << "divide by 2: the divisor is subtracted";
    EXPECT_FALSE(c->gameObject()->activeSelf());
    EXPECT_EQ(obstacles->obstaclesHit, 1);
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
}

// The hit is heard where it happens and its pop reads as bad news, as a red gate's does.
TEST_F(ObstacleTest, AnObstacleHitIsHeardAndPopsInTheBadColour) {
    AddSounds({{SoundType::ObstacleHit, "obstacle_hit"}});
    obstacles->obstacles = {ObstacleTemplate("Spikes", false, true)};
    ObstacleController* c = LayFirstAt(50.0f);
    PopText* pop = AddPop();
    Step();
    // Enough to live through the hit, so the contact is not a loss as well and the hit's sound can
    // be expected alone.
    rig->scaleLevel = 5.0f;
    bz::PhysicsDispatch::TriggerEnter(*c, *player->GetComponent<bz::CapsuleCollider>());
    ASSERT_EQ(Sounding(), std::vector<std::string>{"obstacle_hit"});
    // The contact is handed over while the obstacle is laid at z 50 and the runner is elsewhere,
    // so the check can tell that the sound is placed at the runner and not at the obstacle.
    EXPECT_EQ(bz::AudioSystem::Of(world).oneShots().front().position, player->transform()->position());
    EXPECT_EQ(pop->GetComponent<bz::Text>()->color(), pop->badColor);
}

// No step runs between the two contacts, so the loss has to block the second at once and not from
// the next frame. Obstacle b staying active shows that its contact was ignored, since a hit that
// counts hides the obstacle.
TEST_F(ObstacleTest, RunnerAtSizeOneIsCutDownAndLateContactsDoNothing) {
    obstacles->obstacles = {ObstacleTemplate("Spikes", false, true)};
    ObstacleController* a = LayFirstAt(50.0f);
    ObstacleController* b = LayFirstAt(60.0f);
    Step();
    bz::Collider* runnerBox = player->GetComponent<bz::CapsuleCollider>();
    bz::PhysicsDispatch::TriggerEnter(*a, *runnerBox);
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_EQ(gameManager->lossCause(), LossCause::Obstacle) << "the loss panel names the obstacle, not a gate";
    // A spinner sweeping into the dead runner: no second loss, the saws are not thrown again.
    bz::PhysicsDispatch::TriggerEnter(*b, *runnerBox);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    // A second loss would leave the state at GameOver just the same, so the Fail events are
    // counted.
    int fails = 0;
    for (const bz::AnalyticsEvent& e : bz::Analytics::events()) fails += e.kind == bz::LevelEventKind::Fail;
    EXPECT_EQ(fails, 1);
}

TEST_F(ObstacleTest, ObstaclesFarBehindTheRunnerStop) {
    obstacles->obstacles = {ObstacleTemplate("Spinner", false, false)};
    ObstacleController* c = LayFirstAt(5.0f);
    // Keeps physics from carrying the runner away from the positions set below. With the obstacle
    // at z 5, a runner at 30 is 25 ahead and leaves it on; at 35.5 the gap is 30.5, just past the
    // limit.
    body->isKinematic = true;
    player->transform()->SetPosition({0.0f, 0.0f, 30.0f});
    Step(3);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    player->transform()->SetPosition({0.0f, 0.0f, 35.5f});
    Step();
    EXPECT_FALSE(c->gameObject()->activeSelf()) << "30 units behind: switched off, its motion with it";
}

TEST_F(ObstacleTest, TrampolineLaunchesTheRunnerOnce) {
    bz::GameObject* jump = Obj("Trampoline");
    jump->transform()->SetPosition({0.0f, 0.0f, 60.0f});  // clear of the runner's own contacts
    jump->AddComponent<bz::BoxCollider>()->isTrigger = true;
    auto* t = jump->AddComponent<TrampolineController>();
    bz::GameObject* target = Obj("Target");
    target->transform()->SetPosition({0.0f, 0.0f, 18.0f});
    t->jumpTarget = target->transform();
    Step();
    for (int layer : {Layers::enemy, Layers::chainsaw}) bz::PhysicsDispatch::TriggerEnter(*t, *ColliderOn(layer));
    EXPECT_FALSE(t->activated);
    EXPECT_FALSE(runner->isJumping());
    bz::PhysicsDispatch::TriggerEnter(*t, *player->GetComponent<bz::CapsuleCollider>());
    EXPECT_TRUE(t->activated);
    EXPECT_TRUE(runner->isJumping());
    const float vy = body->velocity().y;
    EXPECT_GT(vy, 5.0f);
    // Ends the first jump, so that the runner's own jumping state cannot be what stops a second
    // launch. If the velocity then stays 0, it is the trampoline's activated flag that holds.
    body->SetVelocity({0.0f, 0.0f, 0.0f});
    Step();  // the runner has landed: it could be launched again
    ASSERT_FALSE(runner->isJumping());
    bz::PhysicsDispatch::TriggerEnter(*t, *player->GetComponent<bz::CapsuleCollider>());
    EXPECT_FLOAT_EQ(body->velocity().y, 0.0f) << "a trampoline launches at most once";
}

TEST_F(ObstacleTest, SceneryBurstsOnItsFirstSawContactOnly) {
    // Managers made from templates, so that their creation steps see the tables.
    auto inner = std::make_shared<bz::Material>(bz::ColorRGBA{1.0f, 0.0f, 0.5f, 1.0f});
    // Removed at once, so the old managers are gone before their replacements are created.
    world.DestroyImmediate(enemyManager);
    world.DestroyImmediate(effects);
    world.Instantiate(*MakeTemplate("Enemies", [&](bz::Template& t) {
        t.root()->AddComponent<EnemyManager>()->innerSlicedMats = {inner};
    }));
    // The fixture's pointer is moved to the new manager because activeSlices reads the pool
    // through it.
    effects = world.Instantiate(*MakeTemplate("Effects", [&](bz::Template& t) {
                  t.root()->AddComponent<EffectsManager>()->effectModels = {{EffectType::ObjectSlice, Plain("Slice")}};
              }))->GetComponent<EffectsManager>();
    RayFireBombManager* bombs = world.Instantiate(*MakeTemplate("Bombs", [&](bz::Template& t) {
                                    auto* m = t.root()->AddComponent<RayFireBombManager>();
                                    m->bombPrefab = Plain("Bomb");
                                    // With two bombs a repeated burst has a spare one to switch
                                    // on. With a single bomb it could reuse the active one, and
                                    // the count would stay at 1.
                                    m->bombsCount = 2;
                                }))->GetComponent<RayFireBombManager>();
    bz::GameObject* crate = Obj("Crate");
    crate->transform()->SetPosition({1.0f, 0.0f, 70.0f});
    crate->SetLayer(Layers::environmentRF);
    auto* breakable = crate->AddComponent<bz::Breakable>();
    auto* env = crate->AddComponent<EnvironmentRFController>();
    Step();
    EXPECT_EQ(breakable->innerMaterial, inner) << "cut faces take a material from the enemies' table";

    // Pooled objects exist before they are used and are switched on for a burst, so the number of
    // active ones counts the bursts. An entry without an object counts as inactive.
    auto activeSlices = [&] {
        int n = 0;
        for (const PooledEffect& e : effects->Pool(EffectType::ObjectSlice)) n += e.obj && e.obj->activeSelf();
        return n;
    };
    auto activeBombs = [&] {
        int n = 0;
        for (const BombModel& b : bombs->pool()) n += b.obj && b.obj->activeSelf();
        return n;
    };
    for (int layer : {Layers::player, Layers::enemy}) bz::PhysicsDispatch::TriggerEnter(*env, *ColliderOn(layer));
    EXPECT_FALSE(env->isCut);
    EXPECT_EQ(activeSlices() + activeBombs(), 0);
    bz::PhysicsDispatch::TriggerEnter(*env, *ColliderOn(Layers::chainsaw, "Saw"));
    EXPECT_TRUE(env->isCut);
    ASSERT_EQ(activeSlices(), 1);
    ASSERT_EQ(activeBombs(), 1);
    // The slice effect appears 2 units above the crate's position, the bomb exactly at it.
    EXPECT_EQ(effects->Pool(EffectType::ObjectSlice)[0].obj->transform()->position(), (bz::Vec3{1.0f, 2.0f, 70.0f}));
    EXPECT_EQ(bombs->pool()[0].obj->transform()->position(), (bz::Vec3{1.0f, 0.0f, 70.0f}));
    bz::PhysicsDispatch::TriggerEnter(*env, *ColliderOn(Layers::chainsaw, "Saw2"));
    EXPECT_EQ(activeSlices(), 1) << "later saw contacts do nothing";
    EXPECT_EQ(activeBombs(), 1);
}

// SetIsPortalSection is what fills a section, and it does so during the call: the counts below are
// read straight after it, with no step between.
TEST_F(ObstacleTest, SectionFillsItselfAndLeavesOneLethalObstacle) {
    portals->bluePortal = GateTemplate(true);
    portals->redPortal = GateTemplate(false);
    obstacles->obstacles = {Plain("Wide"), Plain("A"), Plain("Last")};
    obstacles->slicablesSpawnChance = 1.0f;
    // Each call builds a template for one case. The extra road piece is created and assigned only
    // for an upper section.
    auto section = [&](bool onlyPositive, bool duo, int lethal, bool upper = false) {
        return MakeTemplate("Section", [&](bz::Template& t) {
            auto* s = t.root()->AddComponent<SectionController>();
            s->InteractableEntity = t.CreateObject("Marker", t.root()->transform());
            s->onlyPositive = onlyPositive;
            s->DuoPortals = duo;
            s->UpperSlicableRoad = upper;
            if (upper) s->extraRoadTr = t.CreateObject("Upper", t.root()->transform())->transform();
            for (int i = 0; i < lethal; ++i) s->lethalObstacles.push_back(t.CreateObject("Lethal", t.root()->transform()));
        });
    };
    auto gates = [&] { return world.FindObjectsOfType<PortalController>().size(); };
    // onlyPositive: gates even when the generator says obstacle; with DuoPortals a pair.
    for (bool duo : {false, true}) {
        bz::GameObject* plane = world.Instantiate(*section(true, duo, 0), bz::Vec3{0, 0, 40}, bz::Quat::Identity());
        plane->GetComponent<SectionController>()->SetIsPortalSection(false);
        EXPECT_EQ(gates(), duo ? 2u : 1u);
        EXPECT_EQ(obstacleHolder->transform()->childCount(), 0);
        // The gates do not go with the plane, so they are removed one by one. The controller sits
        // two levels below the gate's root, hence the climb; the step that follows lets the next
        // round count from zero.
        for (PortalController* g : world.FindObjectsOfType<PortalController>())
            world.Destroy(g->transform()->parent()->parent()->gameObject());
        Step();
    }
    // Lethal alternatives: exactly one active, whatever the template had.
    for (int n : {1, 3}) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            bz::Random::InitState(seed);
            bz::GameObject* plane = world.Instantiate(*section(false, false, n), bz::Vec3{0, 0, 60}, bz::Quat::Identity());
            SectionController* s = plane->GetComponent<SectionController>();
            s->SetIsPortalSection(false);
            // Three alternatives must come down to one, and a lone one must stay on, so the same
            // count is expected for both values of n.
            int active = 0;
            for (const auto& l : s->lethalObstacles) active += l->activeSelf();
            EXPECT_EQ(active, 1) << n;
            world.Destroy(plane);
            // Its step also completes the destruction of the plane requested just above.
            ClearHolder();
        }
    }
    // The upper road moves 2.5 to one side, and its obstacle is the last of the list.
    std::set<float> sides;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Seeding has to come before Instantiate: the side is already settled when it is read
        // below, ahead of SetIsPortalSection, so it is chosen while the section is created. Twenty
        // seeds are there to bring up both sides.
        bz::Random::InitState(seed);
        bz::GameObject* plane = world.Instantiate(*section(false, false, 0, true), bz::Vec3{0, 0, 80}, bz::Quat::Identity());
        SectionController* s = plane->GetComponent<SectionController>();
        sides.insert(s->extraRoadTr->localPosition().x);
        s->SetIsPortalSection(false);
        ASSERT_EQ(obstacleHolder->transform()->childCount(), 1);
        EXPECT_EQ(obstacleHolder->transform()->GetChild(0)->gameObject()->name(), "Last");
        world.Destroy(plane);
        ClearHolder();
    }
    EXPECT_EQ(sides, (std::set<float>{-2.5f, 2.5f}));
}

}  // namespace
}  // namespace game::test
