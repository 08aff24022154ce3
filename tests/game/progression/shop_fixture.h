// A small shop for the shop's tests: one free item per slot, bought items at rising prices
// and one item per slot that a level unlocks.
#pragma once

#include <vector>

#include "game/progression/shop.h"

namespace game::test {

inline std::vector<ShopItem> TestShopItems() {
    auto item = [](int code, SkinSlot slot, int price, int level, const char* target, bz::ColorRGBA c) {
        ShopItem i;
        i.code = code;
        i.name = "item" + std::to_string(code);
        i.slot = slot;
        i.price = price;
        i.unlockLevel = level;
        i.swatch = c;
        i.colors = {{target, c}};
        return i;
    };
    const bz::ColorRGBA red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f};
    return {
        item(0, SkinSlot::Saw, 0, 0, "SawMotor", red),
        item(1, SkinSlot::Saw, 100, 0, "SawMotor", green),
        item(2, SkinSlot::Saw, 250, 0, "SawMotor", blue),
        item(3, SkinSlot::Saw, 0, 5, "SawMotor", blue),
        item(8, SkinSlot::Runner, 0, 0, "Shirt", red),
        item(9, SkinSlot::Runner, 300, 0, "Shirt", green),
        item(16, SkinSlot::Fx, 0, 0, "ObjectSlice", red),
        item(17, SkinSlot::Fx, 120, 0, "ObjectSlice", green),
    };
}

// The coins the owned (bought) items of `mask` cost: with what is left, always the coins
// the player started with.
inline int SpentOn(const std::vector<ShopItem>& items, int mask) {
    int spent = 0;
    for (const ShopItem& i : items)
        if (i.unlockLevel == 0 && i.price > 0 && (mask & (1 << i.code))) spent += i.price;
    return spent;
}

}  // namespace game::test
