// Level 1 of the level table teaches: a player who never steers lives through the first
// seconds after GO, and the first red gate or obstacle met leaves a lane free.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/physics/collider.h"
#include "game/core/layers.h"
#include "game/progression/level_table.h"
#include "game/road/portal_controller.h"
#include "level_harness.h"

namespace {

using game::GameState;
using level::Level;

constexpr float kRoadHalfWidth = 2.3f;  // where the runner can be
constexpr float kBodyRadius = 0.35f;

TEST(TeachTest, APlayerWhoNeverSteersLivesThroughTheFirstFiveSecondsOfLevelOne) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Level level(540, 960, seed);
        game::LevelTableSystem::Of(level.world);
        ASSERT_EQ(level.Load(), "");
        ASSERT_TRUE(level.StartLevel());
        const double go = bz::Time::time;
        level.StepUntil([&] { return level.state() != GameState::Started || bz::Time::time - go >= 5.0; }, 6.0);
        EXPECT_EQ(level.state(), GameState::Started) << "seed " << seed << ": lost " << bz::Time::time - go << " s after GO";
    }
}

// The sideways spans a thing's trigger box covers at its z, widened by the runner's body.
std::pair<float, float> Span(const bz::BoxCollider& box) {
    const bz::Vec3 c = box.transform()->TransformPoint(box.center);
    const float half = std::fabs(box.size.x * box.transform()->lossyScale().x) * 0.5f + kBodyRadius;
    return {c.x - half, c.x + half};
}

TEST(TeachTest, TheFirstRedGateOrObstacleOfLevelOneLeavesALaneFree) {
    int withThreats = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Level level(540, 960, seed);
        game::LevelTableSystem::Of(level.world);
        ASSERT_EQ(level.Load(), "");
        level.Step(10);  // a plane a frame: the road as far as the fog
        // Every red gate, obstacle and lethal block, by z.
        std::vector<std::pair<float, const bz::BoxCollider*>> threats;
        for (bz::BoxCollider* box : level.world.FindObjectsOfType<bz::BoxCollider>()) {
            const int layer = box->gameObject()->layer();
            if (layer == game::Layers::redPortal || layer == game::Layers::obstacle ||
                layer == game::Layers::lethalObstacles)
                threats.emplace_back(box->transform()->TransformPoint(box->center).z, box);
        }
        if (threats.empty()) continue;  // only blue gates so far
        ++withThreats;
        std::sort(threats.begin(), threats.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // What stands within a step of the first one, taken together.
        std::vector<std::pair<float, float>> spans;
        for (const auto& [z, box] : threats)
            if (z - threats.front().first < 1.0f) spans.push_back(Span(*box));
        std::sort(spans.begin(), spans.end());
        float free = 0.0f, from = -kRoadHalfWidth;
        for (const auto& [lo, hi] : spans) {
            free = std::max(free, std::min(lo, kRoadHalfWidth) - from);
            from = std::max(from, hi);
        }
        free = std::max(free, kRoadHalfWidth - from);
        EXPECT_GT(free, 0.2f) << "seed " << seed << ": the first threat at z " << threats.front().first
                              << " leaves no lane";
    }
    EXPECT_GE(withThreats, 4) << "most roads of level 1 meet a red gate or an obstacle early";
}

}  // namespace
