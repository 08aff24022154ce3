// Camera shake: ShakeOnce adds a shake that builds up over fadeIn seconds and dies away
// over fadeOut seconds; several shakes add up. The offsets (Perlin noise, scaled by the
// magnitude and the influences) are put on the object's local pose only while the frame is
// drawn: the renderer calls ApplyShake before and RemoveShake after, so Update and
// LateUpdate code always reads and writes the calm pose.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

class CameraShake : public Component {
public:
    Vec3 positionInfluence{0.15f, 0.15f, 0.15f};  // world units per unit of magnitude
    Vec3 rotationInfluence{1.0f, 1.0f, 1.0f};     // degrees per unit of magnitude

    // magnitude: strength; roughness: noise speed (about shakes per second); fades in seconds.
    void ShakeOnce(float magnitude, float roughness, float fadeInSeconds, float fadeOutSeconds);
    int shakeCount() const { return static_cast<int>(shakes_.size()); }
    // The summed offsets of every running shake, as of the last Advance.
    const Vec3& positionOffset() const { return positionOffset_; }
    const Vec3& rotationOffset() const { return rotationOffset_; }  // Euler degrees

    // Moves every shake on by dt seconds, drops finished ones and recomputes the offsets.
    void Advance(float dt);
    // Adds the offsets to the local pose / takes them away again (no-op when not applied).
    void ApplyShake();
    void RemoveShake();

    // The first enabled shake on an active object (the main camera's, in the game).
    static CameraShake* main();
    // Enabled on active objects of the current world (or of `world`), in enabling order.
    static const std::vector<CameraShake*>& active();
    static const std::vector<CameraShake*>& ActiveIn(World& world);
    static void Reflect(TypeBuilder<CameraShake>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Shake {
        float magnitude = 0.0f;
        float roughness = 0.0f;
        float fadeIn = 0.0f;
        float fadeOut = 0.0f;
        float elapsed = 0.0f;
        float tick = 0.0f;  // noise time
        float seed = 0.0f;
        float Envelope() const;
        bool finished() const { return elapsed >= fadeIn + fadeOut; }
    };

    std::vector<Shake> shakes_;
    Vec3 positionOffset_;
    Vec3 rotationOffset_;
    bool applied_ = false;
    Vec3 appliedPosition_;  // the local pose as it was set with the offsets
    Quat appliedRotation_;
    Vec3 calmPosition_;
    Quat calmRotation_;
    int shakeCounter_ = 0;
};

// Shakes the main camera once each time its object is enabled: an effect template carries it
// to give its moment a kick (a crate bursting, a heavy landing).
class ShakeOnEnable : public Component {
public:
    float magnitude = 1.0f;
    float roughness = 4.0f;     // about shakes per second
    float fadeInSeconds = 0.05f;
    float fadeOutSeconds = 0.3f;

    static void Reflect(TypeBuilder<ShakeOnEnable>& t);

protected:
    void OnEnable() override;
};

}  // namespace bz
