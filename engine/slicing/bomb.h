// An explosion that a pool sets off. Explode(delay) arms it; when the delay has passed
// (counted in frame time, checked every frame) it pushes every rigid body within radius
// away (an explosion force, falling off to 0 at the radius), demolishes every breakable
// within radius whose explosionBreaks is set (their pieces get the push too), and then
// deactivates its own object so that its pool can hand it out again. Only objects on the
// layers of layerMask are touched (a game keeps its player and its live enemies out).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/physics/rigidbody.h"

namespace bz {

class Bomb : public Component {
public:
    float radius = 5.0f;           // world units
    float strength = 10.0f;        // impulse at the centre; falls linearly to 0 at radius
    float upwardsModifier = 0.5f;  // lifts the push: the centre is taken this far below
    bool affectBodies = true;      // push rigid bodies, not only break breakables
    int layerMask = -1;            // bit per layer of the bodies it pushes and the breakables it breaks

    // Arms the bomb: it explodes once delaySeconds of frame time have passed (at the next
    // frame's update at the earliest; at once for a delay of 0 or less). Re-arming restarts it.
    void Explode(float delaySeconds);
    // Explodes now.
    void Detonate();
    bool isArmed() const { return armed_; }
    // Called after each explosion, before the bomb deactivates itself.
    std::vector<std::function<void(Bomb&)>> onExploded;

    static void Reflect(TypeBuilder<Bomb>& t);

protected:
    void Update() override;
    void OnDisable() override;

private:
    bool armed_ = false;
    float remaining_ = 0.0f;
};

}  // namespace bz
