/*
 * Sums fading noise shakes into one position offset and one rotation offset, and lends them to the
 * object's local pose. LateUpdate runs Advance, which ages the shakes and rebuilds both offsets
 * from zero. ApplyShake and RemoveShake only use that result, so drawing a frame moves no shake
 * on. They work as a pair around the applied_ flag, with the calm and the applied pose stored in
 * between.
 */
#include "engine/fx/camera_shake.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

#include <algorithm>

#include <stb_perlin.h>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace bz {

// Climbs linearly from 0 to 1 over fadeIn, then falls back to 0 over fadeOut. With fadeIn 1 and
// fadeOut 2, an elapsed time of 2 gives 1 - (2 - 1) / 2 = 0.5.
float CameraShake::Shake::Envelope() const {
    if (elapsed < fadeIn) return fadeIn > 0.0f ? elapsed / fadeIn : 1.0f;
    if (fadeOut <= 0.0f) return 0.0f;
    return Clamp01(1.0f - (elapsed - fadeIn) / fadeOut);
}

void CameraShake::ShakeOnce(float magnitude, float roughness, float fadeInSeconds, float fadeOutSeconds) {
    Shake s;
    s.magnitude = magnitude;
    s.roughness = std::max(roughness, 0.0f);
    s.fadeIn = std::max(fadeInSeconds, 0.0f);
    s.fadeOut = std::max(fadeOutSeconds, 0.0f);
    // Off the noise lattice (Perlin noise is zero at whole numbers) and apart from other shakes.
    s.tick = 0.37f + 11.13f * static_cast<float>(shakeCounter_);
    // The counter goes up only here, after tick has used the old value: the first shake gets tick
    // 0.37 and seed 3.71. Seeds repeat after 64 shakes, while the tick offset keeps growing.
    s.seed = 3.71f * static_cast<float>(++shakeCounter_ % 64);
    shakes_.push_back(s);
}

void CameraShake::Advance(float dt) {
    positionOffset_ = {};
    rotationOffset_ = {};
    for (Shake& s : shakes_) {
        s.elapsed += dt;
        s.tick += dt * s.roughness;
    }
    // Dropped before summing, so once the last shake ends the offsets stay at the zero set above.
    // A shake with both fades at zero goes here on its first Advance and never shows.
    std::erase_if(shakes_, [](const Shake& s) { return s.finished(); });
    for (const Shake& s : shakes_) {
        float amp = s.magnitude * s.Envelope();
        Vec3 pos, rot;
        for (int k = 0; k < 3; ++k) {
            // Steps of 1.7 give each axis its own line through the noise, and the third coordinate
            // (0.5 or 9.5) keeps rotation apart from position.
            pos[k] = stb_perlin_noise3(s.tick, s.seed + 1.7f * k, 0.5f, 0, 0, 0);
            rot[k] = stb_perlin_noise3(s.tick, s.seed + 1.7f * k, 9.5f, 0, 0, 0);
        }
        positionOffset_ += Scale(pos, positionInfluence) * amp;
        rotationOffset_ += Scale(rot, rotationInfluence) * amp;
    }
}

void CameraShake::ApplyShake() {
    // A second call before RemoveShake would save the shaken pose as the calm one, and the offset
    // would then stay for good.
    if (applied_ || (shakes_.empty() && positionOffset_ == Vec3{} && rotationOffset_ == Vec3{})) return;
    Transform* t = transform();
    calmPosition_ = t->localPosition();
    calmRotation_ = t->localRotation();
    t->SetLocalPosition(calmPosition_ + positionOffset_);
    // Multiplied on the right, so the shake turns about the object's own axes.
    t->SetLocalRotation(calmRotation_ * Quat::Euler(rotationOffset_));
    // What the transform keeps (it normalises), so that RemoveShake knows its own pose.
    appliedPosition_ = t->localPosition();
    appliedRotation_ = t->localRotation();
    applied_ = true;
}

void CameraShake::RemoveShake() {
    if (!applied_) return;
    applied_ = false;
    Transform* t = transform();
    // Only undo what this shake set; a pose written in between (a teleport) wins.
    if (t->localPosition() == appliedPosition_) t->SetLocalPosition(calmPosition_);
    // Bit for bit: a drawn frame must leave the game's state as it found it.
    if (t->localRotation() == appliedRotation_) t->RestoreLocalRotation(calmRotation_);
}

CameraShake* CameraShake::main() {
    const auto& shakes = active();
    return shakes.empty() ? nullptr : shakes.front();
}

void CameraShake::OnEnable() { world()->Enable(this); }

// Takes the offset off first, in case the object is disabled between ApplyShake and RemoveShake.
// Running shakes stay in the list.
void CameraShake::OnDisable() {
    RemoveShake();
    world()->Disable(this);
}

void CameraShake::LateUpdate() { Advance(Time::deltaTime); }

void CameraShake::Reflect(TypeBuilder<CameraShake>& t) {
    t.Field("positionInfluence", &CameraShake::positionInfluence)
        .Field("rotationInfluence", &CameraShake::rotationInfluence);
}

void ShakeOnEnable::Reflect(TypeBuilder<ShakeOnEnable>& t) {
    t.Field("magnitude", &ShakeOnEnable::magnitude, Range(0, 100))
        .Field("roughness", &ShakeOnEnable::roughness, Range(0, 100))
        .Field("fadeInSeconds", &ShakeOnEnable::fadeInSeconds, Range(0, 60, "s"))
        .Field("fadeOutSeconds", &ShakeOnEnable::fadeOutSeconds, Range(0, 60, "s"));
}

// Does nothing when no CameraShake is enabled in the current world.
void ShakeOnEnable::OnEnable() {
    if (CameraShake* shake = CameraShake::main()) shake->ShakeOnce(magnitude, roughness, fadeInSeconds, fadeOutSeconds);
}

const std::vector<CameraShake*>& CameraShake::ActiveIn(World& world) { return world.EnabledList<CameraShake>(); }

// The static empty list gives callers a valid reference even without a current world.
const std::vector<CameraShake*>& CameraShake::active() {
    static const std::vector<CameraShake*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

}  // namespace bz
