// The coin shop: skins for the saws, the runner's outfit and the cut effects. The items are
// designer data (the Shop component's list in the scene); what the player owns and wears is
// kept in the saved settings beside the coin total:
//   "key_skins"        bit k set: the item with code k is owned (bought)
//   "key_skin_saw", "key_skin_runner", "key_skin_fx"   the code of the item worn in that slot
// A purchase writes the lower coin total and the owned item in one save, so a crash leaves
// either the old coins without the item or the new coins with it. A saved value the shop
// does not know (a bad bit set, an item that is not in that slot or not owned) falls back to
// the defaults, keeps the coins, and says so in the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "game/core/mono_singleton.h"

namespace game {

enum class SkinSlot : int32_t { Saw = 0, Runner = 1, Fx = 2 };
inline constexpr int kSkinSlots = 3;

// One colour an item gives: to every material of that name on the saws or the runner, or
// to the cut effect of that name (its particles' colour).
struct SkinColor {
    std::string target;
    bz::ColorRGBA color = bz::ColorRGBA::White();
};

struct ShopItem {
    int code = 0;  // 0 to 30, unique: the item's bit in "key_skins" and its saved value
    std::string name;
    SkinSlot slot = SkinSlot::Saw;
    int price = 0;        // coins; 0 with unlockLevel 0: the slot's default, always owned
    int unlockLevel = 0;  // > 0: owned once this level is reached, never sold
    bz::ColorRGBA swatch = bz::ColorRGBA::White();  // the shop card's colour
    std::vector<SkinColor> colors;
};

class Shop : public MonoSingleton<Shop> {
public:
    static constexpr const char* kOwnedKey = "key_skins";
    static constexpr const char* kSlotKeys[kSkinSlots] = {"key_skin_saw", "key_skin_runner", "key_skin_fx"};
    static constexpr int kMaxCode = 30;

    std::vector<ShopItem> items;
    std::vector<bz::Ref<bz::GameObject>> sawObjects;  // the saws that wear the saw skin
    bz::Ref<bz::GameObject> runnerObject;             // the model that wears the outfit

    enum class BuyResult { Bought, AlreadyOwned, Locked, TooFewCoins, Unknown };

    const ShopItem* Find(int code) const;
    // The slot's free item (price 0, no level): worn when nothing else is.
    const ShopItem* DefaultOf(SkinSlot slot) const;
    // The items of one slot, in list order.
    std::vector<const ShopItem*> ItemsOf(SkinSlot slot) const;

    bool Owns(int code) const;
    // Owned, or free: a default item, or a level item whose level has been reached.
    bool CanWear(int code) const;
    int Equipped(SkinSlot slot) const;
    int ownedMask() const { return owned_; }

    // Takes price coins and adds the item, in one save; the coins never go below 0.
    BuyResult Buy(int code);
    // Wears an item the player may wear, saves it and shows it at once. False otherwise.
    bool Equip(int code);

    // Reads the saved state (with the fall-backs above) and puts the skins on.
    void Load();
    // Puts the worn skins on the saws, the runner and the cut effects.
    void ApplySkins();

    // The level that counts for level items: the one being played.
    int playerLevel() const;

    void Init() override;
    static void Reflect(bz::TypeBuilder<Shop>& t);
    // --validate: codes in range and unique, one default per slot.
    static std::string CheckItems(const Shop& shop);

protected:
    void Start() override;

private:
    void ApplyToRenderers(bz::GameObject* root, const ShopItem& item);
    void ApplyToEffects(const ShopItem& item);

    uint32_t owned_ = 0;
    int equipped_[kSkinSlots] = {-1, -1, -1};
};

}  // namespace game

namespace bz {

template <>
struct RecordReflection<game::SkinColor> {
    static constexpr const char* name = "SkinColor";
    static void Reflect(RecordBuilder<game::SkinColor>& r);
};

template <>
struct RecordReflection<game::ShopItem> {
    static constexpr const char* name = "ShopItem";
    static void Reflect(RecordBuilder<game::ShopItem>& r);
};

}  // namespace bz
