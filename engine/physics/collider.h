// Colliders: the shapes that take part in contacts, triggers and queries.
//
// A collider belongs to the nearest live Rigidbody on its object or an ancestor and moves
// with it (the body's parts form one compound shape); with no body above it, it is static.
// Sizes are in the object's local units and scale with the transform's lossy scale.
// A trigger collider reports overlaps (OnTriggerEnter / OnTriggerExit) and never pushes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

class Rigidbody;
namespace detail {
struct ColliderState;
class PhysicsWorld;
}  // namespace detail

// The shape a collider describes, in its object's local units, before scaling.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 size{};          // box: full size
    float radius = 0.0f;  // sphere, capsule
    float height = 0.0f;  // capsule: full height, caps included
    int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
    constexpr bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    Vec3 center;             // local offset of the shape from the object's origin
    bool isTrigger = false;  // reports overlaps instead of colliding

    // The body this collider is a part of, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shape() const = 0;

    static void Reflect(TypeBuilder<Collider>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class detail::PhysicsWorld;
    detail::ColliderState* state_ = nullptr;
    detail::PhysicsWorld* physics_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1.0f, 1.0f, 1.0f};  // full extents along the object's axes

    ColliderShape shape() const override;
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  // scaled by the largest axis of the lossy scale

    ColliderShape shape() const override;
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included; never less than 2 * radius
    CapsuleDirection direction = CapsuleDirection::Y;

    ColliderShape shape() const override;
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace bz
