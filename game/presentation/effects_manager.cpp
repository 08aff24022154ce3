/*
 * Hands out reusable effect copies by kind. Awake fills one pool per kind with inactive copies
 * under this transform; RequestEffect takes the first inactive one, or has Grow add another, then
 * places, labels and activates it. Being inactive is the only mark of a free copy. Colours are
 * kept in tints_ apart from the pools, so Tint can apply them to existing copies and to those Grow
 * makes later. Until Awake has run there are no pools, and requests do nothing.
 */
#include "game/presentation/effects_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/fx/particle_burst.h"
#include "engine/render/world_text.h"
#include "engine/services/vibration.h"

namespace game {

namespace {

bool IsBlank(std::string_view s) {
    // An empty string counts as blank, since all_of is true for an empty range. Taking unsigned
    // char matters: isspace is undefined for negative char values, which UTF-8 bytes can be.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

void EffectsManager::Reflect(bz::TypeBuilder<EffectsManager>& t) {
    t.Base<bz::Component>()
        .Field("effectPerType", &EffectsManager::effectPerType, bz::Range(0, 1000, "copies"))
        .Field("effectModels", &EffectsManager::effectModels);
}

void EffectsManager::Awake() {
    EffectsManager* registered = instance_.get();
    if (registered && registered != this) {
        bz::Destroy(gameObject());
        return;
    }
    instance_ = this;
    for (const EffectModel& model : effectModels) {
        // The first entry of a kind wins; Grow likewise stops at the first match.
        if (spawnedEffects.count(model.effectType)) continue;
        std::vector<PooledEffect> pool;
        if (model.obj) {
            // A negative count cast to size_t would become enormous, so it is raised to 0 first.
            pool.reserve(static_cast<size_t>(std::max(effectPerType, 0)));
            for (int i = 0; i < effectPerType; ++i) {
                bz::GameObject* copy = world()->Instantiate(*model.obj, transform());
                if (!copy) break;
                copy->SetActive(false);
                pool.push_back({model.effectType, copy});
            }
        }
        // A kind without a template still gets an empty pool. RequestEffect then reaches Grow,
        // which returns null, and nothing is shown.
        spawnedEffects.emplace(model.effectType, std::move(pool));
    }
}

void EffectsManager::SetEffectColor(EffectType type, const bz::ColorRGBA& color) {
    // The colour is stored before the loop because Tint reads it from tints_, not from an
    // argument.
    tints_[type] = color;
    auto it = spawnedEffects.find(type);
    if (it == spawnedEffects.end()) return;
    for (const PooledEffect& e : it->second)
        if (bz::GameObject* copy = e.obj.get()) Tint(copy, type);
}

void EffectsManager::ClearEffectColors() {
    std::vector<EffectType> tinted;
    // The kinds are noted before the map is cleared, and the clearing comes before Tint runs: Tint
    // restores the template's colours only when it finds no entry for the kind.
    for (const auto& [type, color] : tints_) tinted.push_back(type);
    tints_.clear();
    for (EffectType type : tinted) {
        auto it = spawnedEffects.find(type);
        if (it == spawnedEffects.end()) continue;
        for (const PooledEffect& e : it->second)
            if (bz::GameObject* copy = e.obj.get()) Tint(copy, type);
    }
}

void EffectsManager::Tint(bz::GameObject* copy, EffectType type) const {
    bz::ParticleBurst* burst = copy->GetComponent<bz::ParticleBurst>();
    if (!burst) return;
    auto it = tints_.find(type);
    if (it != tints_.end()) {
        // The template's fade stays: only the colour changes.
        const bz::ColorRGBA& c = it->second;
        burst->startColor = bz::ColorRGBA(c.r, c.g, c.b, burst->startColor.a);
        // The end colour is the same tint at 85 percent, so a red of 1.0 ends at 0.85, while alpha
        // still comes from the burst itself.
        burst->endColor = bz::ColorRGBA(c.r * 0.85f, c.g * 0.85f, c.b * 0.85f, burst->endColor.a);
        return;
    }
    // No tint: the template's own colours.
    for (const EffectModel& model : effectModels) {
        if (model.effectType != type || !model.obj || !model.obj->root()) continue;
        if (const bz::ParticleBurst* own = model.obj->root()->GetComponent<bz::ParticleBurst>()) {
            burst->startColor = own->startColor;
            burst->endColor = own->endColor;
        }
        return;
    }
}

const std::vector<PooledEffect>& EffectsManager::Pool(EffectType type) const {
    // A shared empty vector lets the method return a reference even for an unknown kind.
    static const std::vector<PooledEffect> kNone;
    auto it = spawnedEffects.find(type);
    return it == spawnedEffects.end() ? kNone : it->second;
}

// Adds one inactive copy and returns a pointer into the pool. The pointer holds only until the
// next push_back, which may move the elements, so use it at once and don't store it.
PooledEffect* EffectsManager::Grow(EffectType type, std::vector<PooledEffect>& pool) {
    for (const EffectModel& model : effectModels) {
        if (model.effectType != type) continue;
        if (!model.obj) return nullptr;
        bz::GameObject* copy = world()->Instantiate(*model.obj, transform());
        if (!copy) return nullptr;
        copy->SetActive(false);
        // Copies made after SetEffectColor pick up the stored colour here.
        Tint(copy, type);
        pool.push_back({type, copy});
        return &pool.back();
    }
    return nullptr;
}

void EffectsManager::RequestEffect(EffectType type, const bz::Vec3& atPos, const bz::Vec3& rot, bz::Transform* parent,
                                   std::string_view textValue) {
    auto it = spawnedEffects.find(type);
    if (it == spawnedEffects.end()) return;
    std::vector<PooledEffect>& pool = it->second;
    PooledEffect* entry = nullptr;
    for (PooledEffect& e : pool) {
        // An entry whose object was destroyed (its parent went away) is skipped, not reused.
        if (e.obj && !e.obj->activeInHierarchy()) {
            entry = &e;
            break;
        }
    }
    if (!entry) entry = Grow(type, pool);
    if (!entry) return;
    bz::GameObject* go = entry->obj.get();
    bz::Transform* tr = go->transform();
    tr->SetPosition(atPos);
    tr->SetEulerAngles(rot);
    // Parenting follows placement because atPos and rot are world values; the true argument keeps
    // that pose under the new parent.
    if (parent) tr->SetParent(parent, true);
    // This kind ignores atPos: it sits at its parent's origin, with rot read as a local rotation.
    if (type == EffectType::ChainsawScale) {
        tr->SetLocalPosition(bz::Vec3::Zero());
        tr->SetLocalEulerAngles(rot);
    }
    if (!textValue.empty() && !IsBlank(textValue))
        if (bz::WorldText* text = go->GetComponent<bz::WorldText>()) text->SetText(std::string(textValue));
    if ((type == EffectType::Blood || type == EffectType::BluePortalEffect || type == EffectType::ObjectSlice) &&
        bz::Vibration::IsMobilePlatform())
        bz::Vibration::Vibrate(50);
    // Activation comes last, so the effect appears already placed and labelled, and from here on
    // the search above treats it as busy.
    go->SetActive(true);
}

}  // namespace game

namespace bz {

void RecordReflection<game::EffectModel>::Reflect(RecordBuilder<game::EffectModel>& r) {
    r.Required("effectType", &game::EffectModel::effectType).Required("obj", &game::EffectModel::obj);
}

}  // namespace bz
