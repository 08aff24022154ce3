// The joints of a physics world: built when both bodies exist, rebuilt when the connected
// body changes, dropped with either body.
#include "engine/physics/detail/physics_world.h"

#include "engine/core/transform.h"
#include "engine/physics/joint.h"

namespace bz::detail {

// Only registers the joint; BuildJoint makes the constraint later, once the bodies exist. Adding a
// joint that already has a state does nothing.
void PhysicsWorld::AddJoint(Joint& j) {
    if (j.state_) return;
    auto owned = std::make_unique<JointState>();
    owned->joint = &j;
    j.state_ = owned.get();
    j.physics_ = this;
    joints_.push_back(std::move(owned));
    hasPending_ = true;
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    JointState* s = j.state_;
    if (!s) return;
    // Bullet's world keeps a plain pointer, so the constraint must leave it before the erase below
    // frees it.
    if (s->constraint) world_->removeConstraint(s->constraint.get());
    j.state_ = nullptr;
    for (auto it = joints_.begin(); it != joints_.end(); ++it) {
        if (it->get() == s) {
            joints_.erase(it);
            break;
        }
    }
}

// The JointState stays in joints_ without a constraint, so the joint can be built again.
void PhysicsWorld::DropJointsOf(BodyState& b) {
    for (auto& j : joints_) {
        if (!j->constraint || (j->a != &b && j->b != &b)) continue;
        world_->removeConstraint(j->constraint.get());
        j->constraint.reset();
        j->a = j->b = nullptr;
    }
}

void PhysicsWorld::BuildJoint(JointState& js) {
    Joint& j = *js.joint;
    Rigidbody* own = j.GetComponent<Rigidbody>();
    if (!own || !own->state_ || !own->state_->built) return;
    Rigidbody* other = j.connectedBody.get();
    // A joint whose connected body was destroyed stays broken rather than pinning its body to the world.
    if (!other && j.connectedBody.id().index != 0) return;
    BodyState* a = own->state_;
    BodyState* b = nullptr;
    if (other) {
        if (!other->state_ || !other->state_->built || other->state_ == a) return;
        b = other->state_;
    }
    // The joint's frames come from where both bodies stand now.
    Rouse(*a);
    if (b) Rouse(*b);
    btRigidBody& bodyA = *a->body;
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    const btTransform& poseA = bodyA.getWorldTransform();
    btTransform poseB = b ? b->body->getWorldTransform() : btTransform::getIdentity();
    btTransform frameA = btTransform::getIdentity();
    if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
        Vec3 x = cj->axis.Normalized();
        if (x.SqrLength() == 0.0f) x = Vec3::Right();
        Vec3 y = cj->swingAxis - x * Dot(cj->swingAxis, x);
        y = y.Normalized();
        if (y.SqrLength() == 0.0f)
            y = std::fabs(x.y) < 0.9f ? Cross(Vec3::Up(), x).Normalized() : Cross(Vec3::Forward(), x).Normalized();
        Vec3 z = Cross(x, y);
        Vec3 anchorWorld = j.transform()->TransformPoint(cj->anchor);
        frameA.setBasis(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z));
        frameA.setOrigin(poseA.inverse() * ToBt(anchorWorld));
        btTransform frameB = poseB.inverse() * poseA * frameA;
        auto cone = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
        constexpr float kDeg = 3.14159265f / 180.0f;
        // Bullet's first swing span turns about the frame's z (axis x swingAxis), its second about y.
        cone->setLimit(cj->swing2Limit * kDeg, cj->swing1Limit * kDeg, cj->twistLimit * kDeg);
        js.constraint = std::move(cone);
    } else {
        btTransform frameB = poseB.inverse() * poseA;
        js.constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
    }
    world_->addConstraint(js.constraint.get(), !j.enableCollision);
    js.a = a;
    js.b = b;
    js.builtWith = j.connectedBody.id();
    bodyA.activate(true);
    if (b) b->body->activate(true);
}

}  // namespace bz::detail
