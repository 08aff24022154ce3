/*
 * Turns saved settings into the colours seen on the saws, the runner and the cut effects, and
 * changes those settings when an item is bought or worn. Load rebuilds owned_ first and then
 * equipped_, because CanWear reads owned_ while each slot is checked. ApplySkins looks up the worn
 * codes and paints the scene from them. Buy changes only ownership and coins; wearing the new item
 * takes a separate Equip, which saves the slot and repaints. The item list is designer data that
 * CheckItems tests and the other methods search by code.
 */
#include "game/progression/shop.h"

#include <optional>
#include <set>
#include <string_view>
#include <typeindex>

#include "engine/core/reflect.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/log.h"
#include "engine/services/settings.h"
#include "game/core/game_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/player_manager.h"
#include "game/presentation/effects_manager.h"

namespace game {

namespace {

// Words for log and check messages only; the slot names used in data are registered separately.
// "?" covers an integer that is no enumerator.
const char* SlotName(SkinSlot slot) {
    switch (slot) {
        case SkinSlot::Saw: return "saw";
        case SkinSlot::Runner: return "runner";
        case SkinSlot::Fx: return "fx";
    }
    return "?";
}

// The code must already be 0 to 30, since shifting by a negative count or by 32 and more is
// undefined. Bit(3) is 8. Stopping at 30 also keeps the mask non-negative when it is saved as an
// int.
uint32_t Bit(int code) {
    return uint32_t{1} << code;
}

}  // namespace

void Shop::Reflect(bz::TypeBuilder<Shop>& t) {
    t.Base<bz::Component>()
        .Field("items", &Shop::items)
        .Field("sawObjects", &Shop::sawObjects)
        .Field("runnerObject", &Shop::runnerObject)
        .PlacementCheck(&Shop::CheckItems);
}

// Returns the first problem found, or an empty string when the list passes.
std::string Shop::CheckItems(const Shop& shop) {
    std::set<int> codes;
    int defaults[kSkinSlots] = {0, 0, 0};
    for (const ShopItem& item : shop.items) {
        if (item.code < 0 || item.code > kMaxCode) return "items: code " + std::to_string(item.code) + " is not 0 to 30";
        if (!codes.insert(item.code).second) return "items: code " + std::to_string(item.code) + " is used twice";
        const int slot = static_cast<int>(item.slot);
        // Tested before slot is used as an index into defaults.
        if (slot < 0 || slot >= kSkinSlots) return "items: " + item.name + ": no such slot";
        if (item.price == 0 && item.unlockLevel == 0) ++defaults[slot];
    }
    for (int s = 0; s < kSkinSlots; ++s)
        if (defaults[s] != 1)
            return std::string("items: the ") + SlotName(static_cast<SkinSlot>(s)) +
                   " slot needs exactly one free item (price 0, unlockLevel 0)";
    return {};
}

void Shop::Init() {
    // Set ahead of the base Init so the flag is in place when that runs; the shop refers to
    // objects of its own scene.
    persistOnSceneLoad = false;
    MonoSingleton<Shop>::Init();
}

void Shop::Start() {
    Load();
}

// The pointer leads into items, so it must not be kept across a change to that list. A code of -1,
// an empty slot, matches no valid item and gives null.
const ShopItem* Shop::Find(int code) const {
    for (const ShopItem& item : items)
        if (item.code == code) return &item;
    return nullptr;
}

const ShopItem* Shop::DefaultOf(SkinSlot slot) const {
    for (const ShopItem& item : items)
        if (item.slot == slot && item.price == 0 && item.unlockLevel == 0) return &item;
    return nullptr;
}

std::vector<const ShopItem*> Shop::ItemsOf(SkinSlot slot) const {
    std::vector<const ShopItem*> out;
    for (const ShopItem& item : items)
        if (item.slot == slot) out.push_back(&item);
    return out;
}

// Without a GameManager in the world the saved level counts, and 1 if none is saved.
int Shop::playerLevel() const {
    const GameManager* gm = world() ? world()->FindObjectOfType<GameManager>() : nullptr;
    return gm ? gm->currentLevel : bz::Settings::GetInt(GameManager::kLevelKey, 1);
}

// Tells only about bought items: default and level items have no bit here, so ask CanWear whether
// something can be worn.
bool Shop::Owns(int code) const {
    return code >= 0 && code <= kMaxCode && (owned_ & Bit(code)) != 0;
}

bool Shop::CanWear(int code) const {
    const ShopItem* item = Find(code);
    if (!item) return false;
    if (item->price == 0 && item->unlockLevel == 0) return true;
    // The level decides before the price does: with unlockLevel 5 and price 200, the item is
    // refused at level 4 and wearable at level 5, and its bit is not consulted.
    if (item->unlockLevel > 0) return playerLevel() >= item->unlockLevel;
    return Owns(code);
}

int Shop::Equipped(SkinSlot slot) const {
    const int s = static_cast<int>(slot);
    return s >= 0 && s < kSkinSlots ? equipped_[s] : -1;
}

void Shop::Load() {
    // The bits of the items the list knows.
    uint32_t known = 0;
    for (const ShopItem& item : items)
        if (item.code >= 0 && item.code <= kMaxCode && item.unlockLevel == 0 && item.price > 0) known |= Bit(item.code);
    const int saved = bz::Settings::GetInt(kOwnedKey, 0);
    // With items 1 and 3 for sale, known is 2 + 8 = 10. A saved 8 passes unchanged; a saved 12
    // masks to 8, differs, and so drops everything, item 3 included.
    owned_ = static_cast<uint32_t>(saved) & known;
    if (saved < 0 || static_cast<uint32_t>(saved) != owned_) {
        // A negative value or bits of items that do not exist: the file was damaged or
        // hand-edited. Nothing of it can be trusted; the coins are another key and stay.
        bz::Log::Warning(std::string("settings: ") + kOwnedKey + " holds " + std::to_string(saved) +
                         ", which names items the shop does not sell; owned items fall back to the defaults");
        owned_ = 0;
    }
    for (int s = 0; s < kSkinSlots; ++s) {
        const SkinSlot slot = static_cast<SkinSlot>(s);
        const ShopItem* fallback = DefaultOf(slot);
        const int fallbackCode = fallback ? fallback->code : -1;
        // A missing key is normal before the first Equip, so the default is taken without a
        // warning.
        if (!bz::Settings::HasKey(kSlotKeys[s])) {
            equipped_[s] = fallbackCode;
            continue;
        }
        const int code = bz::Settings::GetInt(kSlotKeys[s], fallbackCode);
        const ShopItem* item = Find(code);
        if (item && item->slot == slot && CanWear(code)) {
            equipped_[s] = code;
        } else {
            bz::Log::Warning(std::string("settings: ") + kSlotKeys[s] + " holds " + std::to_string(code) +
                             ", not a " + SlotName(slot) + " item the player may wear; wearing the default");
            // Only the value in memory falls back. The saved one stays until Equip writes this
            // slot.
            equipped_[s] = fallbackCode;
        }
    }
    ApplySkins();
}

// The order of the tests picks the answer: a level item already reached is AlreadyOwned, one not
// reached is Locked, and only priced items get as far as the coins. With 300 coins and a price of
// 120, 180 remain.
Shop::BuyResult Shop::Buy(int code) {
    const ShopItem* item = Find(code);
    if (!item || code < 0 || code > kMaxCode) return BuyResult::Unknown;
    if (CanWear(code)) return BuyResult::AlreadyOwned;
    if (item->unlockLevel > 0) return BuyResult::Locked;
    int coins = bz::Settings::GetInt(PlayerManager::kCoinsKey, 0);
    if (coins < 0) coins = 0;
    if (item->price > coins) return BuyResult::TooFewCoins;
    owned_ |= Bit(code);
    // Both values reach the file in the one save that SetInt makes: the deferred coins go
    // with the owned items, never apart.
    bz::Settings::SetIntDeferred(PlayerManager::kCoinsKey, coins - item->price);
    bz::Settings::SetInt(kOwnedKey, static_cast<int>(owned_));
    // The saved total has just changed, so a PlayerManager in the world is told to read it again.
    if (PlayerManager* rig = world() ? world()->FindObjectOfType<PlayerManager>() : nullptr) rig->ReloadCoins();
    return BuyResult::Bought;
}

bool Shop::Equip(int code) {
    const ShopItem* item = Find(code);
    if (!item || !CanWear(code)) return false;
    const int s = static_cast<int>(item->slot);
    equipped_[s] = code;
    bz::Settings::SetInt(kSlotKeys[s], code);
    ApplySkins();
    return true;
}

void Shop::ApplySkins() {
    if (const ShopItem* saw = Find(equipped_[static_cast<int>(SkinSlot::Saw)]))
        for (const auto& o : sawObjects)
            if (bz::GameObject* go = o.get()) ApplyToRenderers(go, *saw);
    if (const ShopItem* outfit = Find(equipped_[static_cast<int>(SkinSlot::Runner)]))
        if (bz::GameObject* go = runnerObject.get()) ApplyToRenderers(go, *outfit);
    if (const ShopItem* fx = Find(equipped_[static_cast<int>(SkinSlot::Fx)])) ApplyToEffects(*fx);
}

void Shop::ApplyToRenderers(bz::GameObject* root, const ShopItem& item) {
    std::vector<bz::GameObject*> stack = {root};
    while (!stack.empty()) {
        bz::GameObject* go = stack.back();
        stack.pop_back();
        // Children are pushed before the renderer test, so an object without a renderer does not
        // cut off those below it.
        for (bz::Transform* c : go->transform()->rawChildren()) stack.push_back(c->gameObject());
        // The blade keeps its own resting colours, to which its flashes return.
        if (DynamicTiledSawController* blade = go->GetComponent<DynamicTiledSawController>())
            for (const SkinColor& c : item.colors) {
                if (c.target == "SawBlade") blade->defaultBladeColor = c.color;
                if (c.target == "SawStroke") blade->defaultStrokeColor = c.color;
            }
        bz::MeshRenderer* renderer = go->GetComponent<bz::MeshRenderer>();
        if (!renderer) continue;
        for (const auto& mat : renderer->materials()) {
            if (!mat) continue;
            // A renderer's own copy carries the asset's name with " (Instance)" after it.
            const std::string_view name = mat->name;
            // The rest of the name must match exactly: target "SawBlade" fits "SawBlade" and
            // "SawBlade (Instance)", but not "SawBlade2".
            for (const SkinColor& c : item.colors)
                if (name == c.target || (name.starts_with(c.target) && name.substr(c.target.size()) == " (Instance)"))
                    mat->SetColor("_Color", c.color);
        }
    }
}

void Shop::ApplyToEffects(const ShopItem& item) {
    EffectsManager* effects = EffectsManager::Instance();
    if (!effects) return;
    // Cleared first, so effects that this item does not name lose the previous item's colour.
    effects->ClearEffectColors();
    for (const SkinColor& c : item.colors) {
        const bz::EnumInfo* kinds = bz::TypeRegistry::Get().FindEnum(std::type_index(typeid(EffectType)));
        const std::optional<int> kind = kinds ? kinds->ValueOf(c.target) : std::nullopt;
        // A target that is no registered EffectType name is skipped without a message.
        if (kind) effects->SetEffectColor(static_cast<EffectType>(*kind), c.color);
    }
}

}  // namespace game

namespace bz {

void RecordReflection<game::SkinColor>::Reflect(RecordBuilder<game::SkinColor>& r) {
    r.Required("target", &game::SkinColor::target).Required("color", &game::SkinColor::color);
}

void RecordReflection<game::ShopItem>::Reflect(RecordBuilder<game::ShopItem>& r) {
    // The upper bound repeats Shop::kMaxCode and must change with it. An item that leaves out both
    // price and unlockLevel keeps zeros and so counts as its slot's free default.
    r.Required("code", &game::ShopItem::code, Range(0, 30, "bit"))
        .Required("name", &game::ShopItem::name)
        .Required("slot", &game::ShopItem::slot)
        .Field("price", &game::ShopItem::price, Range(0, 1000000, "coins"))
        .Field("unlockLevel", &game::ShopItem::unlockLevel, Range(0, 10000, "level"))
        .Field("swatch", &game::ShopItem::swatch)
        .Field("colors", &game::ShopItem::colors);
}

}  // namespace bz
