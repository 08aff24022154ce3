// A child process buys the shop's items one after another, gives them all back in one save
// when it has them all, and starts over; it is killed (SIGKILL) at random moments, many
// times over. After every kill the coins left and the prices of the items owned add up to
// the coins it started with: a kill never leaves the lower coins without the item, nor the
// item with the old coins.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/world.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "game/player/player_manager.h"
#include "tests/game/progression/shop_fixture.h"
#include "tests/support/kill_loop.h"
#include "tests/support/temp_dir.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStartCoins = 100000;

[[noreturn]] void BuyForever(const fs::path& dir, int ready) {
    bz::Settings::Open(dir);
    bz::World world;
    world.MakeCurrent();
    Shop* shop = world.CreateObject("Shop")->AddComponent<Shop>();
    shop->items = TestShopItems();
    shop->Load();
    for (;;) {
        bool boughtAny = false;
        for (const ShopItem& item : shop->items)
            if (shop->Buy(item.code) == Shop::BuyResult::Bought) {
                boughtAny = true;
                bz::testing::SignalFirstSave(ready);
            }
        if (!boughtAny) {
            // All bought: the money back and the items gone, in one save.
            bz::Settings::SetIntDeferred(PlayerManager::kCoinsKey, kStartCoins);
            bz::Settings::SetInt(Shop::kOwnedKey, 0);
            shop->Load();
        }
    }
}

TEST(ShopKillTest, CoinsAndItemsAlwaysAddUpToTheStartingCoins) {
    bz::testing::TempDir dir;
    const fs::path file = dir.path() / bz::Settings::kFileName;
    ASSERT_EQ(bz::Settings::Open(dir.path()), "");
    bz::Settings::SetInt(PlayerManager::kCoinsKey, kStartCoins);
    bz::Settings::OpenInMemory();
    bz::Random::InitState(23);
    const std::vector<ShopItem> items = TestShopItems();
    constexpr int kKills = 100;
    std::set<int> seen;
    bz::testing::KillWhileSaving(
        file, kKills, [&](int& ready) { BuyForever(dir.path(), ready); },
        [&](int round, const nlohmann::json& doc, const std::string& text) {
            const int coins = doc.value(PlayerManager::kCoinsKey, -1);
            const int owned = doc.value(Shop::kOwnedKey, 0);
            ASSERT_GE(coins, 0) << "round " << round << ": " << text;
            EXPECT_EQ(coins + SpentOn(items, owned), kStartCoins) << "round " << round << ": " << text;
            seen.insert(owned);
        });
    // The kills landed with different items owned.
    EXPECT_GT(seen.size(), 2u);
}

}  // namespace
}  // namespace game::test
