// The real level's shop as a player uses it: the list sells a dozen items and more at rising
// prices and keeps a few for levels; a press on the menu's shop buys with the coins, the menu's
// runner wears it at once, and the next level's run still does.
#include <gtest/gtest.h>

#include <map>

#include "engine/render/mesh_renderer.h"
#include "game/progression/shop.h"
#include "level_harness.h"

namespace {

using game::Shop;
using game::ShopItem;
using game::SkinSlot;
using level::Level;

bz::ColorRGBA MotorColor(Level& level) {
    bz::GameObject* housing = level.world.Find("Player/SawLeft/Motor/Housing");
    return housing ? housing->GetComponent<bz::MeshRenderer>()->materials()[0]->color : bz::ColorRGBA::Clear();
}

TEST(LevelShopTest, TheListSellsADozenItemsAtRisingPricesAndKeepsSomeForLevels) {
    Level level;
    ASSERT_EQ(level.Load(), "");
    level.Step();
    const Shop* shop = level.world.FindObjectOfType<Shop>();
    ASSERT_TRUE(shop);
    EXPECT_EQ(Shop::CheckItems(*shop), "");
    int sold = 0, forLevels = 0;
    for (SkinSlot slot : {SkinSlot::Saw, SkinSlot::Runner, SkinSlot::Fx}) {
        int last = 0, inSlot = 0;
        for (const ShopItem* item : shop->ItemsOf(slot)) {
            ++inSlot;
            if (item->unlockLevel > 0) {
                ++forLevels;
                continue;
            }
            if (item->price == 0) continue;
            ++sold;
            EXPECT_GT(item->price, last) << item->name << ": prices rise along the tab";
            last = item->price;
        }
        EXPECT_LE(inSlot, 6) << "a tab shows six cards";
    }
    EXPECT_GE(sold, 12);
    EXPECT_GE(forLevels, 3);
}

TEST(LevelShopTest, ABuyOnTheMenuIsWornAtOnceAndInTheNextLevel) {
    Level level;
    ASSERT_EQ(level.Load(), "");
    level.Step(2);
    bz::Settings::SetInt("key_coins", 500);
    level.playerManager()->ReloadCoins();
    const bz::ColorRGBA before = MotorColor(level);
    ASSERT_TRUE(level.Press("MenuPanel/ShopButton"));
    ASSERT_TRUE(level.Press("SawTab"));
    ASSERT_TRUE(level.Press("Item1"));
    const Shop* shop = level.world.FindObjectOfType<Shop>();
    const ShopItem* bought = shop->ItemsOf(SkinSlot::Saw)[1];
    EXPECT_EQ(bz::Settings::GetInt("key_coins", 0), 500 - bought->price);
    EXPECT_EQ(level.playerManager()->currentCoins(), 500 - bought->price);
    EXPECT_EQ(bz::Settings::GetInt(Shop::kOwnedKey, 0), 1 << bought->code);
    EXPECT_EQ(bz::Settings::GetInt(Shop::kSlotKeys[0], -1), bought->code);
    const bz::ColorRGBA worn = MotorColor(level);
    EXPECT_NE(worn, before) << "the menu's saws wear it at once";
    // A card the coins cannot pay for changes nothing.
    ASSERT_TRUE(level.Press("Item4"));
    EXPECT_EQ(bz::Settings::GetInt("key_coins", 0), 500 - bought->price);
    ASSERT_TRUE(level.Press("ShopPanel/Card/DoneButton"));
    // The shop and its items go with the scene: what the test needs of them is kept here.
    const int price = bought->price;

    level.world.LoadScene(0);
    level.Step(2);
    ASSERT_TRUE(level.StartLevel());
    level.StepSeconds(1.0);
    EXPECT_EQ(MotorColor(level), worn) << "the run wears it too";
    EXPECT_EQ(level.playerManager()->currentCoins(), 500 - price);
}

}  // namespace
