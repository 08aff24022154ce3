// An arena enemy. It colours itself at random, patrols the arena on the navigation mesh,
// chases the runner once the runner has come within 25 units, hurts the runner on
// contact and dies from a saw's cutting collider: coins, blood, a reward text, a bomb,
// the ragdoll, and the slicing kit cutting its body into remains. The manager hides and
// reveals it through ToggleObjectLayer; hidden or not it behaves the same.
#pragma once

#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace game {

class EnemyManager;
class PlayerMovementController;

class EnemyController : public bz::Component {
public:
    static constexpr float kDetectionDistance = 25.0f;  // units, all three axes
    static constexpr float kArrivalDistance = 0.1f;     // units, horizontal
    static constexpr float kContactDamage = 20.0f;
    static constexpr float kAttackLookDistance = 2.0f;  // units: the animator's "attack" swing
    static constexpr float radiusPosition = 30.0f;      // units around the arena centre for patrol targets

    bool alive = true;  // moves and reacts to contacts only while set
    bz::Ref<bz::Animator> animator;                          // bools "walk", and for the look "run", "attack", "dead"
    std::vector<bz::Ref<bz::Rigidbody>> ragdollRbs;          // kinematic until the death
    int enemyValue = 10;                                     // coins paid, and the reward text's number
    std::vector<bz::Ref<bz::GameObject>> renderableObjects;  // the visible meshes
    std::shared_ptr<bz::Template> remains;  // holder of the cut pieces (carries EnemySlicedController)

    // Moves every renderable object (not its children) to newLayer.
    void ToggleObjectLayer(int newLayer);
    // Every ragdoll body falls under physics (true) or hangs still in the animated body,
    // kinematic and with the colliders on its own object switched off.
    void ToggleRagdoll(bool active);

    bool isRagdoll() const { return isRagdoll_; }
    bool playerDetected() const { return playerDetected_; }
    const bz::Vec3& targetPatrolPosition() const { return targetPatrolPosition_; }
    const bz::Vec3& finishCenterPosition() const { return finishCenterPosition_; }
    bz::NavMeshAgent* agent() const { return agent_.get(); }
    // The remains the cut made, when the saw's blade cut the body.
    bz::GameObject* slicedRemains() const { return slicedRemains_.get(); }

    static void Reflect(bz::TypeBuilder<EnemyController>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    void SetRandomInnerColor();
    void DrawPatrolTarget();
    void Movement(const bz::Vec3& targetPos);
    void Kill(bz::Collider& saw);
    void CutBody(bz::Collider& saw);

    bool isRagdoll_ = false;
    bz::Ref<bz::NavMeshAgent> agent_;
    bz::Ref<bz::Transform> parentTr;
    bz::Ref<bz::GameObject> player;
    bz::Ref<EnemyManager> enemyManager;
    bz::Ref<PlayerMovementController> playerController;
    bool playerDetected_ = false;
    bz::Vec3 finishCenterPosition_;
    bz::Vec3 targetPatrolPosition_;
    bz::Ref<bz::GameObject> slicedRemains_;
};

}  // namespace game
