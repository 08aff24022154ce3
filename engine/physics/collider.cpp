/*
 * Ties colliders to their world's physics and turns their fields into plain, unscaled shape
 * descriptions. Enabling hands the collider to the PhysicsWorld, which as a friend sets the
 * private link physics_. Disabling, destroying and body lookup go through that link, and do
 * nothing or give null while it is unset.
 */
#include "engine/physics/collider.h"

#include "engine/core/reflect.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics_system.h"

namespace bz {

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
}

void Collider::OnEnable() {
    if (World* w = world()) PhysicsSystem::Of(*w).impl().AddCollider(*this);
}

void Collider::OnDisable() {
    if (physics_) physics_->RemoveCollider(*this);
}

// Catches a collider still attached at destruction; a null physics_ skips the call.
void Collider::OnDestroy() {
    if (physics_) physics_->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return physics_ ? physics_->BodyOf(*this) : nullptr;
}

ColliderShape BoxCollider::shape() const {
    return {.kind = ColliderShape::Kind::Box, .size = size};
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>().Field("size", &BoxCollider::size);
}

ColliderShape SphereCollider::shape() const {
    return {.kind = ColliderShape::Kind::Sphere, .radius = radius};
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>().Field("radius", &SphereCollider::radius, Range(0, 1e6, "units"));
}

// The direction's enum value is used directly as the axis number, so the two numberings must stay
// equal: Z gives axis 2.
ColliderShape CapsuleCollider::shape() const {
    return {.kind = ColliderShape::Kind::Capsule, .radius = radius, .height = height, .axis = static_cast<int>(direction)};
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius, Range(0, 1e6, "units"))
        .Field("height", &CapsuleCollider::height, Range(0, 1e6, "units"))
        .Field("direction", &CapsuleCollider::direction);
}

}  // namespace bz
