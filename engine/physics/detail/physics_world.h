// The Bullet side of the physics module; only the module's own sources include it.
//
// Every live collider, body and joint has a state record here. A record is built into
// Bullet lazily (at the next step, query or body call), so fields set right after
// AddComponent are seen. Each step compares the components' fields and transform stamps
// with what was built and rebuilds or moves only what changed.
//
// Bullet objects: a body is one btRigidBody with a compound shape holding its solid
// colliders; static colliders and every trigger are btCollisionObjects of their own
// (triggers without contact response). Which pairs exist at all: the layer matrix, "a
// trigger needs a body on one side", "solid pairs need a dynamic body", no pairs inside
// one body, and no solid pairs of two bodies in one collision group. The broadphase (detail/broadphase.h) never looks for pairs between groups of
// objects that cannot meet; the pair cache's filter refuses the rest.
#pragma once

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/object.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/broadphase.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace bz {

class GameObject;
class Joint;
class Transform;

namespace detail {

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

struct BodyState;
struct ColliderState;

// Hung on every Bullet object (user pointer) for the filter and the trigger pass.
struct ObjectTag {
    BodyState* body = nullptr;          // the body this object is, or belongs to
    ColliderState* collider = nullptr;  // null for a body's compound
    uint32_t layers = 0;                // bit per layer of the colliders in it
    bool trigger = false;
    uint64_t resizedInPush = 0;  // the push that last resized it in place (see ResizeInPlace)
};

struct ColliderState {
    Collider* collider = nullptr;
    uint64_t serial = 0;  // unique per attachment; 0 while the slot is free
    uint32_t slot = 0;
    BodyState* body = nullptr;  // owner, or null for a static collider
    bool built = false;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers only
    ObjectTag tag;

    // What was built, to notice changes.
    ColliderShape params;
    Vec3 scale;
    Vec3 center;
    bool isTrigger = false;
    int layer = 0;
    uint64_t stamp = 0;
    Transform* parent = nullptr;
    btTransform rel = btTransform::getIdentity();  // pose in the body's frame (solid parts)
};

struct BodyState {
    Rigidbody* rb = nullptr;
    uint32_t slot = 0;
    bool built = false;
    bool inWorld = false;
    bool massDirty = true;
    bool removing = false;
    int depth = 0;

    std::unique_ptr<btCompoundShape> compound;  // the parts; the body uses a lone part's own shape
    std::unique_ptr<btRigidBody> body;
    ObjectTag tag;
    std::vector<ColliderState*> parts;
    std::vector<ColliderState*> triggers;

    // Settings as applied.
    float mass = -1.0f;
    float drag = -1.0f;
    float angularDrag = -1.0f;
    bool useGravity = false;
    bool kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    uint32_t group = 0;  // collisionGroup as applied
    bool settingsApplied = false;
    Vec3 gravityApplied;
    uint64_t stamp = 0;
    Transform* parent = nullptr;
    btTransform pulled = btTransform::getIdentity();  // the pose last written to the transform
    bool wrote = false;
    // Kinematic, no solid part, no sweep, no joint to a moving body: nothing reads its pose,
    // so Bullet keeps it asleep (no bounds, no motion) and its transform is not followed.
    bool dormant = false;
    bool jointedToMoving = false;  // this push: a joint ties it to a body that is not kinematic
    // continuousTriggers: the pose at the start of the current step, to sweep from.
    btTransform stepStart = btTransform::getIdentity();
    bool hasStepStart = false;
};

struct JointState {
    Joint* joint = nullptr;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    ObjectId builtWith;  // connectedBody when the constraint was made
    std::unique_ptr<btTypedConstraint> constraint;
};

// Equal poses within float noise (the stepping and the trigger sweeps both ask).
inline bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    return std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

ObjectKind KindOf(const ObjectTag& t);

// Whether two tagged objects may form a pair at all; see the top of this file.
bool TagsMayMeet(const uint32_t* layerMasks, const ObjectTag& a, const ObjectTag& b);

// Accepts or refuses the pairs the broadphase found; see the top of this file.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    const uint32_t* layerMasks = nullptr;  // the world's layer matrix
    // Pairs found and refused since the world was made: work the broadphase did for nothing.
    mutable long long refused = 0;
};

class PhysicsWorld;

// Bullet's dispatcher, knowing its world: the trigger pairs it meets are measured by the world.
class TriggerDispatcher final : public btCollisionDispatcher {
public:
    TriggerDispatcher(btCollisionConfiguration* config, PhysicsWorld& w) : btCollisionDispatcher(config), world(w) {}
    PhysicsWorld& world;
};

class PhysicsWorld {
public:
    // settings: the world's, read at every step (they outlive the physics world).
    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);

    // One fixed step: push, simulate, pull, trigger callbacks.
    void Step(float dt);
    // Builds what is pending and pushes every change of fields and transforms into Bullet.
    void Push();
    // Builds the colliders (and their bodies) added since the last push.
    void BuildPending();

    // The body ready for a call (built, settings applied), or null.
    btRigidBody* Ready(Rigidbody& rb);
    Rigidbody* BodyOf(const Collider& c) const;

    bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit* hit, int layerMask);
    int OverlapSphere(const Vec3& centre, float radius, int layerMask, std::vector<Collider*>& out);

    int bodyCount() const { return static_cast<int>(bodies_.size()); }
    int colliderCount() const { return liveColliders_; }
    int jointCount() const { return static_cast<int>(joints_.size()); }
    int triggerPairCount() const { return static_cast<int>(pairs_.size()); }
    int broadphasePairCount() const { return broadphase_.getOverlappingPairCache()->getNumOverlappingPairs(); }
    long long refusedPairCount() const { return filter_.refused; }
    int awakeBodyCount() const;

private:
    struct Pair {
        uint64_t serialA = 0, serialB = 0;  // serialA < serialB
        uint32_t slotA = 0, slotB = 0;
        bool operator<(const Pair& o) const { return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB; }
        bool operator==(const Pair& o) const { return serialA == o.serialA && serialB == o.serialB; }
    };
    struct TriggerEvent {
        bool enter = true;
        ObjectId a, b;          // the colliders
        ObjectId bodyA, bodyB;  // objects of their bodies when those sit on an ancestor
    };

    ColliderState* NewColliderState(Collider& c);
    void FreeColliderState(ColliderState* s);
    BodyState* ResolveOwner(const Collider& c) const;
    void Attach(ColliderState& s);
    void Unbuild(ColliderState& s);
    void Build(ColliderState& s);
    void Reresolve(ColliderState& s);
    void ReresolveUnder(GameObject& root);
    void BuildBody(BodyState& b);
    void ApplySettings(BodyState& b);
    void UpdateShape(BodyState& b);
    void UpdateMass(BodyState& b);
    void RefreshBodyLayers(BodyState& b);
    void ReAddObject(btCollisionObject& o);
    void ReAddBody(BodyState& b);
    void SyncCollider(ColliderState& s);
    // Gives a standalone box (a trigger or a static box) new dimensions without taking it out
    // of the broadphase; false when the collider is not such a box.
    bool ResizeInPlace(ColliderState& s, const ColliderShape& p, const Vec3& lossyScale);
    // Drops the contact points of the objects resized in place during this push.
    void DropContactsOfResized();
    void SyncBody(BodyState& b);
    bool StaysDormant(const BodyState& b) const;
    // Wakes a dormant body where its transform stands now.
    void Rouse(BodyState& b);
    void BuildJoint(JointState& j);
    void DropJointsOf(BodyState& b);
    void SortBodies();
    void Pull();
    // The pairs Bullet's dispatcher meets: a pair with a trigger on a side, made of boxes,
    // spheres and capsules, is measured here and kept out of Bullet's contacts.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    bool MeasureTriggerPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher);
    void CollectTriggers();
    // Trigger pairs met along the step's move of bodies with continuousTriggers.
    void SweepTriggers();
    void DispatchTriggers();
    void Deliver(ObjectId self, ObjectId other, ObjectId bodyObject, bool enter);
    void DeliverToObject(GameObject& go, Collider& other, bool enter);
    ColliderState* PartAt(const btCollisionObject* o, int index) const;
    btTransform PoseOf(const Transform& t) const;
    btTransform ColliderPose(const ColliderState& s) const;

    btDefaultCollisionConfiguration config_;
    TriggerDispatcher dispatcher_;
    GroupedBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    PairFilter filter_;

    std::vector<std::unique_ptr<ColliderState>> colliderSlots_;
    std::vector<uint32_t> freeColliderSlots_;
    std::vector<ColliderState*> pendingColliders_;
    std::vector<std::unique_ptr<BodyState>> bodies_;
    std::vector<std::unique_ptr<JointState>> joints_;
    int liveColliders_ = 0;
    uint64_t nextSerial_ = 1;
    bool bodiesUnsorted_ = false;
    bool hasPending_ = false;
    uint64_t pushSerial_ = 0;
    bool resizedInPush_ = false;
    const PhysicsSettings& settings_;
    uint64_t matrixVersion_ = 0;
    Vec3 gravity_;

    std::vector<Pair> pairs_, newPairs_;
    std::vector<std::pair<const btCollisionObject*, int>> sweepHits_;  // SweepTriggers' scratch
    std::vector<TriggerEvent> events_;
    std::vector<Component*> scratch_;
    bool dispatching_ = false;
};

}  // namespace detail
}  // namespace bz
