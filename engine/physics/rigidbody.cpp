/*
 * Forwards a component's calls to a Bullet rigid body held by the physics world. OnEnable hands
 * the component to that world, and OnDisable and OnDestroy ask it to remove the body again. The
 * remaining methods share one path: without state_ they return a neutral result or do nothing,
 * otherwise physics_->Ready supplies the Bullet body to read or change. Setters and pushes leave a
 * kinematic body alone and wake a dynamic one, since Bullet does not move a sleeping body.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics_system.h"

namespace bz {

using detail::FromBt;
using detail::ToBt;

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass, Range(1e-4, 1e9, "kg"))
        .Field("drag", &Rigidbody::drag, Range(0, 1e9))
        .Field("angularDrag", &Rigidbody::angularDrag, Range(0, 1e9))
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Field("continuousTriggers", &Rigidbody::continuousTriggers)
        .Method("WakeUp", &Rigidbody::WakeUp);
}

void Rigidbody::OnEnable() {
    if (World* w = world()) PhysicsSystem::Of(*w).impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
    if (physics_) physics_->RemoveBody(*this);
}

Vec3 Rigidbody::velocity() const {
    if (!state_) return {};
    // Ready takes a mutable reference, so even this const read has to cast constness away.
    btRigidBody* b = physics_->Ready(const_cast<Rigidbody&>(*this));
    return FromBt(b->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (isKinematic) return;
    btVector3 f = b->getLinearFactor();
    // Bullet stores the velocity as given, so the factor is multiplied in here: an axis with
    // factor 0 gets no velocity.
    b->setLinearVelocity(ToBt(v) * f);
    b->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (!state_) return {};
    btRigidBody* b = physics_->Ready(const_cast<Rigidbody&>(*this));
    return FromBt(b->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (isKinematic) return;
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    b->activate(true);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (isKinematic) return;
    // Bullet divides forces and impulses by mass, so the mass-independent modes multiply by it
    // first: with mass 2, an acceleration of 3 becomes force 6, and 6 / 2 gives 3 back.
    float m = state_->mass;
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(ToBt(force * m));
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(ToBt(force * m));
            break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(ToBt(torque));
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(ToBt(torque));
            break;
        case ForceMode::Acceleration:
            // Changing the velocity directly keeps the inertia tensor out of the result. One call
            // adds one fixed step's worth: 10 rad/s² with a step of 0.02 s adds 0.2 rad/s.
            b->setAngularVelocity(b->getAngularVelocity() +
                                  ToBt(torque * Time::fixedDeltaTime) * b->getAngularFactor());
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque) * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (isKinematic) return;
    Vec3 p = FromBt(b->getWorldTransform().getOrigin());
    float strength = force;
    if (radius > 0.0f) {
        float distance = Distance(p, centre);
        if (distance > radius) return;
        // The early return keeps this factor between 0 and 1: force 100, radius 10 and distance 4
        // give 60.
        strength = force * (1.0f - distance / radius);
    }
    // Lowering the centre tilts only the direction, as strength is already settled: a body 3 units
    // to the side with a modifier of 3 is pushed 45 degrees upwards.
    Vec3 dir = (p - (centre - Vec3::Up() * upwardsModifier)).Normalized();
    // A body sitting exactly on the apparent centre is thrown straight up.
    if (dir.SqrLength() == 0.0f) dir = Vec3::Up();
    AddForce(dir * strength, mode);
}

Vec3 Rigidbody::position() const {
    // Without a physics body the transform is the only source of a position.
    if (!state_) return transform()->position();
    btRigidBody* b = physics_->Ready(const_cast<Rigidbody&>(*this));
    return FromBt(b->getWorldTransform().getOrigin());
}

bool Rigidbody::IsSleeping() const {
    if (!state_) return false;
    btRigidBody* b = physics_->Ready(const_cast<Rigidbody&>(*this));
    // A kinematic body never counts as sleeping, whatever Bullet's activation state says.
    return !isKinematic && !b->isActive();
}

void Rigidbody::WakeUp() {
    if (!state_) return;
    btRigidBody* b = physics_->Ready(*this);
    if (!isKinematic) b->activate(true);
}

}  // namespace bz
