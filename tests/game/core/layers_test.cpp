/*
 * Reads layers.json from the assets directory and compares its number for each listed name with
 * the constant compiled into the game. Only the names in the list are compared, so a new constant
 * needs a row here to be covered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/core/layers.h"

namespace game {
namespace {

// The layers game code compares must be the numbers the scene files name them by.
TEST(LayersTest, ValuesMatchTheProjectLayerTable) {
    std::ifstream in(std::string(BUZZLINE_ASSETS_DIR) + "/layers.json");
    ASSERT_TRUE(in) << "cannot read " << BUZZLINE_ASSETS_DIR << "/layers.json";
    // A malformed file makes parse throw, which ends the test as a failure.
    const nlohmann::json table = nlohmann::json::parse(in);
    const std::pair<const char*, int> layers[] = {
        {"player", Layers::player},
        {"enemy", Layers::enemy},
        {"bluePortal", Layers::bluePortal},
        {"redPortal", Layers::redPortal},
        {"obstacle", Layers::obstacle},
        {"chainsaw", Layers::chainsaw},
        {"finishLine", Layers::finishLine},
        {"environmentRF", Layers::environmentRF},
        {"finishColliders", Layers::finishColliders},
        {"goal", Layers::goal},
        {"groundBase", Layers::groundBase},
        {"groundLowerLeft", Layers::groundLowerLeft},
        {"groundLowerRight", Layers::groundLowerRight},
        {"groundUpper", Layers::groundUpper},
        {"groundLower", Layers::groundLower},
        {"groundHigher", Layers::groundHigher},
        {"groundTrampoline", Layers::groundTrampoline},
        {"lethalObstacles", Layers::lethalObstacles},
        {"elevationTrigger", Layers::elevationTrigger},
        {"enemyActivationTrigger", Layers::enemyActivationTrigger},
        {"nonRendering", Layers::nonRendering},
    };
    for (auto [name, value] : layers) {
        // This check has to be fatal and come first: table is const, and reading a missing key
        // from a const json object with operator[] is undefined rather than null.
        ASSERT_TRUE(table.contains(name)) << name << " is missing from layers.json";
        EXPECT_EQ(table[name].get<int>(), value) << name;
    }
}

}  // namespace
}  // namespace game
