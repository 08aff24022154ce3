/*
 * Draws the shop panel and turns card presses into purchases or changes of outfit. The selected
 * tab picks a list of items from Shop, and card i stands for item i of that list both when Refresh
 * paints it and when PressItem acts on it. No ownership or coin count is kept here: every change
 * goes through Shop, and Refresh then repaints everything from Shop and the saved settings.
 */
#include "game/ui/shop_menu.h"

#include "engine/core/reflect.h"
#include "engine/services/settings.h"
#include "game/player/player_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/money_manager.h"

namespace game {

namespace {

// Without a money manager in the scene the amount is plain digits, so 1500 becomes "$1500".
std::string Money(int amount) {
    MoneyManager* money = MoneyManager::Instance();
    return money ? money->FormatEveryThirdPower(static_cast<float>(amount), "N0") : "$" + std::to_string(amount);
}

// Gives null when the card is null, has no child of that name, or the child lacks the component,
// so a card with a missing part is still painted as far as it goes.
template <class T>
T* Part(bz::GameObject* card, const char* name) {
    bz::Transform* t = card ? card->transform()->Find(name) : nullptr;
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetText(const bz::Ref<bz::Text>& text, const std::string& value) {
    if (bz::Text* t = text.get()) t->SetText(value);
}

}  // namespace

void ShopMenu::Reflect(bz::TypeBuilder<ShopMenu>& t) {
    t.Base<bz::Component>()
        .Field("shopPanel", &ShopMenu::shopPanel)
        .Field("tabs", &ShopMenu::tabs)
        .Field("cards", &ShopMenu::cards)
        .Field("coinsText", &ShopMenu::coinsText)
        .Field("messageText", &ShopMenu::messageText)
        .Field("tabOnColor", &ShopMenu::tabOnColor)
        .Field("tabOffColor", &ShopMenu::tabOffColor)
        .Field("cardColor", &ShopMenu::cardColor)
        .Field("wornColor", &ShopMenu::wornColor)
        .Method("OpenShop", &ShopMenu::OpenShop)
        .Method("CloseShop", &ShopMenu::CloseShop)
        .Method("ShowSawTab", &ShopMenu::ShowSawTab)
        .Method("ShowRunnerTab", &ShopMenu::ShowRunnerTab)
        .Method("ShowFxTab", &ShopMenu::ShowFxTab)
        .Method("PressItem0", &ShopMenu::PressItem0)
        .Method("PressItem1", &ShopMenu::PressItem1)
        .Method("PressItem2", &ShopMenu::PressItem2)
        .Method("PressItem3", &ShopMenu::PressItem3)
        .Method("PressItem4", &ShopMenu::PressItem4)
        .Method("PressItem5", &ShopMenu::PressItem5);
}

void ShopMenu::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<ShopMenu>::Init();
}

bool ShopMenu::isOpen() const {
    const bz::GameObject* panel = shopPanel.get();
    return panel && panel->activeInHierarchy();
}

void ShopMenu::OpenShop() {
    // Clears the line left from the last visit; the tab, by contrast, is kept, and is the saw tab
    // the first time.
    SetText(messageText, "");
    if (bz::GameObject* panel = shopPanel.get()) panel->SetActive(true);
    ShowTab(tab_);
}

void ShopMenu::CloseShop() {
    if (bz::GameObject* panel = shopPanel.get()) panel->SetActive(false);
}

void ShopMenu::ShowTab(SkinSlot slot) {
    tab_ = slot;
    Refresh();
}

// The first match wins, so a worn item reads WEARING even though it may be worn, and an item with
// an unlock level shows that level instead of its price.
std::string ShopMenu::PriceText(const ShopItem& item) const {
    const Shop* shop = Shop::instance();
    if (shop->Equipped(item.slot) == item.code) return "WEARING";
    if (shop->CanWear(item.code)) return "OWNED";
    if (item.unlockLevel > 0) return "LEVEL " + std::to_string(item.unlockLevel);
    return Money(item.price);
}

void ShopMenu::Refresh() {
    const Shop* shop = Shop::instance();
    // A tab is matched by its position against the slot's numeric value, so the list must follow
    // the order of the enum.
    for (size_t i = 0; i < tabs.size(); ++i)
        if (bz::Image* tab = tabs[i].get()) tab->color = static_cast<int>(i) == static_cast<int>(tab_) ? tabOnColor : tabOffColor;
    const std::vector<const ShopItem*> items = shop->ItemsOf(tab_);
    for (size_t i = 0; i < cards.size(); ++i) {
        bz::GameObject* card = cards[i].get();
        if (!card) continue;
        // Cards past the end of the list are hidden: with six cards and four items, cards 4 and 5
        // go inactive. Items past the last card are not shown, so a longer list needs more cards.
        const bool used = i < items.size();
        card->SetActive(used);
        if (!used) continue;
        const ShopItem& item = *items[i];
        if (bz::Image* back = card->GetComponent<bz::Image>())
            back->color = shop->Equipped(item.slot) == item.code ? wornColor : cardColor;
        if (bz::Image* swatch = Part<bz::Image>(card, "Swatch")) swatch->color = item.swatch;
        if (bz::Text* name = Part<bz::Text>(card, "Name")) name->SetText(item.name);
        if (bz::Text* price = Part<bz::Text>(card, "Price")) price->SetText(PriceText(item));
    }
    // A negative saved total is shown as zero.
    SetText(coinsText, Money(std::max(bz::Settings::GetInt(PlayerManager::kCoinsKey, 0), 0)));
}

void ShopMenu::PressItem(int i) {
    Shop* shop = Shop::instance();
    const std::vector<const ShopItem*> items = shop->ItemsOf(tab_);
    // The buttons are fixed, but the number of items varies with the tab, so an index without an
    // item does nothing.
    if (i < 0 || i >= static_cast<int>(items.size())) return;
    const ShopItem& item = *items[static_cast<size_t>(i)];
    std::string message;
    if (shop->CanWear(item.code)) {
        shop->Equip(item.code);
        message = "WEARING " + item.name;
    } else {
        switch (shop->Buy(item.code)) {
            case Shop::BuyResult::Bought:
                // Buying does not put the item on by itself here; it is worn through the same call
                // as an item already owned.
                shop->Equip(item.code);
                GameAudio::Play(SoundType::Coin);
                message = "BOUGHT " + item.name + "!";
                break;
            case Shop::BuyResult::TooFewCoins: {
                const int coins = std::max(bz::Settings::GetInt(PlayerManager::kCoinsKey, 0), 0);
                // With a price of 500 and 380 coins the line asks for the missing 120, not the
                // full price.
                message = "NEED " + Money(item.price - coins) + " MORE";
                break;
            }
            case Shop::BuyResult::Locked:
                message = "REACH LEVEL " + std::to_string(item.unlockLevel) + " TO UNLOCK";
                break;
            // The message stays empty, which wipes the line of the previous press.
            case Shop::BuyResult::AlreadyOwned:
            case Shop::BuyResult::Unknown:
                break;
        }
    }
    SetText(messageText, message);
    // Needed after every outcome: a purchase changes the coin total and the price label, and
    // wearing an item changes the colour of two cards.
    Refresh();
}

}  // namespace game
