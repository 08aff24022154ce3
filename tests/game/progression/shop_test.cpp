// The shop's books: what a purchase costs and refuses, that coins never go below 0, that
// the coins and the item reach the file together, how damaged saved values fall back, and
// that a worn skin colours the saws, the runner and the cut effects.
#include "tests/game/progression/shop_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/game/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace game::test {
namespace {

// Holds the shop under test in `shop`, which MakeShop overwrites. A test that makes a second shop
// destroys the first one's object and runs a Step before it does so.
class ShopTest : public GameTest {
protected:
    // Gives back a shop with the test items but not loaded, so that a test can first write the
    // saved values and hook up the saws and the runner. Until Load is called the shop has read
    // none of these.
    Shop* MakeShop() {
        shop = Obj("Shop")->AddComponent<Shop>();
        shop->items = TestShopItems();
        return shop;
    }
    void SetLevel(int level) { bz::Settings::SetInt(GameManager::kLevelKey, level); }
    static int Coins() { return bz::Settings::GetInt(PlayerManager::kCoinsKey, 0); }
    Shop* shop = nullptr;
};

TEST_F(ShopTest, APurchaseTakesThePriceOrIsRefusedWithTheCoinsUntouched) {
    using R = Shop::BuyResult;
    // `owned` is a bit mask in which bit n stands for the item with code n, so 1 << 1 means that
    // item 1 was bought.
    struct Case {
        const char* name;
        int coins;     // saved before
        int level;     // saved level
        int owned;     // saved "key_skins" before
        int code;      // the item pressed
        R result;
        int coinsAfter;
        bool ownsAfter;
    };
    // A free item, and a level item whose level is reached, answer AlreadyOwned while Owns stays
    // false: the mask records only bought items. Item 3 unlocks at level 5, so it is Locked at 4
    // and usable at 5 without costing a coin.
    const Case cases[] = {
        {"enough coins", 400, 1, 0, 1, R::Bought, 300, true},
        {"exactly the price", 250, 1, 0, 2, R::Bought, 0, true},
        {"one coin short", 249, 1, 0, 2, R::TooFewCoins, 249, false},
        {"no coins", 0, 1, 0, 9, R::TooFewCoins, 0, false},
        {"a negative total buys nothing", -500, 1, 0, 1, R::TooFewCoins, -500, false},
        {"already bought", 400, 1, 1 << 1, 1, R::AlreadyOwned, 400, true},
        {"the free item", 400, 1, 0, 0, R::AlreadyOwned, 400, false},
        {"a level item before its level", 9999, 4, 0, 3, R::Locked, 9999, false},
        {"a level item at its level", 9999, 5, 0, 3, R::AlreadyOwned, 9999, false},
        {"an unknown item", 9999, 1, 0, 30, R::Unknown, 9999, false},
        {"a code out of range", 9999, 1, 0, -1, R::Unknown, 9999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty settings, otherwise the coins or the mask of the case
        // before would leak into this one.
        bz::Settings::DeleteAll();
        bz::Settings::SetInt(PlayerManager::kCoinsKey, c.coins);
        SetLevel(c.level);
        bz::Settings::SetInt(Shop::kOwnedKey, c.owned);
        MakeShop()->Load();
        EXPECT_EQ(shop->Buy(c.code), c.result);
        EXPECT_EQ(Coins(), c.coinsAfter);
        // The floor is 0, except for the case that starts at -500: there the total may stay where
        // it was but not sink further.
        EXPECT_GE(Coins(), c.coins < 0 ? c.coins : 0) << "coins went below 0";
        EXPECT_EQ(shop->Owns(c.code), c.ownsAfter);
        // Checks the saved mask too, not just the shop's own copy of it. The range test keeps the
        // shift valid: a code of -1 can't be shifted by, so it gives the mask 0 and counts as not
        // owned.
        EXPECT_EQ((bz::Settings::GetInt(Shop::kOwnedKey, 0) & (c.code >= 0 && c.code < 31 ? 1 << c.code : 0)) != 0,
                  c.ownsAfter);
        bz::Destroy(shop->gameObject());
        Step();
    }
}

TEST_F(ShopTest, BuyingEverythingSpendsExactlyThePricesAndNeverGoesBelowZero) {
    bz::Settings::SetInt(PlayerManager::kCoinsKey, 500);
    MakeShop()->Load();
    // Dearest first: 300 leaves 200, 250 is refused, 120 and 100 leave -20... which must not
    // happen: the second is refused.
    EXPECT_EQ(shop->Buy(9), Shop::BuyResult::Bought);
    EXPECT_EQ(shop->Buy(2), Shop::BuyResult::TooFewCoins);
    // 200 coins are left here, so the 120 is paid and 80 remain, too few for the 100 asked next.
    EXPECT_EQ(shop->Buy(17), Shop::BuyResult::Bought);
    EXPECT_EQ(shop->Buy(1), Shop::BuyResult::TooFewCoins);
    EXPECT_EQ(Coins(), 80);
    // Bits 9 and 17 are set, which SpentOn turns into 300 + 120 = 420; with the 80 left that is
    // the starting 500. A refused purchase that still set its bit would break the sum.
    EXPECT_EQ(Coins() + SpentOn(shop->items, shop->ownedMask()), 500);
}

TEST_F(ShopTest, APurchaseWritesTheLowerCoinsAndTheItemInOneSave) {
    bz::testing::TempDir dir;
    // Switches the settings to a real file, as this test reads back what was written to disk. Open
    // gives an empty string when it succeeds.
    ASSERT_EQ(bz::Settings::Open(dir.path()), "");
    bz::Settings::SetInt(PlayerManager::kCoinsKey, 400);
    MakeShop()->Load();
    ASSERT_EQ(shop->Buy(1), Shop::BuyResult::Bought);
    // Nothing more is saved: the file as the purchase left it holds both.
    std::ifstream in(dir.path() / bz::Settings::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    EXPECT_EQ(doc.value(PlayerManager::kCoinsKey, -1), 300) << text.str();
    // The file holds 400 - 100 = 300 coins and only bit 1. The default -1 makes a missing key fail
    // the comparison instead of passing for a value.
    EXPECT_EQ(doc.value(Shop::kOwnedKey, -1), 1 << 1) << text.str();
    // Nothing may wait for a later save, or a stop right after the purchase could lose half of it.
    EXPECT_FALSE(bz::Settings::hasPendingChanges());
    // Lets go of the file in the temporary directory, so that later saves go to memory.
    bz::Settings::OpenInMemory();
}

TEST_F(ShopTest, DamagedSavedValuesFallBackToTheDefaultsKeepTheCoinsAndSaySo) {
    // -99 marks a key that is not written at all, which is different from a damaged value such as
    // the -5 below.
    struct Case {
        const char* name;
        int owned;  // "key_skins"; -99 leaves it out
        int saw, runner;  // "key_skin_saw", "key_skin_runner"; -99 leaves it out
        int ownedAfter;
        int sawAfter, runnerAfter;
        bool warns;
    };
    // Each slot falls back to its own free item, 0 for the saws and 8 for the runner, and a bad
    // worn item does not cost the player what was bought: with item 9 worn on the saws, bit 9
    // stays owned and only the saw slot goes back to 0. No level is saved in these cases, so level
    // item 3 is still locked.
    const Case cases[] = {
        {"nothing saved", -99, -99, -99, 0, 0, 8, false},
        {"a sound save", (1 << 1) | (1 << 9), 1, 9, (1 << 1) | (1 << 9), 1, 9, false},
        {"negative owned", -5, -99, -99, 0, 0, 8, true},
        {"an item that does not exist", 1 << 29, -99, -99, 0, 0, 8, true},
        {"a free item's bit", 1 << 0, -99, -99, 0, 0, 8, true},
        {"wearing an unknown item", 0, 77, -99, 0, 0, 8, true},
        {"wearing a runner item on the saws", 1 << 9, 9, -99, 1 << 9, 0, 8, true},
        {"wearing an item not bought", 0, -99, 9, 0, 0, 8, true},
        {"wearing a level item before its level", 0, 3, -99, 0, 0, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bz::Settings::DeleteAll();
        bz::Settings::SetInt(PlayerManager::kCoinsKey, 1234);
        if (c.owned != -99) bz::Settings::SetInt(Shop::kOwnedKey, c.owned);
        if (c.saw != -99) bz::Settings::SetInt(Shop::kSlotKeys[0], c.saw);
        if (c.runner != -99) bz::Settings::SetInt(Shop::kSlotKeys[1], c.runner);
        // The capture has to exist before Load, since it is the loading that logs the warnings.
        bz::Log::Capture log;
        MakeShop()->Load();
        EXPECT_EQ(shop->ownedMask(), static_cast<uint32_t>(c.ownedAfter));
        EXPECT_EQ(shop->Equipped(SkinSlot::Saw), c.sawAfter);
        EXPECT_EQ(shop->Equipped(SkinSlot::Runner), c.runnerAfter);
        // No case saves anything for the effects slot, so it shows its free item 16 whatever
        // happens to the other two.
        EXPECT_EQ(shop->Equipped(SkinSlot::Fx), 16);
        // The text is a common beginning of the owned key and both slot keys, so one search finds
        // a warning about any of them. The two sound cases must log none.
        EXPECT_EQ(log.Contains(bz::LogLevel::Warning, "settings: key_skin"), c.warns);
        EXPECT_EQ(Coins(), 1234) << "the coins are kept";
        bz::Destroy(shop->gameObject());
        Step();
    }
}

TEST_F(ShopTest, AWornSkinColoursTheSawsTheRunnerAndTheCutEffects) {
    bz::GameObject* saw = Obj("Saw");
    bz::GameObject* motor = Obj("Motor", saw);
    auto* motorRenderer = motor->AddComponent<bz::MeshRenderer>();
    auto motorMat = std::make_shared<bz::Material>(bz::ColorRGBA::White());
    motorMat->name = "SawMotor";
    auto otherMat = std::make_shared<bz::Material>(bz::ColorRGBA::White());
    // This name begins with the target name "SawMotor", so the test also shows that a material is
    // matched by its whole name.
    otherMat->name = "SawMotorDark";
    motorRenderer->SetMaterials({motorMat, otherMat});
    bz::GameObject* runner = Obj("Runner");
    auto* shirt = Obj("Torso", runner)->AddComponent<bz::MeshRenderer>();
    auto shirtMat = std::make_shared<bz::Material>(bz::ColorRGBA::White());
    shirtMat->name = "Shirt";
    shirt->SetMaterials({shirtMat});

    bz::Settings::SetInt(PlayerManager::kCoinsKey, 1000);
    MakeShop();
    // The saws and the runner are set before Load because Load already paints them: the red of the
    // free item is checked straight after it.
    shop->sawObjects = {saw};
    shop->runnerObject = runner;
    shop->Load();
    EXPECT_EQ(motorRenderer->materials()[0]->color, (bz::ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f})) << "the free item";
    ASSERT_EQ(shop->Buy(2), Shop::BuyResult::Bought);
    // Item 9 is refused here and accepted further down, once its 300 coins are paid from the 750
    // that item 2 left.
    EXPECT_FALSE(shop->Equip(9)) << "not bought";
    ASSERT_TRUE(shop->Equip(2));
    // The colour is read through the renderer, because the shop paints a copy there and leaves the
    // shared motorMat white.
    EXPECT_EQ(motorRenderer->materials()[0]->color, (bz::ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(motorRenderer->materials()[1]->color, bz::ColorRGBA::White()) << "another material keeps its colour";
    EXPECT_EQ(motorMat->color, bz::ColorRGBA::White()) << "the shared material is not changed";
    EXPECT_EQ(bz::Settings::GetInt(Shop::kSlotKeys[0], -1), 2);
    ASSERT_EQ(shop->Buy(9), Shop::BuyResult::Bought);
    ASSERT_TRUE(shop->Equip(9));
    EXPECT_EQ(shirt->materials()[0]->color, (bz::ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}));
    // A new scene (a fresh shop reading the same settings) wears the same.
    bz::Destroy(shop->gameObject());
    Step();
    MakeShop();
    shop->sawObjects = {saw};
    // This shop has no runnerObject, yet the runner's saved item must be restored all the same.
    shop->Load();
    EXPECT_EQ(shop->Equipped(SkinSlot::Saw), 2);
    EXPECT_EQ(shop->Equipped(SkinSlot::Runner), 9);
}

TEST_F(ShopTest, TheCheckNamesBadCodesAndSlotsWithoutOneFreeItem) {
    MakeShop();
    EXPECT_EQ(Shop::CheckItems(*shop), "");
    // Item 1 now has the code of item 0, and with it the same bit in the owned mask.
    shop->items[1].code = 0;
    EXPECT_NE(Shop::CheckItems(*shop).find("used twice"), std::string::npos);
    // Starts again from good items, so that the next check meets one mistake only.
    shop->items = TestShopItems();
    // Index 4 is the item with code 8. At a price of 10 it is no longer free, and the runner's
    // other item costs 300, so the slot has nothing to fall back to.
    shop->items[4].price = 10;  // the runner's free item
    EXPECT_NE(Shop::CheckItems(*shop).find("runner slot"), std::string::npos);
}

}  // namespace
}  // namespace game::test
