// The road of the real level as a player meets it: gates that change the saws when the
// runner steers through them, obstacles that cut them down, and a finish arena that holds a
// runner who never steers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "game/road/portal_controller.h"
#include "game/road/runner_level_gen.h"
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

TEST(RoadTest, ARunnerWhoNeverSteersAndReachesTheFinishStandsInTheArena) {
    for (uint32_t seed = 1; seed < 60; ++seed) {
        Level level(540, 960, seed);
        ASSERT_EQ(level.Load(), "");
        level.Step();
        level.playerManager()->scaleLevel = 200.0f;  // nothing on the road can cut these down
        ASSERT_TRUE(level.StartLevel());
        auto* road = level.world.FindObjectOfType<game::RunnerLevelGen>();
        ASSERT_NE(road, nullptr);
        const float finishZ = road->SpawnDistance * static_cast<float>(road->MaximumGroundSpawns + 1);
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

}  // namespace
