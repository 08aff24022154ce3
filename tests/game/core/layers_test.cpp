#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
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

// Enemies in a crowd never meet one another (nothing acts on such a contact, and a crowd of
// them would pair every body with every other), while the runner, the saws and the ground
// still meet them.
TEST(LayersTest, TheProjectMatrixKeepsEnemiesApartButNotFromTheRunnerSawsOrGround) {
    bz::World world;
    ASSERT_EQ(bz::Physics::LoadLayerMatrix(std::string(BUZZLINE_ASSETS_DIR) + "/physics.json"), "");
    const struct {
        int a, b;
        bool meet;
    } cases[] = {
        {Layers::enemy, Layers::enemy, false},
        {Layers::enemy, Layers::player, true},
        {Layers::enemy, Layers::chainsaw, true},
        {Layers::enemy, Layers::groundBase, true},
        {Layers::enemy, Layers::finishColliders, true},
        {Layers::chainsaw, Layers::player, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bz::Physics::GetLayerCollision(c.a, c.b), c.meet) << "layers " << c.a << " and " << c.b;
}

}  // namespace
}  // namespace game
