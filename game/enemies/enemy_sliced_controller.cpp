/*
 * Runs the life of a cut enemy's remains from engine callbacks: Awake reskins, OnEnable starts a
 * timed routine and FixedUpdate delivers one push. The push and the routine run side by side with
 * no check on each other, so scaleWaitTime has to outlast the push and the tumble after it. The
 * routine freezes the pieces before it scales this object, and switches the object off last.
 */
#include "game/enemies/enemy_sliced_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/services/random.h"
#include "game/enemies/enemy_manager.h"

namespace game {

void EnemySlicedController::Reflect(bz::TypeBuilder<EnemySlicedController>& t) {
    t.Base<bz::Component>()
        .Field("skinnedMeshRenderers", &EnemySlicedController::skinnedMeshRenderers)
        .Field("innerMatIndex", &EnemySlicedController::innerMatIndex, bz::Range(0, 4, "material slot"))
        .Field("scaleWaitTime", &EnemySlicedController::scaleWaitTime, bz::Range(0, 60, "s"))
        .Field("ragdollRbs", &EnemySlicedController::ragdollRbs)
        .Field("minForce", &EnemySlicedController::minForce, bz::Range(0, 10000, "kg·units/s"))
        .Field("maxForce", &EnemySlicedController::maxForce, bz::Range(0, 10000, "kg·units/s"))
        .Field("explosionRadius", &EnemySlicedController::explosionRadius, bz::Range(0, 100, "units"))
        .Field("upwardsMultiplier", &EnemySlicedController::upwardsMultiplier, bz::Range(0.5, 2, "×"));
}

void EnemySlicedController::Awake() {
    ReskinEnemy();
}

void EnemySlicedController::ReskinEnemy() {
    for (const auto& ref : skinnedMeshRenderers) {
        bz::MeshRenderer* r = ref.get();
        if (!r) continue;
        // This is a copy of the list, so the new material takes effect only once SetMaterials
        // hands it back.
        std::vector<std::shared_ptr<bz::Material>> mats = r->materials();
        if (mats.size() < 2) continue;
        // The slot must exist on this renderer: with 3 materials an innerMatIndex of 4 falls back
        // to slot 1, which the size check above guarantees.
        const size_t slot = innerMatIndex >= 0 && static_cast<size_t>(innerMatIndex) < mats.size()
                                ? static_cast<size_t>(innerMatIndex)
                                : 1;
        mats[slot] = EnemyManager::instance()->GetRandomInnerMat();
        r->SetMaterials(std::move(mats));
    }
}

void EnemySlicedController::OnEnable() {
    didApplyForce_ = false;
    StartRoutine(ScaleDownEnemy());
}

void EnemySlicedController::FixedUpdate() {
    if (didApplyForce_) return;
    // Counting from 0, the first three steps read 0, 1 and 2 and return; the fourth reads 3 and
    // pushes.
    if (forceDelay_++ < 3) return;
    didApplyForce_ = true;
    const bz::Vec3 centre = transform()->position();
    for (const auto& ref : ragdollRbs) {
        bz::Rigidbody* rb = ref.get();
        if (!rb) continue;
        // Each body draws its own strength, but the push comes from one shared centre, this
        // object's position.
        const float strength = bz::Random::Range(minForce, maxForce);
        rb->AddExplosionForce(strength, centre, explosionRadius, upwardsMultiplier, bz::ForceMode::Impulse);
    }
}

// The pieces have come to rest by the time they shrink: they stop taking part in the
// physics and shrink where they lie, so a fight's aftermath is not hundreds of shrinking
// bodies pushed against the floor and one another every step.
void EnemySlicedController::FreezePieces() {
    for (const auto& ref : ragdollRbs) {
        bz::Rigidbody* rb = ref.get();
        if (!rb) continue;
        rb->isKinematic = true;
        // Only colliders on the body's own object are switched off; those on child objects are not
        // reached.
        for (const auto& c : rb->gameObject()->components())
            if (auto* collider = dynamic_cast<bz::Collider*>(c.get())) collider->SetEnabled(false);
    }
}

bz::Routine EnemySlicedController::ScaleDownEnemy() {
    co_await bz::WaitForSeconds{scaleWaitTime};
    FreezePieces();
    const bz::Vec3 currScale = transform()->localScale();
    const bz::Vec3 targetScale = bz::Vec3::Zero();
    float t = 0.0f;
    // A rate of 0 or less would never finish: the remains then vanish at once.
    const bool instant = !(scaleSpeed > 0.0f);
    while (!instant && t < 1.0f) {
        // With scaleSpeed 2 and frames of 0.2 s, t runs 0.4, 0.8, 1.2, and the clamp turns the
        // last into 1.
        t += bz::Time::deltaTime * scaleSpeed;
        transform()->SetLocalScale(bz::Slerp(currScale, targetScale, bz::Clamp01(t)));
        co_await bz::NextFrame{};
    }
    // The instant path skips the loop and gets its zero scale here.
    transform()->SetLocalScale(bz::Vec3::Zero());
    gameObject()->SetActive(false);
}

}  // namespace game
