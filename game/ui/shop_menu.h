// The shop's panel, opened from the menu: a tab for each slot (saws, outfits, effects), a
// card for each item of the tab with its colour, name and price (or OWNED, WEARING, or the
// level that unlocks it), the coin total and a line that says what a press did. A press
// on a card wears an item the player may wear, or buys it (and wears it) when the coins
// allow; the shop (game/progression/shop.h) keeps the books.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/mono_singleton.h"
#include "game/progression/shop.h"

namespace game {

class ShopMenu : public MonoSingleton<ShopMenu> {
public:
    bz::Ref<bz::GameObject> shopPanel;
    std::vector<bz::Ref<bz::Image>> tabs;         // one per slot, in slot order
    std::vector<bz::Ref<bz::GameObject>> cards;   // each with children Swatch (Image), Name and Price (Text)
    bz::Ref<bz::Text> coinsText;
    bz::Ref<bz::Text> messageText;
    bz::ColorRGBA tabOnColor{1.0f, 0.82f, 0.25f, 1.0f};
    bz::ColorRGBA tabOffColor{0.94f, 0.92f, 0.99f, 1.0f};
    bz::ColorRGBA cardColor{0.94f, 0.92f, 0.99f, 1.0f};
    bz::ColorRGBA wornColor{0.75f, 0.95f, 0.84f, 1.0f};

    void OpenShop();
    void CloseShop();
    void ShowSawTab() { ShowTab(SkinSlot::Saw); }
    void ShowRunnerTab() { ShowTab(SkinSlot::Runner); }
    void ShowFxTab() { ShowTab(SkinSlot::Fx); }
    void ShowTab(SkinSlot slot);
    // The card at index i of the tab shown (buttons bind PressItem0 to PressItem5).
    void PressItem(int i);
    void PressItem0() { PressItem(0); }
    void PressItem1() { PressItem(1); }
    void PressItem2() { PressItem(2); }
    void PressItem3() { PressItem(3); }
    void PressItem4() { PressItem(4); }
    void PressItem5() { PressItem(5); }

    bool isOpen() const;
    SkinSlot tab() const { return tab_; }

    void Init() override;
    static void Reflect(bz::TypeBuilder<ShopMenu>& t);

private:
    void Refresh();
    std::string PriceText(const ShopItem& item) const;

    SkinSlot tab_ = SkinSlot::Saw;
};

}  // namespace game
