#include <gtest/gtest.h>

#include "game/core/layers.h"

namespace game {
namespace {

TEST(LayersTest, ValuesMatchTheProjectLayerTable) {
    const std::pair<int, int> table[] = {
        {Layers::player, 6},           {Layers::enemy, 7},
        {Layers::bluePortal, 8},       {Layers::redPortal, 9},
        {Layers::obstacle, 10},        {Layers::chainsaw, 11},
        {Layers::finishLine, 12},      {Layers::environmentRF, 13},
        {Layers::finishColliders, 14}, {Layers::goal, 15},
        {Layers::groundBase, 18},      {Layers::groundLowerLeft, 19},
        {Layers::groundLowerRight, 20}, {Layers::groundUpper, 21},
        {Layers::groundLower, 22},     {Layers::groundHigher, 23},
        {Layers::groundTrampoline, 24}, {Layers::lethalObstacles, 25},
        {Layers::elevationTrigger, 26}, {Layers::enemyActivationTrigger, 27},
        {Layers::nonRendering, 28},
    };
    for (auto [value, expected] : table) EXPECT_EQ(value, expected);
}

}  // namespace
}  // namespace game
