/*
 * A countdown followed by a blast. Explode either detonates straight away or stores the delay,
 * which Update runs down by frame time until it calls Detonate; disabling the component cancels
 * the countdown. Detonate breaks breakables before it looks up rigid bodies, so fresh pieces,
 * which take over the layer of their original, are among the bodies pushed. Listeners run next and
 * deactivation comes last.
 */
#include "engine/slicing/bomb.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/slicing/breakable.h"

namespace bz {

void Bomb::Reflect(TypeBuilder<Bomb>& t) {
    t.Base<Component>()
        .Field("radius", &Bomb::radius, Range(0, 1000, "units"))
        .Field("strength", &Bomb::strength, Range(0, 100000))
        .Field("upwardsModifier", &Bomb::upwardsModifier, Range(0, 100))
        .Field("affectBodies", &Bomb::affectBodies)
        .Field("layerMask", &Bomb::layerMask)
        .Method("Detonate", &Bomb::Detonate);
}

void Bomb::Explode(float delaySeconds) {
    if (delaySeconds <= 0.0f) {
        Detonate();
        return;
    }
    armed_ = true;
    remaining_ = delaySeconds;
}

void Bomb::Update() {
    if (!armed_) return;
    remaining_ -= Time::deltaTime;
    if (remaining_ <= 0.0f) Detonate();
}

void Bomb::OnDisable() { armed_ = false; }

void Bomb::Detonate() {
    armed_ = false;
    World* w = world();
    if (!w) return;
    Vec3 centre = transform()->position();
    // The range test precedes the shift, as shifting a 32-bit value by 32 or more is undefined.
    // Layer 3 tests bit value 8; a mask of -1 admits layers 0 to 31.
    auto inMask = [this](const Component& c) {
        const int layer = c.gameObject()->layer();
        return layer >= 0 && layer < 32 && (static_cast<uint32_t>(layerMask) & (1u << layer)) != 0;
    };

    for (Breakable* b : w->FindObjectsOfType<Breakable>())
        if (b->explosionBreaks && b->isActiveAndEnabled() && !b->isBroken() && inMask(*b) &&
            b->DistanceTo(centre) <= radius)
            b->Demolish(centre);

    if (affectBodies) {
        for (Rigidbody* body : w->FindObjectsOfType<Rigidbody>()) {
            if (!body->isActiveAndEnabled() || body->isKinematic || !inMask(*body)) continue;
            if (Distance(body->transform()->position(), centre) > radius) continue;
            body->AddExplosionForce(strength, centre, radius, upwardsModifier, ForceMode::Impulse);
        }
    }
    // Iterates over a copy, so a listener may change onExploded meanwhile.
    auto listeners = onExploded;
    for (auto& f : listeners)
        if (f) f(*this);
    gameObject()->SetActive(false);
}

}  // namespace bz
