/*
 * Animates a saw blade with three independent coroutines: its real length, a colour flash and a
 * short punch of the drawn parts. UpdateSawLength starts all three, each behind its own handle so
 * that a new change replaces the running animation. Length and punch meet in PlaceTip, which
 * combines the base's scale with stretch_, so either may run without undoing the other. LoseSaw
 * ends the blade's use: it stops the punch, detaches the saw, throws its pieces and schedules the
 * switch-off. The slicing blade's mode is handled apart from this, through a component looked up
 * on first use.
 */
#include "game/player/dynamic_tiled_saw_controller.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/random.h"
#include "game/player/example_sower.h"
#include "game/presentation/effects_manager.h"

namespace game {

// Deactivate is private but registered, because LoseSaw calls it by name through Invoke.
void DynamicTiledSawController::Reflect(bz::TypeBuilder<DynamicTiledSawController>& t) {
    t.Base<bz::Component>()
        .Field("sawBaseTr", &DynamicTiledSawController::sawBaseTr)
        .Field("sawTipTr", &DynamicTiledSawController::sawTipTr)
        .Field("sawBarTr", &DynamicTiledSawController::sawBarTr)
        .Field("minLength", &DynamicTiledSawController::minLength, bz::Range(1, 5, "units"))
        .Field("maxLength", &DynamicTiledSawController::maxLength, bz::Range(5, 20, "units"))
        .Field("scaleSpeed", &DynamicTiledSawController::scaleSpeed, bz::Unit("1/s"))
        .Field("flashSpeed", &DynamicTiledSawController::flashSpeed, bz::Unit("1/s"))
        .Field("punchSeconds", &DynamicTiledSawController::punchSeconds, bz::Range(0, 2, "s"))
        .Field("punchGrow", &DynamicTiledSawController::punchGrow, bz::Range(1, 3, "×"))
        .Field("punchShrink", &DynamicTiledSawController::punchShrink, bz::Range(0.2, 1, "×"))
        .Field("punchLengthGrow", &DynamicTiledSawController::punchLengthGrow, bz::Range(1, 2, "×"))
        .Field("punchLengthShrink", &DynamicTiledSawController::punchLengthShrink, bz::Range(0.5, 1, "×"))
        .Field("defaultBladeColor", &DynamicTiledSawController::defaultBladeColor)
        .Field("defaultStrokeColor", &DynamicTiledSawController::defaultStrokeColor)
        .Field("positiveScaleColor", &DynamicTiledSawController::positiveScaleColor)
        .Field("negativeScaleColor", &DynamicTiledSawController::negativeScaleColor)
        .Field("sawSpline", &DynamicTiledSawController::sawSpline)
        .Field("sawNodeOffsets", &DynamicTiledSawController::sawNodeOffsets)
        .Field("canSlice", &DynamicTiledSawController::canSlice)
        .Field("particleHolderTr", &DynamicTiledSawController::particleHolderTr)
        .Method("SpeedScaleEffect", &DynamicTiledSawController::SpeedScaleEffect)
        .Method("LoseSaw", &DynamicTiledSawController::LoseSaw)
        .Method("DeactivateBlade", &DynamicTiledSawController::DeactivateBlade)
        .Method("Deactivate", &DynamicTiledSawController::Deactivate);
}

// The length is clamped first, so with the default limits 12 animates to 10 and 0.4 to 1. The sign
// type doesn't change the number; it picks the burst, the flash colour and the direction of the
// punch.
void DynamicTiledSawController::UpdateSawLength(float newLength, SignType signType) {
    float target = newLength;
    if (newLength < minLength)
        target = minLength;
    else if (newLength > maxLength)
        target = maxLength;
    if (signType == SignType::Add || signType == SignType::Multiply) SpeedScaleEffect();
    // Two length routines at once would both write the base's scale each frame. The new one takes
    // the scale it finds as its start, so stopping halfway causes no jump.
    if (IsRunning(scaleCor)) StopRoutine(scaleCor);
    scaleCor = StartRoutine(ScaleSaw(target));
    FlashEffect(signType);
    // A lost saw gets no new punch, so its flying pieces keep the size LoseSaw left them at.
    if (!isLost_) {
        StopPunch();
        const bool gain = signType == SignType::Add || signType == SignType::Multiply;
        punchCor = StartRoutine(gain ? Punch(punchGrow, punchLengthGrow) : Punch(punchShrink, punchLengthShrink));
    }
}

// Scales are set as rest times factor, never as current times factor, so repeated calls don't
// build up.
void DynamicTiledSawController::PunchPose(float thickness, float length) {
    bz::Transform* chain = sawSpline ? sawSpline->transform() : nullptr;
    // The rest scales are taken on the first call, before this method has changed anything. Taking
    // them again in the middle of a punch would make the swollen size the new rest.
    if (!punchRestTaken_) {
        punchRestTaken_ = true;
        for (bz::Transform* part : {transform()->Find("Motor"), sawTipTr.get()})
            if (part) punchRest_.push_back({part, part->localScale()});
        if (bz::Transform* bar = sawBarTr.get()) barRest_ = bar->localScale();
        if (chain) chainRest_ = chain->localScale();
    }
    for (const auto& [part, rest] : punchRest_)
        if (bz::Transform* t = part.get()) t->SetLocalScale(rest * thickness);
    // The bar's and the chain's local y runs along the blade, x across it.
    if (bz::Transform* bar = sawBarTr.get())
        bar->SetLocalScale({barRest_.x * thickness, barRest_.y * length, barRest_.z * thickness});
    if (chain && sawBarTr) chain->SetLocalScale({chainRest_.x * thickness, chainRest_.y * length, chainRest_.z});
    // Without a separate bar the drawn length can't stretch, so the tip must not move away from it
    // either.
    stretch_ = sawBarTr ? length : 1.0f;
    // Uses the base's scale of this moment, so the tip stays right while a length animation is
    // running too. A base scale of 4 stretched by 1.25 puts the tip at x = -4.6.
    if (bz::Transform* base = sawBaseTr.get()) PlaceTip(base->localScale().y);
}

// A stopped routine never reaches its own closing pose, so the parts are put back here. When no
// punch is running there is nothing to restore.
void DynamicTiledSawController::StopPunch() {
    if (!IsRunning(punchCor)) return;
    StopRoutine(punchCor);
    PunchPose(1.0f, 1.0f);
}

bz::Routine DynamicTiledSawController::Punch(float thickness, float length) {
    // A duration of 0 or less starts at the end: the loop, with its division by punchSeconds, is
    // skipped.
    float t = punchSeconds > 0.0f ? 0.0f : 1.0f;
    while (t < 1.0f) {
        // At the peak at once, then back with a little spring past rest.
        const float u = 1.0f - t;
        // k is 1 at the start and 0 at the end, and dips below zero between. At t = 0.5 it is
        // about -0.23, so a peak thickness of 1.45 has become about 0.89, slightly thinner than at
        // rest.
        const float k = u * u * std::cos(t * 7.0f);
        PunchPose(1.0f + (thickness - 1.0f) * k, 1.0f + (length - 1.0f) * k);
        co_await bz::NextFrame{};
        t += bz::Time::deltaTime / punchSeconds;
    }
    PunchPose(1.0f, 1.0f);
}

void DynamicTiledSawController::PlaceTip(float baseScaleY) {
    if (bz::Transform* tip = sawTipTr.get()) {
        bz::Vec3 lp = tip->localPosition();
        // The blade points along negative x in the tip's parent space; y and z are kept.
        lp.x = -(baseScaleY * tipOffset * stretch_);
        tip->SetLocalPosition(lp);
    }
}

// Brings the tip, the cutting collider and the spline into line with a base scale. ScaleSaw calls
// it on each step of the animation, so what is drawn and what cuts change together.
void DynamicTiledSawController::ApplyLength(float baseScaleY) {
    const float d = baseScaleY * tipOffset;
    PlaceTip(baseScaleY);
    // The cutting collider (the saw's second child, switched by the rig in the arena)
    // reaches from the motor to the tip, so the whole visible blade cuts.
    if (transform()->childCount() > 1)
        if (auto* cutter = transform()->GetChild(1)->gameObject()->GetComponent<bz::BoxCollider>()) {
            // Taken from d, without stretch_, so a punch never alters what the saw cuts. The box
            // runs from 0 to -reach: for a base scale of 2, d is 1.84, reach 2.18 and the centre
            // -1.09.
            const float reach = d + kCutterPastTip;
            if (cutter->size.x != reach) {
                cutter->size.x = reach;
                cutter->center.x = -reach * 0.5f;
            }
        }
    bz::Spline* spline = sawSpline.get();
    if (!spline) return;
    // Node 0 has no offset entry and stays put as the fixed end. Position and handle move by the
    // same d, which keeps the curve's shape at each node; the rest of the node is copied
    // unchanged.
    for (size_t k = 0; k < sawNodeOffsets.size(); ++k) {
        const bz::SplineNode* node = spline->GetNode(static_cast<int>(k) + 1);
        // More offsets than nodes is allowed: the surplus entries are ignored.
        if (!node) break;
        bz::SplineNode moved = *node;
        moved.position.y = sawNodeOffsets[k].yPosOffset - d;
        moved.direction.y = sawNodeOffsets[k].yDirOffset - d;
        spline->SetNode(static_cast<int>(k) + 1, moved);
    }
}

bz::Routine DynamicTiledSawController::ScaleSaw(float targetLength) {
    bz::Transform* base = sawBaseTr.get();
    if (!base) co_return;
    const bz::Vec3 initScale = base->localScale();
    // Only y carries the length, so the base's own x and z scales are kept.
    const bz::Vec3 targetScale{initScale.x, targetLength, initScale.z};
    float t = 0.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * scaleSpeed;
        base->SetLocalScale(bz::Lerp(initScale, targetScale, t));
        ApplyLength(base->localScale().y);
        co_await bz::NextFrame{};
    }
    // The base ends on the exact target, whatever the last blend gave, and the tip is placed to
    // match.
    base->SetLocalScale(targetScale);
    PlaceTip(targetScale.y);
}

// Restarting is free of side effects because SawFlash blends towards the fixed default colours,
// not towards the colours it finds.
void DynamicTiledSawController::FlashEffect(SignType signType) {
    if (IsRunning(flashCor)) StopRoutine(flashCor);
    flashCor = StartRoutine(SawFlash(signType));
}

// k = 0 shows the pure flash colour and k = 1 the defaults. The tip's two material slots are in
// the opposite order to the bar's: stroke first, then blade.
void DynamicTiledSawController::ColorMaterials(const bz::ColorRGBA& flash, float k) {
    auto set = [](std::vector<std::shared_ptr<bz::Material>>& mats, size_t i, const bz::ColorRGBA& c) {
        // Renderers with fewer materials, or empty slots, are passed over.
        if (i < mats.size() && mats[i]) mats[i]->SetColor("_Color", c);
    };
    set(bladeBaseMat, 0, bz::Lerp(flash, defaultBladeColor, k));
    set(bladeBaseMat, 1, bz::Lerp(flash, defaultStrokeColor, k));
    set(bladeTipMat, 0, bz::Lerp(flash, defaultStrokeColor, k));
    set(bladeTipMat, 1, bz::Lerp(flash, defaultBladeColor, k));
}

bz::Routine DynamicTiledSawController::SawFlash(SignType _signType) {
    const bz::ColorRGBA flash =
        (_signType == SignType::Substract || _signType == SignType::Divide) ? negativeScaleColor : positiveScaleColor;
    if (!materialsFetched_) {
        // Set before the lookup, so a missing renderer isn't searched for again on later flashes;
        // its list stays empty and colouring it does nothing.
        materialsFetched_ = true;
        if (bz::Transform* bar = sawBarTr ? sawBarTr.get() : sawBaseTr.get())
            if (auto* r = bar->gameObject()->GetComponent<bz::MeshRenderer>()) bladeBaseMat = r->materials();
        if (bz::Transform* tip = sawTipTr.get())
            if (auto* r = tip->gameObject()->GetComponent<bz::MeshRenderer>()) bladeTipMat = r->materials();
    }
    float t = 0.0f;
    // With the default flashSpeed of 2 this lasts half a second. Halfway through, t * t is 0.25,
    // so three quarters of the flash colour still shows.
    while (t < 1.0f) {
        t += bz::Time::deltaTime * flashSpeed;
        // The squared progress stays near the flash colour at first, then returns quickly.
        ColorMaterials(flash, bz::Clamp(t * t, 0.0f, 1.0f));
        co_await bz::NextFrame{};
    }
    ColorMaterials(flash, 1.0f);
    // Exactly the resting colours, whatever the rounding of the last blend.
    auto set = [](std::vector<std::shared_ptr<bz::Material>>& mats, size_t i, const bz::ColorRGBA& c) {
        if (i < mats.size() && mats[i]) mats[i]->SetColor("_Color", c);
    };
    set(bladeBaseMat, 0, defaultBladeColor);
    set(bladeBaseMat, 1, defaultStrokeColor);
    set(bladeTipMat, 0, defaultStrokeColor);
    set(bladeTipMat, 1, defaultBladeColor);
}

void DynamicTiledSawController::SpeedScaleEffect() {
    EffectsManager* effects = EffectsManager::Instance();
    bz::Transform* holder = particleHolderTr.get();
    if (!effects || !holder) return;
    effects->RequestEffect(EffectType::ChainsawScale, holder->position(), bz::Vec3::Zero(), holder);
}

void DynamicTiledSawController::LoseSaw() {
    // Every loss throws the saws (the saws' own, a fall, a lethal obstacle, the last hit
    // point), and some do two of these at once: a blade flies off only once.
    if (isLost_) return;
    isLost_ = true;
    // The pieces fly at their own size, not at a punch's.
    StopPunch();
    // Detached before the throw, so that the rig's movement no longer carries the saw along.
    transform()->SetParent(nullptr, true);
    bz::Rigidbody* baseBody = nullptr;
    bz::Rigidbody* tipBody = nullptr;
    if (bz::Transform* base = sawBaseTr.get()) baseBody = base->gameObject()->AddComponent<bz::Rigidbody>();
    if (bz::Transform* tip = sawTipTr.get()) {
        // The tip is given a collider along with its body; the base gets just a body here.
        tip->gameObject()->AddComponent<bz::BoxCollider>();
        tipBody = tip->gameObject()->AddComponent<bz::Rigidbody>();
    }
    // a and b are shared, so base and tip fly in the same direction and differ in strength alone.
    // With a = 0.5, b = 0.8 and a strength of 2 the impulse is {1, 1.6, 2}; y and z are always
    // positive.
    const float a = bz::Random::Range(-1.0f, 1.0f);
    const float b = bz::Random::Range(0.5f, 1.0f);
    const float m1 = bz::Random::Range(1.0f, 5.0f);
    if (baseBody) baseBody->AddForce({a * m1, b * m1, m1}, bz::ForceMode::Impulse);
    // Drawn even when there is no tip, so each loss takes the same count of random numbers and
    // later draws don't depend on how the saw is built.
    const float m2 = bz::Random::Range(1.0f, 5.0f);
    if (tipBody) tipBody->AddForce({a * m2, b * m2, m2}, bz::ForceMode::Impulse);
    // A saw that carries a body of its own (kinematic, so its cutting contacts reach it while
    // it is held) would stay in the air with its motor: it falls and flies with the base.
    if (bz::Rigidbody* own = GetComponent<bz::Rigidbody>()) {
        own->isKinematic = false;
        own->useGravity = true;
        own->AddForce({a * m1, b * m1, m1}, bz::ForceMode::Impulse);
    }
    if (bz::Spline* spline = sawSpline.get())
        if (ExampleSower* sower = spline->gameObject()->GetComponent<ExampleSower>()) sower->DestroySpikes();
    // The text has to match the name registered in Reflect.
    Invoke("Deactivate", 3.0f);
}

void DynamicTiledSawController::Deactivate() {
    gameObject()->SetActive(false);
}

// Looks for the component once and remembers the result, including a failed search. It may return
// null, so callers check it.
bz::SliceBlade* DynamicTiledSawController::Blade() {
    if (!bladeLookedUp_) {
        bladeLookedUp_ = true;
        if (bz::Transform* base = sawBaseTr.get()) rayfireBlade = base->gameObject()->GetComponent<bz::SliceBlade>();
    }
    return rayfireBlade.get();
}

// canSlice blocks just the switch to Demolish; the other modes can still be set.
void DynamicTiledSawController::SwitchBlade(BladeAction actionType) {
    if (actionType == BladeAction::Demolish && !canSlice) return;
    if (bz::SliceBlade* blade = Blade()) blade->actionType = actionType;
}

// This flag is separate from actionType, so a later SwitchBlade doesn't clear it.
void DynamicTiledSawController::DeactivateBlade() {
    if (bz::SliceBlade* blade = Blade()) blade->coolDown = true;
}

}  // namespace game

namespace bz {

// The list form carries no names, so the order of the fields here must stay position first, then
// handle.
void RecordReflection<game::SawNodeOffsets>::Reflect(RecordBuilder<game::SawNodeOffsets>& r) {
    r.Field("yPosOffset", &game::SawNodeOffsets::yPosOffset, Unit("units"))
        .Field("yDirOffset", &game::SawNodeOffsets::yDirOffset, Unit("units"))
        .ReadsFromList();
}

}  // namespace bz
