/*
 * Passes the step and the count queries on to the PhysicsWorld it owns, which keeps Bullet's types
 * out of the public header. Of looks for an existing system before adding one, so repeated calls
 * for a World share the same simulation.
 */
#include "engine/physics/physics_system.h"

#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics.h"

namespace bz {

PhysicsSystem::PhysicsSystem(World& world)
    : impl_(std::make_unique<detail::PhysicsWorld>(Physics::SettingsOf(world))) {}

// Defaulted here because deleting impl_ needs the complete PhysicsWorld, which the header only
// declares.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(World& world) {
    if (PhysicsSystem* s = world.FindSystem<PhysicsSystem>()) return *s;
    return *world.AddSystem<PhysicsSystem>(world);
}

void PhysicsSystem::PhysicsStep(float dt) {
    impl_->Step(dt);
}

void PhysicsSystem::OnSceneUnloaded() {}

int PhysicsSystem::bodyCount() const {
    return impl_->bodyCount();
}
int PhysicsSystem::colliderCount() const {
    return impl_->colliderCount();
}
int PhysicsSystem::jointCount() const {
    return impl_->jointCount();
}
int PhysicsSystem::triggerPairCount() const {
    return impl_->triggerPairCount();
}
int PhysicsSystem::broadphasePairCount() const {
    return impl_->broadphasePairCount();
}
long long PhysicsSystem::refusedPairCount() const {
    return impl_->refusedPairCount();
}
int PhysicsSystem::awakeBodyCount() const {
    return impl_->awakeBodyCount();
}

}  // namespace bz
