// Joints between two rigid bodies, for ragdolls. A joint sits on an object that has a
// Rigidbody and ties it to connectedBody (none: to a fixed point in the world). The joint's
// frame is taken from the bodies' poses when it is first built, so build ragdolls in their
// rest pose. Bodies tied by a joint do not collide with each other unless enableCollision.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

class Rigidbody;
namespace detail {
struct JointState;
class PhysicsWorld;
}  // namespace detail

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    bool enableCollision = false;

    static void Reflect(TypeBuilder<Joint>& t);

protected:
    Joint() = default;  // only the kinds below are made
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class detail::PhysicsWorld;
    detail::JointState* state_ = nullptr;
    detail::PhysicsWorld* physics_ = nullptr;
};

// Holds the two bodies in their relative pose.
class FixedJoint final : public Joint {
public:
    static void Reflect(TypeBuilder<FixedJoint>& t);
};

// A ball joint with a cone limit on swing and a limit on twist, for limbs.
class CharacterJoint final : public Joint {
public:
    Vec3 anchor;                  // in this object's local space
    Vec3 axis{1.0f, 0.0f, 0.0f};  // twist axis, local; the cone opens around it
    Vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float swing1Limit = 40.0f;  // degrees about swingAxis
    float swing2Limit = 40.0f;  // degrees about axis x swingAxis
    float twistLimit = 20.0f;   // degrees either way about axis

    static void Reflect(TypeBuilder<CharacterJoint>& t);
};

}  // namespace bz
