#include <vector>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/services/random.h"
#include "tests/game/enemies/arena_fixture.h"

namespace game::test {
namespace {

class EnemyTest : public ArenaTest {
protected:
    void Fight() {
        BuildArena(1);
        runner->forwardMovementSpeed = 0.0f;
        gameManager->StartGame();
        Step();
    }
    // Puts the enemy so that its trigger overlaps saw i's cutting collider and nothing of
    // the runner's own body.
    void OntoCutter(EnemyController* e, int i = 1) {
        const bz::Vec3 c = CutterPosition(i);
        e->transform()->SetPosition({c.x + (i == 1 ? 0.3f : -0.3f), c.y - 1.0f, c.z});
        Step();
    }
    // A square floor of side `size` centred on x 0 and z, its top at y 0, with a surface that
    // bakes it for the agents at its first frame.
    void NavFloor(float z, float size, float voxel) {
        world.BeginBatch();
        bz::GameObject* floor = Obj("Floor");
        floor->transform()->SetPosition({0.0f, -0.5f, z});
        floor->AddComponent<bz::BoxCollider>()->size = {size, 1.0f, size};
        auto* surface = floor->AddComponent<bz::NavMeshSurface>();
        surface->size = {size + 2.0f, 6.0f, size + 2.0f};
        surface->voxelSize = voxel;
        world.EndBatch();
    }
};

TEST_F(EnemyTest, ContactsCostTwentyEachAndTheFifthKillsTheRunnerOnlyWhileStarted) {
    BuildArena(1);
    runner->forwardMovementSpeed = 0.0f;
    EnemyController* e = PlaceEnemy({0.0f, 0.0f, 10.0f});
    // Before the start a touch does nothing.
    e->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(runner->currentHealth(), 100.0f);
    gameManager->StartGame();
    for (int hit = 1; hit <= 5; ++hit) {
        // The enemy still stands in the runner from the check before the start, so each round
        // first takes it ten units away and then back. That gives one new contact a round, and the
        // health goes 80, 60, 40, 20, 0.
        e->transform()->SetPosition({0.0f, 0.0f, 10.0f});
        Step(2);
        e->transform()->SetPosition({0.0f, 0.0f, 0.0f});
        Step(2);
        EXPECT_EQ(runner->currentHealth(), 100.0f - 20.0f * hit) << hit;
        if (hit == 4) {
            EXPECT_NEAR(healthBar->fillAmount, 0.2f, 1e-6f);
        }
    }
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_TRUE(animator->GetBool("dead"));
    EXPECT_TRUE(e->alive) << "a touch never kills the enemy";
    e->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    Step();
    e->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(runner->currentHealth(), 0.0f) << "after the loss nothing more";
}

TEST_F(EnemyTest, ACutPaysCoinsShowsTheRewardCountsAndLeavesRemainsOnce) {
    Fight();
    EnemyController* e = PlaceEnemy({0.0f, 0.0f, 20.0f});
    const int coinsBefore = rig->currentCoins();
    OntoCutter(e);
    EXPECT_FALSE(e->alive);
    EXPECT_EQ(rig->currentCoins(), coinsBefore + 10);
    // The total must also have reached the settings; the default of -1 makes a missing key fail
    // the comparison.
    EXPECT_EQ(bz::Settings::GetInt("key_coins", -1), coinsBefore + 10);
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 1);
    int texts = 0;
    // The pool may also hold idle effects, so only active ones are looked at, and each matching
    // text adds 1. A sum of 2 would mean the reward was shown twice.
    for (const auto& fx : effects->Pool(EffectType::RewardEffect))
        if (fx.obj->activeSelf()) texts += fx.obj->GetComponent<bz::WorldText>()->text == "+$10";
    EXPECT_EQ(texts, 1);
    // The blade cut the body: the enemy's object makes way for remains holding its pieces.
    bz::GameObject* left = e->slicedRemains();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(e->gameObject()->activeSelf());
    auto* sliced = left->GetComponent<EnemySlicedController>();
    ASSERT_NE(sliced, nullptr);
    EXPECT_EQ(sliced->ragdollRbs.size(), 2u);
    ASSERT_EQ(sliced->skinnedMeshRenderers.size(), 2u);
    for (const auto& r : sliced->skinnedMeshRenderers) {
        ASSERT_GE(r->materials().size(), 2u);
        const bz::ColorRGBA inner = r->materials()[1]->color;
        EXPECT_TRUE(inner == innerA->color || inner == innerB->color) << "the cut face shows an inner material";
    }
    // Staying in the saw, or coming back, pays nothing more.
    Step(5);
    EXPECT_EQ(rig->currentCoins(), coinsBefore + 10);
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 1);
}

// What the player sees, hears and feels in the fight: a touch is heard as a hit and buzzes on
// a phone; a cut sprays blood above the enemy, sounds the cut and rings the coins.
TEST_F(EnemyTest, TouchesAndCutsAreSeenHeardAndFelt) {
    Fight();
    ReplaceEffects({EffectType::Blood});
    AddSounds({{SoundType::EnemyHit, "enemy_hit"}, {SoundType::EnemyCut, "enemy_cut"}, {SoundType::Coin, "coin"}});
    struct Case {
        const char* what;
        bool cut;
        std::vector<std::string> sounds;
        size_t blood;
        std::vector<int> buzz;
    };
    const Case cases[] = {
        {"a touch", false, {"enemy_hit"}, 0, {100}},
        {"a cut", true, {"enemy_cut", "coin"}, 1, {50}},  // the blood buzzes a little
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyController* e = PlaceEnemy({0.0f, 0.0f, 20.0f});
        Step();
        bz::Vibration::Reset();
        bz::Vibration::SetMobilePlatformForTests(true);
        ASSERT_TRUE(Sounding().empty());
        if (c.cut) {
            OntoCutter(e);
        } else {
            e->transform()->SetPosition({0.0f, 0.0f, 0.0f});
            Step(2);
        }
        EXPECT_EQ(Sounding(), c.sounds);
        EXPECT_EQ(bz::Vibration::calls(), c.buzz);
        const std::vector<bz::GameObject*> blood = Shown(EffectType::Blood);
        ASSERT_EQ(blood.size(), c.blood);
        if (c.cut) {
            EXPECT_FALSE(e->alive);
            EXPECT_GT(blood[0]->transform()->position().y, e->transform()->position().y + 0.5f) << "above the body";
        }
        e->transform()->SetPosition({0.0f, 0.0f, 40.0f});
        StepSeconds(0.5f);
    }
    bz::Vibration::Reset();
}

TEST_F(EnemyTest, TheCutPiecesOfEachEnemyShareACollisionGroupOfTheirOwn) {
    Fight();
    std::vector<uint32_t> groups;
    for (int n = 0; n < 2; ++n) {
        EnemyController* e = PlaceEnemy({0.0f, 0.0f, 20.0f});
        OntoCutter(e);
        ASSERT_FALSE(e->alive) << n;
        auto* sliced = e->slicedRemains()->GetComponent<EnemySlicedController>();
        ASSERT_EQ(sliced->ragdollRbs.size(), 2u);
        const uint32_t group = sliced->ragdollRbs[0]->collisionGroup;
        // Two pieces both left at group 0 would also equal each other, so zero is ruled out before
        // they are compared.
        EXPECT_NE(group, 0u) << "the pieces do not burst apart against each other";
        EXPECT_EQ(sliced->ragdollRbs[1]->collisionGroup, group);
        groups.push_back(group);
        Step(3);
    }
    EXPECT_NE(groups[0], groups[1]) << "pieces of two enemies still meet";
}

TEST_F(EnemyTest, OnlyTheSwitchedCuttingColliderKills) {
    Fight();
    EnemyController* e = PlaceEnemy({0.0f, 0.0f, 20.0f});
    // The rig switches the cutters off (finger up in the arena); the blade's own trigger on
    // the base stays on and touches the enemy: no kill and no cut.
    rig->ChainsawColliderState(false);
    e->transform()->SetPosition(saws[1].base->position() - bz::Vec3{0.0f, 1.0f, 0.0f});
    Step(3);
    EXPECT_TRUE(e->alive);
    EXPECT_TRUE(e->gameObject()->activeSelf());
    EXPECT_EQ(saws[1].blade->pendingCuts(), 0);
    // The enemy leaves before the cutters come back on, so the kill below starts from a new
    // contact and not from the overlap with the base.
    e->transform()->SetPosition({0.0f, 0.0f, 20.0f});
    Step();
    rig->ChainsawColliderState(true);
    OntoCutter(e);
    EXPECT_FALSE(e->alive);
}

TEST_F(EnemyTest, AKillsBombThrowsNeitherTheRunnerNorTheOtherEnemies) {
    Fight();
    EnemyController* victim = PlaceEnemy({0.0f, 0.0f, 20.0f});
    EnemyController* neighbour = PlaceEnemy({3.0f, 0.0f, 1.5f});
    // A kinematic body takes no velocity from forces, so with one the check of the runner's speed
    // would pass whatever the bomb did.
    body->isKinematic = false;
    OntoCutter(victim);
    ASSERT_FALSE(victim->alive);
    Step(3);  // the bomb goes off a frame later
    EXPECT_TRUE(neighbour->alive);
    EXPECT_TRUE(neighbour->gameObject()->activeSelf()) << "the bomb does not demolish other enemies";
    EXPECT_LT(body->velocity().Length(), 0.01f) << "the bomb does not throw the runner";
    EXPECT_EQ(enemyManager->enemiesKilledCount(), 1);
}

TEST_F(EnemyTest, HeldCuttersKeepTheirContactsWithoutNewEntries) {
    Fight();
    EnemyController* e = PlaceEnemy({0.0f, 0.0f, 20.0f});
    e->alive = false;  // a dead enemy's trigger still counts entries below
    struct Spy : bz::Component {
        int entries = 0;
        void OnTriggerEnter(bz::Collider& other) override { entries += other.gameObject()->layer() == Layers::chainsaw; }
    };
    Spy* spy = e->gameObject()->AddComponent<Spy>();
    OntoCutter(e);
    // Arriving may give more than one entry, so the number reached here is the base and only
    // growth beyond it fails.
    const int first = spy->entries;
    EXPECT_GE(first, 1);
    for (int i = 0; i < 10; ++i) {
        // If this call turned the colliders off and on again, the physics would report new entries
        // and the count would climb over the ten frames.
        rig->ChainsawColliderState(true);
        Step();
    }
    EXPECT_EQ(spy->entries, first) << "setting the state it has already re-enters nothing";
}

TEST_F(EnemyTest, ChaseStartsBelowTwentyFiveUnitsCountingHeightAndNeverStops) {
    BuildArena(1);
    EnemyController* e = PlaceEnemy({0.0f, 0.0f, 25.5f});
    Step();
    EXPECT_FALSE(e->playerDetected());
    // Over the ground the enemy is 20 units away, within the limit, but sqrt(15 * 15 + 20 * 20) =
    // 25, and a distance of exactly 25 is not yet close enough.
    e->transform()->SetPosition({0.0f, 15.0f, 20.0f});  // 25 units away, through the height
    Step();
    EXPECT_FALSE(e->playerDetected()) << "the distance counts height";
    e->transform()->SetPosition({0.0f, 0.0f, 24.9f});
    Step();
    EXPECT_TRUE(e->playerDetected());
    e->transform()->SetPosition({0.0f, 0.0f, 80.0f});
    Step();
    EXPECT_TRUE(e->playerDetected());
    // The target's distance is measured from the world origin, not from the enemy, which stands at
    // z 80 by now. The small margin takes up rounding.
    const bz::Vec3 t = e->targetPatrolPosition();
    EXPECT_FLOAT_EQ(t.y, 0.1f);
    EXPECT_LE(std::hypot(t.x, t.z), EnemyController::radiusPosition + 1e-3f);
}

TEST_F(EnemyTest, PatrolTargetsOffTheMeshCountAsReachedAndTheDeadStandStill) {
    BuildArena(1);
    // A 12 x 12 floor: most targets of the 30-unit disc lie off it.
    NavFloor(40.0f, 12.0f, 0.3f);
    for (const auto& kind : enemyManager->enemies) kind->root()->AddComponent<bz::NavMeshAgent>();
    enemyManager->SpawnEnemiesInRadius({0.0f, 0.0f, 40.0f});
    player->transform()->SetPosition({0.0f, 0.0f, -200.0f});
    Step(2);
    auto* e = enemyManager->spawned()[0].enemyController.get();
    ASSERT_NE(e->agent(), nullptr);
    e->agent()->speed = 8.0f;
    std::vector<bz::Vec3> targets{e->targetPatrolPosition()};
    for (int i = 0; i < 60 * 20; ++i) {
        Step();
        if (!(e->targetPatrolPosition() == targets.back())) targets.push_back(e->targetPatrolPosition());
    }
    EXPECT_GE(targets.size(), 4u) << "the enemy keeps patrolling";
    // Death: the agent stops where it is.
    gameManager->StartGame();
    e->transform()->SetPosition(CutterPosition() + bz::Vec3{0.3f, -1.0f, 0.0f});
    e->agent()->Warp(e->transform()->position());
    Step();
    EXPECT_TRUE(e->agent()->isStopped);
    EXPECT_FALSE(e->agent()->hasDestination());
}

// Patrollers that drew one point (as in a stalled arena: several sent to one place on its
// edge) cannot all stand on it: those held short of it by the others, at no speed, count as
// arrived and draw their next point; before, they kept their path for ever and the arena
// stood still.
TEST_F(EnemyTest, PatrollersHeldShortOfTheirPointDrawTheNext) {
    BuildArena(1);
    // A floor under the whole patrol disc (about the arena's centre, here the origin).
    NavFloor(0.0f, 64.0f, 0.4f);
    Step();
    otherKind->root()->AddComponent<bz::NavMeshAgent>();
    player->transform()->SetPosition({0.0f, 0.0f, -200.0f});  // out of sight: they only patrol
    std::vector<EnemyController*> crowd;
    for (float x : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f, -3.0f, 3.0f}) {
        bz::Random::InitState(5);  // every one draws the same patrol point
        crowd.push_back(PlaceEnemy({x, 0.0f, -5.0f}));
    }
    const bz::Vec3 first = crowd[0]->targetPatrolPosition();
    for (const EnemyController* e : crowd) ASSERT_EQ(e->targetPatrolPosition(), first);
    // How far short of its path's end each one stood when it drew its next point.
    std::vector<float> shortBy(crowd.size(), -1.0f);
    for (int i = 0; i < 60 * 15; ++i) {
        std::vector<float> left(crowd.size());
        for (size_t k = 0; k < crowd.size(); ++k) left[k] = crowd[k]->agent()->remainingDistance();
        Step();
        for (size_t k = 0; k < crowd.size(); ++k)
            if (shortBy[k] < 0.0f && !(crowd[k]->targetPatrolPosition() == first)) shortBy[k] = left[k];
    }
    int heldShort = 0;
    for (size_t k = 0; k < crowd.size(); ++k) {
        EXPECT_GE(shortBy[k], 0.0f) << "enemy " << k << " stands " << crowd[k]->agent()->remainingDistance()
                                    << " short of its point at speed " << crowd[k]->agent()->velocity().Length()
                                    << ", still on its first patrol";
        heldShort += shortBy[k] > EnemyController::kArrivalDistance;
    }
    EXPECT_GE(heldShort, 2) << "the others held them short of the point";
}

TEST_F(EnemyTest, RemainsArePushedOnTheirFourthStepAndShrinkAway) {
    BuildArena(1);
    world.BeginBatch();
    bz::GameObject* rem = Obj("Remains");
    rem->SetActive(false);
    auto* sliced = rem->AddComponent<EnemySlicedController>();
    bz::Rigidbody* bodies[2];
    for (int i = 0; i < 2; ++i) {
        bz::GameObject* piece = Obj("Piece", rem);
        piece->transform()->SetLocalPosition({i == 0 ? -0.5f : 0.5f, 0.5f, 0.0f});
        piece->AddComponent<bz::BoxCollider>();
        bodies[i] = piece->AddComponent<bz::Rigidbody>();
        bodies[i]->useGravity = false;
        sliced->ragdollRbs.push_back(bodies[i]);
    }
    sliced->minForce = sliced->maxForce = 4.0f;
    rem->SetActive(true);
    world.EndBatch();
    bz::Time::fixedDeltaTime = 0.25f;
    for (int step = 1; step <= 3; ++step) {
        Step(1, 0.25f);
        EXPECT_FALSE(sliced->didApplyForce()) << step;
    }
    Step(1, 0.25f);
    EXPECT_TRUE(sliced->didApplyForce());
    EXPECT_GT(bodies[0]->velocity().Length(), 0.1f);
    EXPECT_NEAR(bodies[0]->velocity().Length(), bodies[1]->velocity().Length(), 1e-3f) << "equal strengths";
    // The shrink: 3 s of waiting, then 0.75, 0.5, 0.25 and 0 of the scale on four frames
    // (the first in the frame the wait ends, the twelfth), and off on the fifth.
    Step(7, 0.25f);
    EXPECT_EQ(rem->transform()->localScale(), bz::Vec3::One());
    for (bz::Rigidbody* b : bodies) {
        EXPECT_FALSE(b->isKinematic) << "the pieces fly until the shrink";
        EXPECT_TRUE(b->GetComponent<bz::BoxCollider>()->enabled());
    }
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float k : expected) {
        Step(1, 0.25f);
        EXPECT_NEAR(rem->transform()->localScale().x, k, 1e-5f);
        EXPECT_TRUE(rem->activeSelf());
        // Shrinking, the pieces are out of the physics: they shrink where they lie.
        for (bz::Rigidbody* b : bodies) {
            EXPECT_TRUE(b->isKinematic) << k;
            EXPECT_FALSE(b->GetComponent<bz::BoxCollider>()->enabled()) << k;
        }
    }
    Step(1, 0.25f);
    EXPECT_FALSE(rem->activeSelf());
}

TEST_F(EnemyTest, AReskinTouchesOnlyRenderersWithACutFaceSlot) {
    BuildArena(1);
    auto own = std::make_shared<bz::Material>(bz::ColorRGBA(1.0f, 1.0f, 1.0f));
    // One slot leaves no place for a cut face, so nothing is replaced. With three slots, index 4
    // lies past the end and falls back to slot 1, while index 2 is used as given.
    struct Case {
        int slots;
        int innerMatIndex;
        int replaced;  // -1: none
    } cases[] = {{1, 1, -1}, {2, 1, 1}, {3, 4, 1}, {3, 2, 2}};
    for (const Case& c : cases) {
        world.BeginBatch();
        bz::GameObject* rem = Obj("Remains");
        rem->SetActive(false);
        auto* sliced = rem->AddComponent<EnemySlicedController>();
        sliced->innerMatIndex = c.innerMatIndex;
        auto* r = Obj("Piece", rem)->AddComponent<bz::MeshRenderer>();
        r->sharedMaterials.assign(static_cast<size_t>(c.slots), own);
        sliced->skinnedMeshRenderers.push_back(r);
        rem->SetActive(true);
        world.EndBatch();
        const auto& mats = r->materials();
        ASSERT_EQ(mats.size(), static_cast<size_t>(c.slots));
        for (int k = 0; k < c.slots; ++k) {
            const bool inner = mats[k]->color == innerA->color || mats[k]->color == innerB->color;
            // Checks both ways: the expected slot has an inner colour and the others do not. With
            // -1 no slot may have one.
            EXPECT_EQ(inner, k == c.replaced) << "slots " << c.slots << " index " << c.innerMatIndex << " slot " << k;
        }
    }
}

}  // namespace
}  // namespace game::test
