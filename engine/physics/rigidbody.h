// A rigid body: gives its object (and the colliders on it and on descendants without a
// body of their own) mass, velocity and a response to contacts, forces and gravity.
// The body's frame is its transform: the centre of mass sits at the transform's origin.
// Fields take effect at the next physics step, or at once when a method needs the body.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

namespace detail {
struct BodyState;
class PhysicsWorld;
}  // namespace detail

enum class ForceMode {
    Force,           // continuous, mass-dependent: the change of velocity is force * dt / mass
    Acceleration,    // continuous, mass-independent: the change of velocity is force * dt
    Impulse,         // at once, mass-dependent: the change of velocity is force / mass
    VelocityChange,  // at once, mass-independent: the change of velocity is force
};

// Freeze flags in world axes; combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

class Rigidbody final : public Component {
public:
    float mass = 1.0f;          // kilograms; at least 1e-4
    float drag = 0.0f;          // linear damping per second (0 = none)
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;  // moved only by its transform; may change at any time
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // Sweeps the body's colliders along each step's move (by code or by the simulation), so
    // that a trigger passed through within one step is entered (and left) even when the body
    // overlaps it at no step's end: for fast movers at long frame times. A teleport is swept
    // too, so switch it off for a body that jumps.
    bool continuousTriggers = false;
    // Bodies that share a group other than 0 never touch each other: their solid colliders
    // pass through one another (triggers still see them). For the pieces of one cut thing,
    // whose parts start inside each other and would be thrown apart by the contacts.
    uint32_t collisionGroup = 0;

    // Units per second. Setting it on a kinematic body does nothing.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    // Radians per second about each world axis.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // A push away from centre: the direction runs from centre moved down by upwardsModifier
    // to the body's centre; the strength falls linearly from force at the centre to 0 at
    // radius (distance measured from centre itself) and is 0 beyond it; radius 0 gives the
    // full force at any distance. Applied at the centre of mass.
    void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    // The body's pose in the physics world (equal to the transform's after each step).
    Vec3 position() const;
    bool IsSleeping() const;
    void WakeUp();

    static void Reflect(TypeBuilder<Rigidbody>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class detail::PhysicsWorld;
    detail::BodyState* state_ = nullptr;
    detail::PhysicsWorld* physics_ = nullptr;
};

}  // namespace bz
