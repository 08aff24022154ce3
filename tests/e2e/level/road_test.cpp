// The road of the real level as a player meets it: gates that change the saws when the
// runner steers through them, obstacles that cut them down, and a finish arena that holds a
// runner who never steers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "game/road/portal_controller.h"
#include "game/road/runner_level_gen.h"
#include "game/road/section_controller.h"
#include "level_harness.h"

namespace {

using game::GameState;
using game::MultiplierType;
using game::PortalController;
using game::SignType;
using level::Level;

constexpr float kXLimit = 2.3f;

// The first generated plane (k = 0) is centred at z = 20.
constexpr float kFirstPlaneZ = 20.0f;

// A level whose first generated plane carries a gate pair whose gate of the wanted colour
// is a size gate; the road seeds are tried in order, so the same one is found every run.
struct GateLevel {
    std::unique_ptr<Level> level;
    PortalController* gate = nullptr;
};

GateLevel FindPairAhead(bool blue) {
    for (uint32_t seed = 1; seed < 200; ++seed) {
        GateLevel g;
        g.level = std::make_unique<Level>(540, 960, seed);
        if (!g.level->Load().empty()) return {};
        g.level->Step(2);  // the first planes are laid and their gates draw on their first frame
        int atFirstPlane = 0;
        for (PortalController* p : g.level->world.FindObjectsOfType<PortalController>()) {
            if (std::fabs(p->transform()->position().z - kFirstPlaneZ) > 5.0f) continue;
            ++atFirstPlane;
            if (p->bluePortal == blue && p->GetMultiplierType() == MultiplierType::Size) g.gate = p;
        }
        if (atFirstPlane == 2 && g.gate) return g;
    }
    return {};
}

// Steers with the finger until the runner's x is near x (within the road's limits).
void SteerTo(Level& level, float x) {
    x = std::clamp(x, -kXLimit, kXLimit);
    level.finger->down = true;
    level.Step();
    for (int i = 0; i < 120 && std::fabs(level.playerPosition().x - x) > 0.05f; ++i) {
        const float dx = x - level.playerPosition().x;
        // The drag gain: a finger move of one screen width is 260 units per second.
        const float px = std::clamp(dx * 60.0f / 260.0f * 540.0f, -30.0f, 30.0f);
        level.finger->position.x += px;
        level.Step();
    }
    level.finger->down = false;
    level.Step();
}

float Expected(float level, float value, SignType sign) {
    switch (sign) {
        case SignType::Add: return level + value / 5.0f;
        case SignType::Substract: return level + value / 5.0f;
        case SignType::Multiply: return level + value;
        case SignType::Divide: return level - value;
    }
    return level;
}

TEST(RoadTest, SteeringThroughABlueSizeGateGrowsTheSaws) {
    GateLevel g = FindPairAhead(true);
    ASSERT_NE(g.gate, nullptr) << "no seed lays a blue size gate on the first plane";
    Level& level = *g.level;
    ASSERT_TRUE(level.StartLevel());
    SteerTo(level, g.gate->transform()->position().x);
    const float before = level.playerManager()->scaleLevel;
    const float value = g.gate->GetMultiplier();
    const SignType sign = g.gate->signType;
    ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().z > kFirstPlaneZ + 1.0f; }, 5.0));
    EXPECT_FLOAT_EQ(level.playerManager()->scaleLevel, Expected(before, value, sign));
    EXPECT_GT(level.playerManager()->scaleLevel, before);
    // The blades grow to the new length (half a unit per level, within their limits).
    level.StepSeconds(1.0);
    const float length = std::clamp(0.5f * level.playerManager()->scaleLevel, 1.0f, 10.0f);
    EXPECT_NEAR(level.world.Find("Player/SawLeft/Base")->transform()->localScale().y, length, 1e-3f);
    EXPECT_EQ(level.state(), GameState::Started);
    // Once the runner is past it, the gate sinks and hides.
    level.StepSeconds(1.0);
    EXPECT_FALSE(g.gate->gameObject()->activeInHierarchy());
}

TEST(RoadTest, SteeringThroughARedSizeGateShrinksTheSaws) {
    GateLevel g = FindPairAhead(false);
    ASSERT_NE(g.gate, nullptr) << "no seed lays a red size gate on the first plane";
    Level& level = *g.level;
    level.playerManager()->scaleLevel = 30.0f;  // saws long enough to survive any red gate
    ASSERT_TRUE(level.StartLevel());
    SteerTo(level, g.gate->transform()->position().x);
    const float value = g.gate->GetMultiplier();
    const SignType sign = g.gate->signType;
    ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().z > kFirstPlaneZ + 1.0f; }, 5.0));
    EXPECT_FLOAT_EQ(level.playerManager()->scaleLevel, Expected(30.0f, value, sign));
    EXPECT_LT(level.playerManager()->scaleLevel, 30.0f);
    EXPECT_EQ(level.state(), GameState::Started);
}

TEST(RoadTest, RunningIntoAnObstacleCutsTheSawsDown) {
    Level level;  // the road seed whose first plane has an obstacle in the middle
    ASSERT_EQ(level.Load(), "");
    level.Step();
    level.playerManager()->scaleLevel = 5.0f;
    ASSERT_TRUE(level.StartLevel());
    ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().z > 30.0f; }, 6.0));
    EXPECT_FLOAT_EQ(level.playerManager()->scaleLevel, 3.0f) << "divided by 2: the divisor is taken away";
    EXPECT_EQ(level.state(), GameState::Started);
    auto* obstacles = level.world.FindObjectOfType<game::ObstacleManager>();
    ASSERT_NE(obstacles, nullptr);
    EXPECT_EQ(obstacles->obstaclesHit, 1);
}

// Loads seed's level, gives the runner saws too long for anything on the road to cut down,
// and starts it; false when any step fails.
[[nodiscard]] bool StartWithLongSaws(Level& level) {
    if (!level.Load().empty()) return false;
    level.Step();
    level.playerManager()->scaleLevel = 200.0f;
    return level.StartLevel();
}

// Where the finish line stands: after the last generated plane.
float FinishZ(const game::RunnerLevelGen& road) {
    return road.SpawnDistance * static_cast<float>(road.MaximumGroundSpawns + 1);
}

TEST(RoadTest, ARunnerWhoNeverSteersAndReachesTheFinishStandsInTheArena) {
    for (uint32_t seed = 1; seed < 60; ++seed) {
        Level level(540, 960, seed);
        ASSERT_TRUE(StartWithLongSaws(level));
        auto* road = level.world.FindObjectOfType<game::RunnerLevelGen>();
        ASSERT_NE(road, nullptr);
        const float finishZ = FinishZ(*road);
        const bool reached = level.StepUntil(
            [&] { return level.state() != GameState::Started || level.playerPosition().z > finishZ - 9.0f; }, 60.0);
        if (!reached || level.state() != GameState::Started) continue;  // lost on the way (a lethal block)
        ASSERT_TRUE(road->levelFinished);
        // Two seconds in the arena: the runner stands on its floor, inside its walls.
        for (int i = 0; i < 120; ++i) {
            level.Step();
            const bz::Vec3 p = level.playerPosition();
            ASSERT_GT(p.y, -0.3f) << "seed " << seed << " fell at z " << p.z;
            ASSERT_LT(p.z, finishZ + 25.0f);
            ASSERT_LT(std::fabs(p.x), 12.0f);
        }
        EXPECT_TRUE(level.world.FindObjectOfType<game::PlayerMovementController>()->fighting);
        return;
    }
    FAIL() << "no seed brings a runner who never steers to the finish";
}

// A runner who keeps to the road's edge under an upper road's deck (the deck lies 2.5 units
// to one side, past the runner's reach of 2.3) rises onto it and must come down after it: a
// lift left on over the plain road once made the body fall ever faster beneath the floor,
// and in the arena it dropped through and the fight never ended.
TEST(RoadTest, ARunnerAtTheEdgeUnderAnUpperRoadComesDownAfterItAndStandsInTheArena) {
    int decksHugged = 0;
    for (uint32_t seed = 1; seed < 60 && decksHugged == 0; ++seed) {
        Level level(540, 960, seed);
        ASSERT_TRUE(StartWithLongSaws(level));
        auto* road = level.world.FindObjectOfType<game::RunnerLevelGen>();
        auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
        ASSERT_NE(road, nullptr);
        const float finishZ = FinishZ(*road);
        int hugged = 0;
        std::vector<float> checks;  // past each hugged deck's end: the lift must be off by there
        float lastDeckZ = -1.0f;
        bool lost = false;
        while (level.playerPosition().z < finishZ - 9.0f) {
            if (level.state() != GameState::Started) {
                lost = true;  // a lethal block on the way
                break;
            }
            const float z = level.playerPosition().z;
            if (!checks.empty() && z > checks.front()) {
                ASSERT_FALSE(runner->isElevating) << "seed " << seed << ": still lifted at z " << z;
                ASSERT_LT(level.playerPosition().y, 0.3f) << "seed " << seed << " at z " << z;
                checks.erase(checks.begin());
            }
            // The next upper road ahead: keep to the edge on its deck's side.
            const game::SectionController* next = nullptr;
            for (const game::SectionController* s : level.world.FindObjectsOfType<game::SectionController>()) {
                const float sz = s->transform()->position().z;
                if (!s->UpperSlicableRoad || !s->extraRoadTr || sz + 10.0f < z) continue;
                if (!next || sz < next->transform()->position().z) next = s;
            }
            if (next && next->transform()->position().z - z < 25.0f) {
                const float side = next->extraRoadTr->position().x > 0.0f ? kXLimit : -kXLimit;
                if (std::fabs(level.playerPosition().x - side) > 0.02f) SteerTo(level, side);
                const float deckZ = next->transform()->position().z;
                if (deckZ != lastDeckZ) {
                    lastDeckZ = deckZ;
                    checks.push_back(deckZ + 11.0f);
                    ++hugged;
                }
            }
            level.Step();
        }
        if (lost || hugged == 0) continue;
        decksHugged += hugged;
        ASSERT_FALSE(runner->isElevating) << "seed " << seed;
        ASSERT_TRUE(level.StepUntil([&] { return runner->fighting; }, 5.0)) << "seed " << seed;
        // Three seconds in the arena: the runner stands on its floor.
        for (int i = 0; i < 180; ++i) {
            level.Step();
            ASSERT_GT(level.playerPosition().y, -0.3f) << "seed " << seed << " fell at z " << level.playerPosition().z;
        }
    }
    EXPECT_GT(decksHugged, 0) << "no seed lays an upper road that a runner reaches the finish after";
}

// While lifted the runner's height is the code's: its body gathers no fall speed, however
// long the lift lasts, so it lands when the lift ends instead of dropping through the road.
TEST(RoadTest, ALiftedRunnerGathersNoFallSpeedAndLandsWhenTheLiftEnds) {
    Level level(540, 960, 1);
    ASSERT_TRUE(StartWithLongSaws(level));
    auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
    auto* body = level.player()->GetComponent<bz::Rigidbody>();
    ASSERT_NE(body, nullptr);
    runner->ToggleElevation();
    for (int i = 0; i < 180; ++i) {
        level.Step();
        ASSERT_GT(body->velocity().y, -1.0f) << "after " << i << " frames lifted";
    }
    EXPECT_NEAR(level.playerPosition().y, runner->maxElevation, 0.2f);
    runner->ToggleElevation();
    ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().y < 0.2f; }, 2.0));
    for (int i = 0; i < 60; ++i) {
        level.Step();
        ASSERT_GT(level.playerPosition().y, -0.3f);
    }
    EXPECT_EQ(level.state(), GameState::Started);
}

// A lifted runner that steers off the upper road's deck towards the road's middle comes
// down to the road there, and stays down past the deck's end.
TEST(RoadTest, ALiftedRunnerThatStepsOffTheDeckComesDown) {
    for (uint32_t seed = 1; seed < 60; ++seed) {
        Level level(540, 960, seed);
        ASSERT_TRUE(StartWithLongSaws(level));
        auto* runner = level.world.FindObjectOfType<game::PlayerMovementController>();
        // The first upper road laid.
        const game::SectionController* deck = nullptr;
        level.StepUntil(
            [&] {
                for (const game::SectionController* s : level.world.FindObjectsOfType<game::SectionController>())
                    if (s->UpperSlicableRoad && s->extraRoadTr && s->transform()->position().z > level.playerPosition().z + 15.0f)
                        deck = s;
                return deck != nullptr || level.state() != GameState::Started || runner->fighting;
            },
            40.0);
        if (!deck || level.state() != GameState::Started) continue;  // no upper road on this one
        const float deckZ = deck->transform()->position().z;
        SteerTo(level, deck->extraRoadTr->position().x > 0.0f ? kXLimit : -kXLimit);
        if (!level.StepUntil([&] { return runner->isElevating || level.playerPosition().z > deckZ; }, 10.0) ||
            !runner->isElevating || level.state() != GameState::Started)
            continue;  // not lifted (a gate or a block in the way): another road
        ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().y > 0.9f; }, 1.0)) << "seed " << seed;
        ASSERT_LT(level.playerPosition().z, deckZ - 4.0f) << "seed " << seed << ": lifted too late to step off";
        ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().z > deckZ - 4.0f; }, 1.0));
        ASSERT_TRUE(runner->isElevating) << "seed " << seed;
        SteerTo(level, 0.0f);
        EXPECT_FALSE(runner->isElevating) << "seed " << seed << " at z " << level.playerPosition().z;
        ASSERT_TRUE(level.StepUntil([&] { return level.playerPosition().z > deckZ + 11.0f; }, 5.0));
        EXPECT_FALSE(runner->isElevating) << "seed " << seed;
        EXPECT_LT(level.playerPosition().y, 0.3f) << "seed " << seed;
        return;
    }
    FAIL() << "no seed lifts a runner onto an upper road";
}

}  // namespace
