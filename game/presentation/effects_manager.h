// Pools of short-lived effects, one per EffectType, filled when the scene starts so that
// play creates objects only when a pool runs dry. A handed-out effect is busy while it is
// active in the hierarchy; it frees itself by switching itself off (a TimeDeactivator, the
// reward text's own end).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"

namespace game {

enum class EffectType : int32_t {
    Sparkles = 0,
    Blood = 1,
    SmokeHit = 2,
    SawDamageRight = 3,
    Confetti = 4,
    SawDamageLeft = 5,
    BluePortalEffect = 6,
    RedPortalEffect = 7,
    ChestGlow = 8,
    ObjectSlice = 9,
    ChainsawScale = 10,
    RewardEffect = 11,
};

// A designer's entry: the template of one kind of effect.
struct EffectModel {
    EffectType effectType = EffectType::Sparkles;
    std::shared_ptr<bz::Template> obj;
};

// A pooled copy in the scene.
struct PooledEffect {
    EffectType effectType = EffectType::Sparkles;
    bz::Ref<bz::GameObject> obj;
};

class EffectsManager : public bz::Component {
public:
    static EffectsManager* Instance() { return instance_.get(); }

    int effectPerType = 3;                  // copies of each template made at creation
    std::vector<EffectModel> effectModels;  // each EffectType at most once

    // Places, orients, parents (keeping the world placement), labels and shows one effect
    // of this kind. A kind without a template does nothing; an empty or blank text keeps
    // the effect's own text.
    void RequestEffect(EffectType type, const bz::Vec3& atPos, const bz::Vec3& rot, bz::Transform* parent = nullptr,
                       std::string_view textValue = {});

    // The pool of a kind (empty when the kind has no template).
    const std::vector<PooledEffect>& Pool(EffectType type) const;
    // Gives every copy of a kind (pooled now or made later) particles of this colour, fading
    // out as the template's do: the cut effects' skin. Effects carry their burst at the root.
    void SetEffectColor(EffectType type, const bz::ColorRGBA& color);
    // Every kind back to its template's colours.
    void ClearEffectColors();

    static void Reflect(bz::TypeBuilder<EffectsManager>& t);

protected:
    // Registers this manager (a duplicate removes its own object) and fills the pools.
    void Awake() override;

private:
    PooledEffect* Grow(EffectType type, std::vector<PooledEffect>& pool);

    void Tint(bz::GameObject* copy, EffectType type) const;

    std::map<EffectType, std::vector<PooledEffect>> spawnedEffects;
    std::map<EffectType, bz::ColorRGBA> tints_;
    static inline thread_local bz::Ref<EffectsManager> instance_;  // per thread, as World::current()
};

}  // namespace game

namespace bz {

// A designer's entry in files: {"effectType": "Blood", "obj": "BloodBurst"} (a template name).
template <>
struct RecordReflection<game::EffectModel> {
    static constexpr const char* name = "EffectModel";
    static void Reflect(RecordBuilder<game::EffectModel>& r);
};

}  // namespace bz
