// The remains of a cut enemy: the pieces of its body. At creation their cut faces get a
// random material; on the fourth physics step after enabling the pieces are blown apart,
// and after a pause the whole remains shrink to nothing and switch off. While they shrink the
// pieces are out of the physics (kinematic, colliders off): they shrink where they lie.
#pragma once

#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"

namespace game {

class EnemySlicedController : public bz::Component {
public:
    std::vector<bz::Ref<bz::MeshRenderer>> skinnedMeshRenderers;  // pieces whose cut-face slot is reskinned
    int innerMatIndex = 1;       // material slot of the cut face
    float scaleWaitTime = 3.0f;  // seconds after enabling before the shrink
    float scaleSpeed = 1.0f;     // per second; the shrink lasts 1 / scaleSpeed seconds
    std::vector<bz::Ref<bz::Rigidbody>> ragdollRbs;  // the bodies the push throws apart
    float minForce = 1.0f;
    float maxForce = 10.0f;
    float explosionRadius = 2.0f;   // units
    float upwardsMultiplier = 1.1f;

    bool didApplyForce() const { return didApplyForce_; }
    int forceDelay() const { return forceDelay_; }

    static void Reflect(bz::TypeBuilder<EnemySlicedController>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;

private:
    void ReskinEnemy();
    void FreezePieces();
    bz::Routine ScaleDownEnemy();

    bool didApplyForce_ = false;
    int forceDelay_ = 0;
};

}  // namespace game
