// The physics world of one World: a WorldSystem that runs, in each fixed step, push of
// moved transforms -> one simulation step -> pull of dynamic poses -> trigger callbacks.
// Made on first use by any physics component; the World owns it.
#pragma once

#include <memory>

#include "engine/core/world.h"

namespace bz {

namespace detail {
class PhysicsWorld;
}

class PhysicsSystem final : public WorldSystem {
public:
    // Steps with the world's physics settings (Physics::SettingsOf).
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    // The world's physics system, made when it has none.
    static PhysicsSystem& Of(World& world);

    SystemOrder order() const override { return SystemOrder::Physics; }
    void PhysicsStep(float dt) override;
    // Nothing to do: the old scene's components took themselves out as they went.
    void OnSceneUnloaded() override;

    // Live counts, for tests and diagnostics.
    int bodyCount() const;
    int colliderCount() const;
    int jointCount() const;
    // Pairs of colliders overlapping a trigger after the last step.
    int triggerPairCount() const;
    // Pairs of objects the broadphase holds (bounds overlapping, allowed to meet).
    int broadphasePairCount() const;
    // Pairs the broadphase found and the filter refused, since the world was made.
    long long refusedPairCount() const;
    // Dynamic bodies the simulation moves (not asleep), after the last step.
    int awakeBodyCount() const;

    detail::PhysicsWorld& impl() { return *impl_; }

private:
    std::unique_ptr<detail::PhysicsWorld> impl_;
};

}  // namespace bz
