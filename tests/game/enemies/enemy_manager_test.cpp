/*
 * Checks the fight at the finish: enemies are made one at a time on a disc and hidden by a change
 * of layer, revealed for the fight, cut and counted, and the chest comes half a second after the
 * win. Tests build the arena, adjust the manager's settings where needed, ask for the spawn and
 * then step time to just before or after a deadline. EnemySpawnTest repeats the spawn on arenas
 * with a baked mesh to check where enemies are put.
 */
#include <cmath>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"

#include "tests/game/enemies/arena_fixture.h"

namespace game::test {
namespace {

class EnemyManagerTest : public ArenaTest {
protected:
    // Hiding is a change of layer on the renderable object, so the tests read that layer rather
    // than activeSelf. The index follows spawned() and must be below its size; the arena's kinds
    // have one renderable object each.
    int Layer(size_t i) const {
        return enemyManager->spawned()[i].enemyController->renderableObjects[0]->layer();
    }
    // The batch lets the finish's creation step see the chest and goal, which are assigned after
    // AddComponent. Nothing here turns the chest off, yet the tests expect it inactive until the
    // win calls it.
    bz::GameObject* ChestStand() {
        // A finish in the scene with a chest, so the win's call can be seen.
        world.BeginBatch();
        bz::GameObject* finishObj = Obj("Finish");
        chest = Obj("Chest", finishObj);
        chest->transform()->SetPosition({0.0f, 5.0f, 0.0f});
        goal = Obj("Goal", finishObj);
        finish = finishObj->AddComponent<FinishController>();
        finish->chest = chest;
        finish->chestGoalPosition = goal->transform();
        finish->dropTimeSuspense = 5.0f;
        world.EndBatch();
        return chest;
    }
    bz::GameObject* chest = nullptr;
    bz::GameObject* goal = nullptr;
    FinishController* finish = nullptr;
};

TEST_F(EnemyManagerTest, SpawnMakesOneAtATimeOnTheDiscAndHidesEachOneWaitLater) {
    BuildArena(3);
    const bz::Vec3 centre{2.0f, 1.0f, 50.0f};
    enemyManager->SpawnEnemiesInRadius(centre);
    // The first is made at once, inside the call, and stays visible for one wait.
    ASSERT_EQ(enemyManager->spawned().size(), 1u);
    EXPECT_EQ(Layer(0), Layers::enemy);
    enemyManager->SpawnEnemiesInRadius({100.0f, 0.0f, 0.0f});  // a second request changes nothing
    EXPECT_EQ(enemyManager->GetFinishCenter(), centre);
    // Creations at 0, 0.3, 0.6 s; hiding at 0.3, 0.6, 0.9 s (frames of 0.05 s).
    const float dt = 0.05f;
    // A row steps some more frames and then checks the totals. The running times are 5 x 0.05 =
    // 0.25 s, then 0.30, 0.60 and 0.90 s: at 0.25 s the first wait is still on, at 0.30 s the
    // first enemy is hidden as the second is made, and at 0.90 s the third is hidden with none
    // left to make.
    struct Row {
        int frames;
        size_t made;
        int hidden;
    } rows[] = {{5, 1, 0}, {1, 2, 1}, {6, 3, 2}, {6, 3, 3}};
    for (const Row& r : rows) {
        Step(r.frames, dt);
        EXPECT_EQ(enemyManager->spawned().size(), r.made) << "at " << bz::Time::time;
        int hidden = 0;
        for (size_t i = 0; i < enemyManager->spawned().size(); ++i) hidden += Layer(i) == Layers::nonRendering;
        EXPECT_EQ(hidden, r.hidden) << "at " << bz::Time::time;
    }
    EXPECT_FALSE(enemyManager->isSpawning());
    for (const EnemyModel& m : enemyManager->spawned()) {
        const bz::Vec3 p = m.obj->transform()->position();
        EXPECT_FLOAT_EQ(p.y, centre.y + 0.1f);
        EXPECT_LE(std::hypot(p.x - centre.x, p.z - centre.z), enemyManager->spawnRadius + 1e-4f);
        EXPECT_EQ(m.obj->transform()->parent(), holder->transform());
        EXPECT_NEAR(m.obj->transform()->localEulerAngles().y, 180.0f, 1e-3f);
        EXPECT_EQ(m.enemyController.get(), m.obj->GetComponent<EnemyController>());
    }
}

// Arenas as the finish lays them, with spawn discs that reach off their mesh. The mesh is
// baked at the arena's first frame, after the first enemy is made.
struct SpawnArena {
    const char* name;
    bz::Vec3 floorSize;  // a floor whose top is at y 0, centred on x 0, z 20
    bz::Vec3 block;      // the centre of a 4.1 x 0.8 x 4.1 block standing on it (too high to
                         // climb: its top is an island of mesh nobody reaches); y 0 for none
    bz::Vec3 centre;     // of the spawn disc
    float radius;
};

class EnemySpawnTest : public EnemyManagerTest, public ::testing::WithParamInterface<SpawnArena> {};

TEST_P(EnemySpawnTest, EnemiesAreMadeOnlyWhereTheMeshIs) {
    const SpawnArena& c = GetParam();
    BuildArena(60);
    // With no wait between creations, 60 enemies fit into the one second stepped below; the 0.3 s
    // wait of the first test would take 59 x 0.3 = 17.7 s.
    enemyManager->delayedDeactivationTime = 0.0f;
    enemyManager->spawnRadius = c.radius;
    world.BeginBatch();
    bz::GameObject* arena = Obj("Finish");
    arena->transform()->SetPosition({0.0f, 0.0f, 20.0f});
    bz::GameObject* floor = Obj("Floor", arena);
    floor->transform()->SetPosition({0.0f, -c.floorSize.y * 0.5f, 20.0f});
    floor->AddComponent<bz::BoxCollider>()->size = c.floorSize;
    const bool blocked = c.block.y > 0.0f;
    if (blocked) {
        bz::GameObject* end = Obj("FinalCollider", arena);
        end->transform()->SetPosition(c.block);
        end->AddComponent<bz::BoxCollider>()->size = {4.1f, 0.8f, 4.1f};
    }
    arena->AddComponent<FinishController>();
    auto* surface = arena->AddComponent<bz::NavMeshSurface>();
    surface->collectObjects = bz::NavCollectObjects::Children;
    surface->size = {c.floorSize.x + 4.0f, 6.0f, c.floorSize.z + 4.0f};
    surface->agentRadius = 0.45f;
    // The block is 0.8 high, above this limit, so the mesh on the floor does not join the one on
    // top of it. The agent radius also keeps the mesh about 0.45 from the floor's sides, which
    // leaves the two-unit lane roughly 1.1 wide.
    surface->maxClimb = 0.3f;
    surface->voxelSize = 0.25f;
    world.EndBatch();
    enemyManager->SpawnEnemiesInRadius(c.centre);
    StepSeconds(1.0f);
    ASSERT_EQ(enemyManager->spawned().size(), 60u);
    const bz::NavSystem& nav = bz::NavSystem::Of(world);
    ASSERT_NE(nav.mesh(), nullptr);
    int nearTheEdge = 0;
    for (size_t i = 0; i < enemyManager->spawned().size(); ++i) {
        const bz::Vec3 p = enemyManager->spawned()[i].obj->transform()->position();
        SCOPED_TRACE(::testing::Message() << "enemy " << i << " at (" << p.x << ", " << p.z << ")");
        EXPECT_FLOAT_EQ(p.y, c.centre.y + 0.1f);
        EXPECT_LE(std::hypot(p.x - c.centre.x, p.z - c.centre.z), enemyManager->spawnRadius + 1e-3f);
        bz::Vec3 hit;
        // The point is 0.1 above the floor, so a reach of 0.15 leaves little room sideways, and
        // the height of the hit rules out mesh that is not the floor's.
        EXPECT_TRUE(nav.SamplePosition(p, 0.15f, hit) && std::fabs(hit.y) < 0.05f) << "not on the floor's mesh";
        if (blocked) {
            EXPECT_FALSE(std::fabs(p.x - c.block.x) < 2.05f && std::fabs(p.z - c.block.z) < 2.05f) << "on the block";
        }
        EXPECT_LT(std::fabs(p.x), c.floorSize.x * 0.5f) << "past the floor's side";
        // Counts enemies within 1 unit of a side, or within 3.5 of the block's centre on both
        // axes, 1.45 from its face. On the 20-unit floor the side band is |x| above 9; on the
        // two-unit lane it is |x| above 0, so there practically the whole lane counts.
        nearTheEdge += std::fabs(p.x) > c.floorSize.x * 0.5f - 1.0f ||
                       (blocked && std::fabs(p.x - c.block.x) < 3.5f && std::fabs(p.z - c.block.z) < 3.5f);
    }
    EXPECT_GT(nearTheEdge, 0) << "the disc's end by the block or the side is still used";
}

INSTANTIATE_TEST_SUITE_P(
    Arenas, EnemySpawnTest,
    ::testing::Values(
        // The disc reaches over the block at the far end and past the floor's left side.
        SpawnArena{"BlockAndSide", {20.0f, 1.0f, 20.0f}, {-2.0f, 0.4f, 26.5f}, {-2.0f, 0.0f, 20.0f}, 9.0f},
        // A lane two units wide: most of the disc is off it, the first enemy too.
        SpawnArena{"NarrowLane", {2.0f, 1.0f, 20.0f}, {}, {0.0f, 0.0f, 20.0f}, 9.0f}),
    [](const ::testing::TestParamInfo<SpawnArena>& info) { return std::string(info.param.name); });

TEST_F(EnemyManagerTest, TheEyeKindIsCappedAndAKindlessSpawnStopsShort) {
    BuildArena(40);
    enemyManager->delayedDeactivationTime = 0.0f;
    enemyManager->maxEyeEnemiesCount = 5;
    enemyManager->SpawnEnemiesInRadius({});
    StepSeconds(1.0f);
    ASSERT_EQ(enemyManager->spawned().size(), 40u);
    int eyes = 0;
    // Copies keep the name of their kind, which tells the two apart. Once the cap is met the rest
    // come from the other kind, so the total still reaches 40.
    for (const EnemyModel& m : enemyManager->spawned()) eyes += m.obj->name() == "Eye";
    EXPECT_LE(eyes, 5);
    EXPECT_GT(eyes, 0);
}

TEST_F(EnemyManagerTest, WithOnlyTheEyeKindTheSpawnStopsAtTheCapAndTheWinNeedsOnlyThoseMade) {
    BuildArena(8);
    enemyManager->delayedDeactivationTime = 0.0f;
    enemyManager->maxEyeEnemiesCount = 2;
    enemyManager->enemies = {eyeKind};
    enemyManager->SpawnEnemiesInRadius({});
    StepSeconds(1.0f);
    // Eight are asked for, but after two no kind is left to make, so the spawn ends and the win
    // needs 2 kills, not 8.
    EXPECT_EQ(enemyManager->spawned().size(), 2u);
    EXPECT_FALSE(enemyManager->isSpawning());
    EXPECT_EQ(enemyManager->enemiesLeft(), 2) << "only the enemies made have to be killed";
}

// Every enemy made is cut while the spawn still runs, and then the spawn stops short (only
// the eye kind, capped at two): the fight is won when the spawn ends, and the chest comes.
TEST_F(EnemyManagerTest, ASpawnThatStopsShortAfterEveryEnemyMadeIsCutStillBringsTheChest) {
    BuildArena(8);
    ChestStand();
    // Makes enemies at 0 and 0.5 s. At 0.6 s the second wait still has 0.4 s to go, so both can be
    // cut while isSpawning is true; the spawn finds no kind left only when that wait ends, at
    // about 1.0 s.
    enemyManager->delayedDeactivationTime = 0.5f;
    enemyManager->maxEyeEnemiesCount = 2;
    enemyManager->enemies = {eyeKind};
    enemyManager->SpawnEnemiesInRadius({0.0f, 0.0f, 30.0f});
    enemyManager->EnterFight();
    StepSeconds(0.6f);
    ASSERT_EQ(enemyManager->spawned().size(), 2u);
    ASSERT_TRUE(enemyManager->isSpawning());
    for (const EnemyModel& m : enemyManager->spawned()) enemyManager->RemoveEnemy(m.obj->transform());
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 2);
    EXPECT_FALSE(enemyManager->chestCalled()) << "the spawn may still bring more";
    StepSeconds(1.0f);
    EXPECT_FALSE(enemyManager->isSpawning());
    // The fight is won only when the spawn ends, so the chest's half-second delay starts then;
    // this second covers it.
    StepSeconds(1.0f);
    EXPECT_TRUE(enemyManager->chestCalled());
    EXPECT_TRUE(chest->activeSelf());
}

TEST_F(EnemyManagerTest, RevealGoesOneAtATimeAndLateEnemiesStayInSight) {
    BuildArena(3);
    enemyManager->SpawnEnemiesInRadius({});
    StepSeconds(1.0f);
    enemyManager->ActivateEnemies();
    EXPECT_EQ(Layer(0), Layers::enemy);  // the first at once
    EXPECT_EQ(Layer(1), Layers::nonRendering);
    Step(2, 0.05f);
    EXPECT_EQ(Layer(1), Layers::enemy);
    EXPECT_EQ(Layer(2), Layers::nonRendering);
    enemyManager->ActivateEnemies();  // a second call changes nothing
    Step(2, 0.05f);
    EXPECT_EQ(Layer(2), Layers::enemy);
}

TEST_F(EnemyManagerTest, AnActivationBeforeTheSpawnLeavesNoEnemyHiddenForTheFight) {
    BuildArena(4);
    enemyManager->ActivateEnemies();
    enemyManager->SpawnEnemiesInRadius({});
    // Four enemies 0.3 s apart are made by 0.9 s and would be hidden by 1.2 s, so any hiding would
    // have happened within these two seconds.
    StepSeconds(2.0f);
    ASSERT_EQ(enemyManager->spawned().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Layer(i), Layers::enemy) << i;
}

TEST_F(EnemyManagerTest, KillsAreCountedOnceShownAndTheLastCallsTheChestHalfASecondLater) {
    BuildArena(3);
    ChestStand();
    enemyManager->delayedDeactivationTime = 0.0f;
    enemyManager->SpawnEnemiesInRadius({0.0f, 0.0f, 30.0f});
    Step(3);
    ASSERT_EQ(enemyManager->spawned().size(), 3u);
    bz::Transform* a = enemyManager->spawned()[0].obj->transform();
    bz::Transform* b = enemyManager->spawned()[1].obj->transform();
    bz::Transform* c = enemyManager->spawned()[2].obj->transform();
    const float t0 = bz::Time::time;
    enemyManager->RemoveEnemy(a);
    enemyManager->RemoveEnemy(a);  // the same body twice counts once
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 1);
    EXPECT_EQ(enemiesText->text(), "1/3");
    enemyManager->RemoveEnemy(b);
    // Keeps the last kill 2 s behind the first two, so that the bodies' removal times can be told
    // apart further down.
    StepSeconds(2.0f);
    enemyManager->RemoveEnemy(c);
    EXPECT_EQ(enemiesText->text(), "3/3");
    EXPECT_EQ(enemyManager->enemiesLeft(), 0);
    EXPECT_FALSE(chest->activeSelf());
    StepSeconds(0.45f);
    EXPECT_FALSE(chest->activeSelf());
    Step(6);
    EXPECT_TRUE(chest->activeSelf()) << "the chest half a second after the last kill";
    EXPECT_TRUE(enemyManager->chestCalled());
    // Bodies go ten seconds after their kill, the last one ten and a half.
    StepSeconds(10.0f - (bz::Time::time - t0) - 0.1f);
    // Time now stands about 9.9 s after the first kills, whatever the frames before added up to.
    // Twelve more frames pass 10 s and take the first two bodies; the third, killed about 2 s
    // later, is due at about 2 + 10.5 = 12.5 s.
    EXPECT_TRUE(a->gameObject()->activeSelf());
    Step(12);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(c->gameObject()->activeSelf());
    StepSeconds(2.5f);
    EXPECT_FALSE(c->gameObject()->activeSelf());
    // A kill after the count is complete changes nothing.
    bz::GameObject* late = Obj("Late");
    enemyManager->RemoveEnemy(late->transform());
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 3);
    EXPECT_EQ(enemiesText->text(), "3/3");
    StepSeconds(11.0f);
    EXPECT_TRUE(late->activeSelf());
}

TEST_F(EnemyManagerTest, AnEmptyArenaBringsTheChestHalfASecondAfterTheFinishLineAndOnlyOnce) {
    BuildArena(0);
    ChestStand();
    enemyManager->SpawnEnemiesInRadius({});
    Step();
    finish->EnterFinish();
    // With no enemies to kill, entering the finish is what starts the wait: 0.4 s is short of the
    // half second, 0.4 + 0.2 = 0.6 s is past it.
    StepSeconds(0.4f);
    EXPECT_FALSE(chest->activeSelf());
    StepSeconds(0.2f);
    EXPECT_TRUE(chest->activeSelf());
    EXPECT_TRUE(finish->isDropping());
    finish->EnterFinish();
    enemyManager->EnterFight();
    StepSeconds(1.0f);
    EXPECT_TRUE(enemyManager->chestCalled());
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 0);
}

TEST_F(EnemyManagerTest, GameOverStopsTheSpawnAndTheLastMadeStaysVisible) {
    BuildArena(5);
    enemyManager->SpawnEnemiesInRadius({});
    StepSeconds(0.35f);  // two made, the first hidden
    ASSERT_EQ(enemyManager->spawned().size(), 2u);
    // GameOver is ignored before StartGame, so the run has to start first. The loss comes at 0.35
    // s, ahead of 0.6 s, when the third enemy would be made and the second hidden.
    gameManager->StartGame();
    gameManager->GameOver();
    StepSeconds(3.0f);
    EXPECT_EQ(enemyManager->spawned().size(), 2u);
    EXPECT_EQ(Layer(0), Layers::nonRendering);
    EXPECT_EQ(Layer(1), Layers::enemy);
}

TEST_F(EnemyManagerTest, RewardTextAndRandomTables) {
    BuildArena(1);
    enemyManager->InstantiateRewardText({1.0f, 2.0f, 3.0f}, 10);
    const auto& pool = effects->Pool(EffectType::RewardEffect);
    int shown = 0;
    for (const auto& e : pool) {
        if (!e.obj->activeSelf()) continue;
        ++shown;
        EXPECT_EQ(e.obj->transform()->position(), (bz::Vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(e.obj->GetComponent<bz::WorldText>()->text, "+$10");
    }
    EXPECT_EQ(shown, 1);
    bool sawA = false, sawB = false;
    // If both materials are equally likely, 40 draws miss one of them with a chance of 2 x 0.5^40,
    // about two in a trillion.
    for (int i = 0; i < 40; ++i) {
        auto m = enemyManager->GetRandomInnerMat();
        sawA |= m == innerA;
        sawB |= m == innerB;
        const bz::ColorRGBA c = enemyManager->GetRandomEnemyColor();
        EXPECT_TRUE(c == enemyManager->enemyColors[0] || c == enemyManager->enemyColors[1]);
    }
    EXPECT_TRUE(sawA && sawB);
}

}  // namespace
}  // namespace game::test
