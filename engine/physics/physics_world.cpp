#include "engine/physics/detail/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/joint.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

namespace bz::detail {

namespace {

Vec3 AbsScale(const Vec3& s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// A box collider's half extents at a scale, and its margin: Bullet keeps the margin inside
// the box, and thin boxes need a thinner one.
struct BoxSize {
    btVector3 half;
    btScalar margin;
};
BoxSize SizeOfBox(const ColliderShape& p, const Vec3& lossyScale) {
    constexpr float kMin = 1e-4f;
    const Vec3 s = AbsScale(lossyScale);
    const btVector3 half(std::max(kMin, std::fabs(p.size.x) * s.x * 0.5f),
                         std::max(kMin, std::fabs(p.size.y) * s.y * 0.5f),
                         std::max(kMin, std::fabs(p.size.z) * s.z * 0.5f));
    return {half, std::min(0.04f, std::min({half.x(), half.y(), half.z()}) * 0.5f)};
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& p, const Vec3& lossyScale) {
    constexpr float kMin = 1e-4f;
    Vec3 s = AbsScale(lossyScale);
    switch (p.kind) {
        case ColliderShape::Kind::Box: {
            const BoxSize size = SizeOfBox(p, lossyScale);
            auto box = std::make_unique<btBoxShape>(size.half);
            box->setMargin(size.margin);
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(std::max(kMin, std::fabs(p.radius) * std::max({s.x, s.y, s.z})));
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(p.axis, 0, 2);
            float across = 0.0f;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, s[i]);
            float r = std::max(kMin, std::fabs(p.radius) * across);
            float cylinder = std::max(0.0f, std::fabs(p.height) * s[axis] - 2.0f * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return std::make_unique<btSphereShape>(kMin);
}

bool SamePoseExact(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

bool IsUnder(const Transform* t, const Transform* ancestor) {
    for (; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

int DepthOf(const Transform* t) {
    int d = 0;
    for (t = t->parent(); t; t = t->parent()) ++d;
    return d;
}

// Parts of one compound body may sit on different layers; Bullet asks this for each part.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
    auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
    if (!ca || !cb) return true;
    // Bullet asks without saying which world: the one stepping is the thread's current one.
    World* w = World::current();
    return !w || LayersMeet(Physics::SettingsOf(*w).layerMasks, LayerBit(ca->layer), LayerBit(cb->layer));
}

}  // namespace

ObjectKind KindOf(const ObjectTag& t) {
    if (t.trigger) return t.body ? ObjectKind::BodyTrigger : ObjectKind::StaticTrigger;
    if (!t.body) return ObjectKind::Static;
    return t.body->kinematic ? ObjectKind::Kinematic : ObjectKind::Dynamic;
}

ProxyGroup GroupOf(const btCollisionObject& o) {
    auto* tag = static_cast<const ObjectTag*>(o.getUserPointer());
    return tag ? ProxyGroup{KindOf(*tag), tag->layers} : ProxyGroup{};
}

bool TagsMayMeet(const uint32_t* layerMasks, const ObjectTag& t0, const ObjectTag& t1) {
    if (t0.body && t0.body == t1.body) return false;
    if (!t0.trigger && !t1.trigger && t0.body && t1.body && t0.body->group != 0 && t0.body->group == t1.body->group)
        return false;
    return LayersMeet(layerMasks, t0.layers, t1.layers) && ObjectKindsMeet(KindOf(t0), KindOf(t1));
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    if (t0 && t1 && TagsMayMeet(layerMasks, *t0, *t1)) return true;
    ++refused;
    return false;
}

namespace {

// Bullet's pools are filled in at construction, page by page; its default of 4,096 contacts
// and pair algorithms cost a couple of milliseconds of start-up for room a level never uses
// (a busy arena fight peaks under a thousand of each). Past the pools Bullet takes from the heap.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

}  // namespace

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : config_(PoolSizes()), dispatcher_(&config_, *this), settings_(settings) {
    dispatcher_.setNearCallback(&PhysicsWorld::NearCallback);
    filter_.layerMasks = settings_.layerMasks;
    broadphase_.UseLayerMasks(settings_.layerMasks);
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &config_);
    // Static objects sleep and are moved by hand, so only active objects need new bounds.
    world_->setForceUpdateAllAabbs(false);
    broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
    gCompoundChildShapePairCallback = ChildPairAllowed;
    // Bodies moved every step (runners, chasers) get bounds stretched along their motion,
    // so the broadphase re-sorts them every few steps rather than every step.
    broadphase_.prediction = 1.0f;
    gravity_ = settings_.gravity;
    world_->setGravity(ToBt(gravity_));
    matrixVersion_ = settings_.layerMatrixVersion;
    // Code moves bodies by their transforms (a runner pushed into a wall every frame), so
    // deep overlaps are resolved mostly within one step.
    world_->getSolverInfo().m_erp2 = 0.8f;
    // Room for the trigger pairs of a big fight (every chaser on the floor and the saws), so
    // that its steps do not grow these lists one doubling at a time.
    pairs_.reserve(512);
    newPairs_.reserve(512);
    events_.reserve(64);
    scratch_.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& j : joints_)
        if (j->constraint) world_->removeConstraint(j->constraint.get());
    btCollisionObjectArray& objects = world_->getCollisionObjectArray();
    while (objects.size() > 0) world_->removeCollisionObject(objects[objects.size() - 1]);
    world_.reset();
}

btTransform PhysicsWorld::PoseOf(const Transform& t) const {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

btTransform PhysicsWorld::ColliderPose(const ColliderState& s) const {
    const Transform& t = *s.collider->transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(s.collider->center)));
}

ColliderState* PhysicsWorld::NewColliderState(Collider& c) {
    uint32_t slot;
    if (!freeColliderSlots_.empty()) {
        slot = freeColliderSlots_.back();
        freeColliderSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(colliderSlots_.size());
        colliderSlots_.push_back(std::make_unique<ColliderState>());
    }
    ColliderState* s = colliderSlots_[slot].get();
    s->collider = &c;
    s->serial = nextSerial_++;
    s->slot = slot;
    return s;
}

void PhysicsWorld::FreeColliderState(ColliderState* s) {
    uint32_t slot = s->slot;
    *s = ColliderState{};
    s->slot = slot;
    freeColliderSlots_.push_back(slot);
}

BodyState* PhysicsWorld::ResolveOwner(const Collider& c) const {
    for (Transform* t = c.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
        if (rb && rb->state_ && !rb->state_->removing) return rb->state_;
    }
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.state_) return;
    ColliderState* s = NewColliderState(c);
    c.state_ = s;
    c.physics_ = this;
    ++liveColliders_;
    Attach(*s);
}

void PhysicsWorld::Attach(ColliderState& s) {
    pendingColliders_.push_back(&s);
    hasPending_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    Unbuild(*s);
    EraseValue(pendingColliders_, s);
    FreeColliderState(s);
    c.state_ = nullptr;
    --liveColliders_;
}

void PhysicsWorld::Build(ColliderState& s) {
    Collider& c = *s.collider;
    Transform* t = c.transform();
    s.body = ResolveOwner(c);
    if (s.body && !s.body->built) BuildBody(*s.body);
    s.params = c.shape();
    s.scale = t->lossyScale();
    s.center = c.center;
    s.isTrigger = c.isTrigger;
    s.layer = c.gameObject()->layer();
    s.stamp = t->changeStamp();
    s.parent = t->parent();
    s.shape = MakeShape(s.params, s.scale);
    s.shape->setUserPointer(&s);
    s.tag = ObjectTag{s.body, &s, LayerBit(s.layer), s.isTrigger};
    if (s.body && !s.isTrigger) {
        BodyState& b = *s.body;
        s.rel = PoseOf(*b.rb->transform()).inverse() * ColliderPose(s);
        b.compound->addChildShape(s.rel, s.shape.get());
        b.parts.push_back(&s);
        Rouse(b);
        b.massDirty = true;
        RefreshBodyLayers(b);
        if (!b.kinematic) b.body->activate(true);
    } else {
        s.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *s.object;
        o.setCollisionShape(s.shape.get());
        o.setUserPointer(&s.tag);
        o.setWorldTransform(ColliderPose(s));
        if (s.isTrigger) {
            o.setCollisionFlags(
                btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
        } else {
            o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
        // A trigger riding on a body moves every step; static objects sleep and are
        // re-bounded by hand when their transform moves.
        o.forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        world_->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        if (s.body) s.body->triggers.push_back(&s);
    }
    s.built = true;
}

void PhysicsWorld::Unbuild(ColliderState& s) {
    if (!s.built) return;
    if (s.object) {
        world_->removeCollisionObject(s.object.get());
        s.object.reset();
        if (s.body) EraseValue(s.body->triggers, &s);
    } else if (s.body) {
        BodyState& b = *s.body;
        if (b.body->getCollisionShape() == s.shape.get()) {
            b.body->setCollisionShape(b.compound.get());
            if (b.inWorld) ReAddBody(b);
        }
        b.compound->removeChildShape(s.shape.get());
        EraseValue(b.parts, &s);
        b.massDirty = true;
        RefreshBodyLayers(b);
        if (!b.kinematic) b.body->activate(true);
    }
    s.shape.reset();
    s.built = false;
    s.body = nullptr;
}

void PhysicsWorld::Reresolve(ColliderState& s) {
    if (!s.built) return;
    if (ResolveOwner(*s.collider) == s.body) return;
    Unbuild(s);
    Attach(s);
}

void PhysicsWorld::ReresolveUnder(GameObject& root) {
    std::vector<Collider*> found;
    root.GetComponentsInChildren<Collider>(found);
    for (Collider* c : found)
        if (c->state_) Reresolve(*c->state_);
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.state_) return;
    auto owned = std::make_unique<BodyState>();
    BodyState* b = owned.get();
    b->rb = &rb;
    bodies_.push_back(std::move(owned));
    rb.state_ = b;
    rb.physics_ = this;
    hasPending_ = true;
    // Colliders below that belonged to an ancestor's body (or were static) move to this one.
    ReresolveUnder(*rb.gameObject());
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    b->removing = true;
    DropJointsOf(*b);
    if (b->inWorld) {
        world_->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // Its colliders find their new owner (an ancestor's body, or none) at the next push.
    std::vector<ColliderState*> owned = b->parts;
    owned.insert(owned.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderState* s : owned) {
        Unbuild(*s);
        Attach(*s);
    }
    rb.state_ = nullptr;
    for (auto it = bodies_.begin(); it != bodies_.end(); ++it) {
        if (it->get() == b) {
            bodies_.erase(it);
            break;
        }
    }
}

void PhysicsWorld::BuildBody(BodyState& b) {
    Transform* t = b.rb->transform();
    b.compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get(), btVector3(1.0f, 1.0f, 1.0f));
    info.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(info);
    b.tag = ObjectTag{&b, nullptr, 0, false};
    b.body->setUserPointer(&b.tag);
    btTransform pose = PoseOf(*t);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.pulled = pose;
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.stamp = t->changeStamp();
    b.parent = t->parent();
    b.depth = DepthOf(t);
    b.built = true;
    b.settingsApplied = false;
    b.group = b.rb->collisionGroup;
    ApplySettings(b);
    bodiesUnsorted_ = true;
}

void PhysicsWorld::ApplySettings(BodyState& b) {
    Rouse(b);
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    bool kinematic = rb.isKinematic;
    bool kinematicChanged = !b.settingsApplied || kinematic != b.kinematic;
    if (kinematicChanged && b.inWorld) {
        world_->removeRigidBody(&body);
        b.inWorld = false;
    }
    b.mass = std::max(rb.mass, 1e-4f);
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.useGravity = rb.useGravity;
    b.kinematic = kinematic;
    b.constraints = rb.constraints;
    b.gravityApplied = gravity_;

    auto c = rb.constraints;
    using RC = RigidbodyConstraints;
    body.setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0.0f : 1.0f,
                                   HasFlag(c, RC::FreezePositionY) ? 0.0f : 1.0f,
                                   HasFlag(c, RC::FreezePositionZ) ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0.0f : 1.0f,
                                    HasFlag(c, RC::FreezeRotationY) ? 0.0f : 1.0f,
                                    HasFlag(c, RC::FreezeRotationZ) ? 0.0f : 1.0f));
    // Drag k per second: the velocity shrinks by exp(-k) each second.
    body.setDamping(1.0f - std::exp(-std::max(0.0f, rb.drag)), 1.0f - std::exp(-std::max(0.0f, rb.angularDrag)));
    UpdateMass(b);

    if (kinematicChanged) {
        if (kinematic) {
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0.0f);
            if (b.settingsApplied) {
                // Released from its transform: it starts at rest, not with the speed of its last teleport.
                body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            }
        }
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setInterpolationLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setInterpolationAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        world_->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        b.inWorld = true;
    }
    if (!kinematic) body.activate(true);
    b.settingsApplied = true;
}

void PhysicsWorld::UpdateShape(BodyState& b) {
    // A body whose only part sits at its origin uses that part's shape directly: cheaper
    // contacts, and new pairs come from Bullet's pools instead of the heap.
    btCollisionShape* shape = b.compound.get();
    if (b.parts.size() == 1 && b.parts[0]->collider->transform() == b.rb->transform() &&
        SamePose(b.parts[0]->rel, btTransform::getIdentity()))
        shape = b.parts[0]->shape.get();
    if (b.body->getCollisionShape() == shape) return;
    b.body->setCollisionShape(shape);
    if (b.inWorld) ReAddBody(b);
}

void PhysicsWorld::UpdateMass(BodyState& b) {
    UpdateShape(b);
    btRigidBody& body = *b.body;
    if (b.kinematic) {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // Mass 0 marks a body static; a kinematic body must stay in the moving set.
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (!b.parts.empty()) body.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
        if (inertia.isZero()) inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
        body.setCollisionFlags(body.getCollisionFlags() &
                               ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        body.setMassProps(b.mass, inertia);
    }
    body.updateInertiaTensor();
    body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0.0f, 0.0f, 0.0f));
    b.massDirty = false;
}

void PhysicsWorld::RefreshBodyLayers(BodyState& b) {
    uint32_t mask = 0;
    for (ColliderState* s : b.parts) mask |= LayerBit(s->layer);
    if (mask == b.tag.layers) return;
    b.tag.layers = mask;
    if (b.inWorld) ReAddBody(b);
}

void PhysicsWorld::ReAddObject(btCollisionObject& o) {
    world_->removeCollisionObject(&o);
    world_->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::ReAddBody(BodyState& b) {
    world_->removeRigidBody(b.body.get());
    world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::SyncBody(BodyState& b) {
    const Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic || std::max(rb.mass, 1e-4f) != b.mass || rb.drag != b.drag ||
        rb.angularDrag != b.angularDrag || rb.useGravity != b.useGravity || rb.constraints != b.constraints ||
        !(gravity_ == b.gravityApplied))
        ApplySettings(b);
    if (rb.collisionGroup != b.group) {
        // Pairs already found are dropped and found again under the new group.
        b.group = rb.collisionGroup;
        if (b.inWorld) ReAddBody(b);
        if (!b.kinematic) b.body->activate(true);
    }
    if (StaysDormant(b)) {
        if (!b.dormant) {
            b.dormant = true;
            b.body->forceActivationState(ISLAND_SLEEPING);
        }
        return;
    }
    Rouse(b);
    Transform* t = rb.transform();
    uint64_t stamp = t->changeStamp();
    if (stamp == b.stamp) return;
    b.stamp = stamp;
    if (t->parent() != b.parent) {
        b.parent = t->parent();
        b.depth = DepthOf(t);
        bodiesUnsorted_ = true;
    }
    btTransform pose = PoseOf(*t);
    btRigidBody& body = *b.body;
    if (SamePose(pose, body.getWorldTransform())) return;
    // Moved by code: teleport, keeping the velocity. A kinematic body gets its velocity
    // from the move (Bullet compares with the pose of the last step).
    body.setWorldTransform(pose);
    if (!b.kinematic) {
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
    }
}

// An enemy's ragdoll hangs kinematic inside its living body with its colliders off, and the
// body itself carries only a trigger: hundreds of such bodies in a fight would each be
// re-bounded and given a velocity every step for nothing.
bool PhysicsWorld::StaysDormant(const BodyState& b) const {
    return b.kinematic && b.inWorld && b.parts.empty() && !b.rb->continuousTriggers && !b.jointedToMoving;
}

void PhysicsWorld::Rouse(BodyState& b) {
    if (!b.dormant) return;
    b.dormant = false;
    btRigidBody& body = *b.body;
    body.forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    Transform* t = b.rb->transform();
    const btTransform pose = PoseOf(*t);
    body.setWorldTransform(pose);
    // It starts from here: no velocity from the moves made while it slept.
    body.setInterpolationWorldTransform(pose);
    b.stamp = t->changeStamp();
    if (t->parent() != b.parent) {
        b.parent = t->parent();
        b.depth = DepthOf(t);
        bodiesUnsorted_ = true;
    }
    if (b.inWorld) world_->updateSingleAabb(&body);
}

// Taking an object out of Bullet's broadphase walks every pair there is, which a saw whose
// blade grows, or cut pieces shrinking away, would do every step: a box only changes its
// dimensions instead (a body's part also updates the body's bounds and mass).
bool PhysicsWorld::ResizeInPlace(ColliderState& s, const ColliderShape& p, const Vec3& lossyScale) {
    if (p.kind != ColliderShape::Kind::Box || s.params.kind != ColliderShape::Kind::Box || !s.shape) return false;
    if (!s.object && !s.body) return false;
    auto* box = static_cast<btBoxShape*>(s.shape.get());
    // Sized as a new box would be (on the stack: no allocation), to the same last bit.
    const BoxSize size = SizeOfBox(p, lossyScale);
    btBoxShape target(size.half);
    target.setMargin(size.margin);
    // The inner dimensions under the current margin, then the margin, which keeps the extents.
    const btScalar margin = box->getMargin();
    box->setImplicitShapeDimensions(target.getHalfExtentsWithMargin() - btVector3(margin, margin, margin));
    box->setMargin(target.getMargin());
    s.params = p;
    s.scale = lossyScale;
    btCollisionObject* object = s.object.get();
    if (object) {
        s.object->setWorldTransform(ColliderPose(s));
        world_->updateSingleAabb(object);
    } else {
        BodyState& b = *s.body;
        object = b.body.get();
        if (b.body->getCollisionShape() != s.shape.get()) b.compound->recalculateLocalAabb();
        b.massDirty = true;
        if (b.inWorld) world_->updateSingleAabb(object);
    }
    // Contact points found against the old size stay while nothing moves: they are dropped
    // at the end of the push, so the next step finds the contacts of the new size (and
    // notices a shrunk box has let go).
    static_cast<ObjectTag*>(object->getUserPointer())->resizedInPush = pushSerial_;
    resizedInPush_ = true;
    return true;
}

// One walk over the contacts for every box resized in a push, not one walk per box.
void PhysicsWorld::DropContactsOfResized() {
    resizedInPush_ = false;
    auto resized = [this](const btCollisionObject* o) {
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        return tag && tag->resizedInPush == pushSerial_;
    };
    btDispatcher* dispatcher = world_->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (resized(m->getBody0()) || resized(m->getBody1())) m->clearManifold();
    }
}

void PhysicsWorld::SyncCollider(ColliderState& s) {
    Collider& c = *s.collider;
    Transform* t = c.transform();
    const bool sameKind = c.center == s.center && c.isTrigger == s.isTrigger;
    if (!(c.shape() == s.params) || !sameKind) {
        if (!sameKind || !ResizeInPlace(s, c.shape(), t->lossyScale())) {
            Unbuild(s);
            Build(s);
            return;
        }
    }
    uint64_t stamp = t->changeStamp();
    if (stamp != s.stamp) {
        s.stamp = stamp;
        // A part keeps its body while it stays below it (a new body in between takes its
        // parts when it is added); a static collider checks for a body above when it moves.
        bool ownerKept;
        if (!s.body) {
            ownerKept = ResolveOwner(c) == nullptr;
        } else if (t == s.body->rb->transform()) {
            ownerKept = true;
        } else {
            ownerKept = t->parent() == s.parent ? IsUnder(t, s.body->rb->transform()) : ResolveOwner(c) == s.body;
        }
        if (!ownerKept || (!(t->lossyScale() == s.scale) && !ResizeInPlace(s, c.shape(), t->lossyScale()))) {
            Unbuild(s);
            Build(s);
            return;
        }
        s.parent = t->parent();
        if (s.object) {
            s.object->setWorldTransform(ColliderPose(s));
            if (!s.body) world_->updateSingleAabb(s.object.get());
        } else if (t != s.body->rb->transform()) {
            btTransform rel = PoseOf(*s.body->rb->transform()).inverse() * ColliderPose(s);
            if (!SamePose(rel, s.rel)) {
                s.rel = rel;
                btCompoundShape& compound = *s.body->compound;
                for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                    if (compound.getChildShape(i) == s.shape.get()) {
                        compound.updateChildTransform(i, rel);
                        break;
                    }
                }
                s.body->massDirty = true;
                if (!s.body->kinematic) s.body->body->activate(true);
            }
        }
    }
    int layer = c.gameObject()->layer();
    if (layer != s.layer) {
        s.layer = layer;
        s.tag.layers = LayerBit(layer);
        if (s.object) {
            ReAddObject(*s.object);
        } else if (s.body) {
            RefreshBodyLayers(*s.body);
        }
    }
}

void PhysicsWorld::SortBodies() {
    std::stable_sort(bodies_.begin(), bodies_.end(), [](const auto& x, const auto& y) { return x->depth < y->depth; });
    bodiesUnsorted_ = false;
}

void PhysicsWorld::BuildPending() {
    if (!hasPending_) return;
    hasPending_ = false;
    // Building may queue more (a collider that moves to another body).
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        ColliderState* s = pendingColliders_[i];
        if (s->collider && !s->built) Build(*s);
    }
    pendingColliders_.clear();
}

void PhysicsWorld::Push() {
    ++pushSerial_;
    if (!(settings_.gravity == gravity_)) {
        gravity_ = settings_.gravity;
        world_->setGravity(ToBt(gravity_));
    }
    if (settings_.layerMatrixVersion != matrixVersion_) {
        matrixVersion_ = settings_.layerMatrixVersion;
        broadphase_.RelinkGroups();
        btCollisionObjectArray& objects = world_->getCollisionObjectArray();
        std::vector<btCollisionObject*> all(objects.size());
        for (int i = 0; i < objects.size(); ++i) all[static_cast<size_t>(i)] = objects[i];
        for (btCollisionObject* o : all) {
            if (btRigidBody* rb = btRigidBody::upcast(o)) {
                world_->removeRigidBody(rb);
                world_->addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            } else {
                ReAddObject(*o);
            }
        }
    }
    for (auto& b : bodies_) b->jointedToMoving = false;
    for (auto& j : joints_) {
        if (!j->constraint || !j->a || !j->b) continue;
        if (!j->a->rb->isKinematic) j->b->jointedToMoving = true;
        if (!j->b->rb->isKinematic) j->a->jointedToMoving = true;
    }
    for (auto& b : bodies_) {
        if (!b->built) {
            BuildBody(*b);
        } else {
            SyncBody(*b);
        }
    }
    BuildPending();
    for (auto& slot : colliderSlots_)
        if (slot->built) SyncCollider(*slot);
    for (auto& b : bodies_)
        if (b->massDirty) UpdateMass(*b);
    for (auto& j : joints_) {
        if (j->constraint && !(j->joint->connectedBody.id() == j->builtWith)) {
            world_->removeConstraint(j->constraint.get());
            j->constraint.reset();
            j->a = j->b = nullptr;
        }
        if (!j->constraint) BuildJoint(*j);
    }
    if (bodiesUnsorted_) SortBodies();
    if (resizedInPush_) DropContactsOfResized();
}

btRigidBody* PhysicsWorld::Ready(Rigidbody& rb) {
    BodyState* b = rb.state_;
    if (!b) return nullptr;
    // Only what is new is built: a full push here would walk every body and collider for
    // each new body given a velocity (each piece of a cut thing).
    BuildPending();
    if (!b->built) BuildBody(*b);
    Rouse(*b);
    if (b->massDirty || rb.isKinematic != b->kinematic || std::max(rb.mass, 1e-4f) != b->mass ||
        rb.constraints != b->constraints || rb.useGravity != b->useGravity)
        ApplySettings(*b);
    return b->body.get();
}

Rigidbody* PhysicsWorld::BodyOf(const Collider& c) const {
    ColliderState* s = c.state_;
    if (!s) return nullptr;
    if (s->built) return s->body ? s->body->rb : nullptr;
    BodyState* b = ResolveOwner(c);
    return b ? b->rb : nullptr;
}

void PhysicsWorld::Step(float dt) {
    // Where the sweeping bodies stood after the last step: their moves start here.
    for (auto& b : bodies_) {
        b->hasStepStart = b->built && b->inWorld && b->rb->continuousTriggers;
        if (b->hasStepStart) b->stepStart = b->body->getWorldTransform();
    }
    Push();
    newPairs_.clear();  // the step's collision pass adds the trigger pairs it measures
    world_->stepSimulation(dt, 0, dt);
    Pull();
    CollectTriggers();
    DispatchTriggers();
}

int PhysicsWorld::awakeBodyCount() const {
    int n = 0;
    for (const auto& b : bodies_) n += b->inWorld && !b->kinematic && b->body->isActive();
    return n;
}

void PhysicsWorld::Pull() {
    bool any = false;
    for (auto& b : bodies_) {
        if (b->kinematic || !b->inWorld) continue;
        const btTransform& w = b->body->getWorldTransform();
        Transform* t = b->rb->transform();
        if (t->changeStamp() == b->stamp && SamePoseExact(w, b->pulled)) continue;
        b->pulled = w;
        t->SetPositionAndRotation(FromBt(w.getOrigin()), FromBt(w.getRotation()));
        b->wrote = true;
        any = true;
    }
    if (!any) return;
    // Parents were written before children; stamps are read once all are in place.
    for (auto& b : bodies_) {
        if (!b->wrote) continue;
        b->wrote = false;
        b->stamp = b->rb->transform()->changeStamp();
    }
}

}  // namespace bz::detail
