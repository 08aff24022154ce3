/*
 * Ties joint components to the physics of their world: enabling a joint registers it through
 * AddJoint, which also stores the physics_ pointer that disabling and destroying later use to
 * remove it. The Reflect functions list the fields of each joint kind, the derived ones on top of
 * Joint's.
 */
#include "engine/physics/joint.h"

#include "engine/core/reflect.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace bz {

void Joint::Reflect(TypeBuilder<Joint>& t) {
    t.Field("connectedBody", &Joint::connectedBody).Field("enableCollision", &Joint::enableCollision);
}

void Joint::OnEnable() {
    if (World* w = world()) PhysicsSystem::Of(*w).impl().AddJoint(*this);
}

void Joint::OnDisable() {
    if (physics_) physics_->RemoveJoint(*this);
}

void Joint::OnDestroy() {
    // After OnDisable has removed the joint, RemoveJoint finds a null state_ and returns at once.
    if (physics_) physics_->RemoveJoint(*this);
}

void FixedJoint::Reflect(TypeBuilder<FixedJoint>& t) {
    t.Base<Joint>();
}

void CharacterJoint::Reflect(TypeBuilder<CharacterJoint>& t) {
    t.Base<Joint>()
        .Field("anchor", &CharacterJoint::anchor)
        .Field("axis", &CharacterJoint::axis)
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("swing1Limit", &CharacterJoint::swing1Limit, Range(0, 180))
        .Field("swing2Limit", &CharacterJoint::swing2Limit, Range(0, 180))
        .Field("twistLimit", &CharacterJoint::twistLimit, Range(0, 180, "degrees"));
}

}  // namespace bz
