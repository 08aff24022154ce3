// Trigger pairs of a physics world: collected after each step (with the sweeps of bodies that
// have continuousTriggers), compared with the last step's, and only then called back (enter
// and exit) on the live components of both sides.
#include "engine/physics/detail/physics_world.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/detail/overlap.h"

namespace bz::detail {

// Turns Bullet's child index into the collider behind it. The result is null when the object has
// no body, or when the index does not settle which part was meant.
ColliderState* PhysicsWorld::PartAt(const btCollisionObject* o, int index) const {
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    if (!tag || !tag->body || !tag->body->compound) return nullptr;
    const btCompoundShape& compound = *tag->body->compound;
    // A body with one part at its origin uses that part's shape directly, so Bullet gives no child
    // index. With one child, -1 can only mean child 0; with three it stays unknown.
    if (index < 0 || index >= compound.getNumChildShapes()) {
        if (compound.getNumChildShapes() != 1) return nullptr;
        index = 0;
    }
    return static_cast<ColliderState*>(compound.getChildShape(index)->getUserPointer());
}

namespace {

// Every trigger pair a collider's sweep meets, not just the closest.
struct SweepHits final : btCollisionWorld::ConvexResultCallback {
    SweepHits(const uint32_t* masks, const ObjectTag& s, std::vector<std::pair<const btCollisionObject*, int>>& out)
        : layerMasks(masks), self(&s), hits(out) {
        // The list is borrowed from the world and reused, so starting a new sweep discards the
        // results of the one before.
        hits.clear();
    }
    const uint32_t* layerMasks;
    const ObjectTag* self;
    std::vector<std::pair<const btCollisionObject*, int>>& hits;  // object, compound child or -1

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        // Triggers are objects of their own, never parts of a body's compound.
        return tag && TagsMayMeet(layerMasks, *self, *tag) && (self->trigger || tag->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits.emplace_back(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // The closest fraction stays 1, so that hits farther along are reported too.
        return m_closestHitFraction;
    }
};

// A collider's shape where it stands, as the overlap tests take it; false for a shape
// they do not know.
struct Primitive {
    // Tells which of the two members below holds the shape; the other is left unset.
    bool isBox = false;
    OverlapCapsule capsule;
    OverlapBox box;
};

// Reduces a Bullet shape to a box or a capsule in world space. A sphere becomes a capsule whose
// two ends coincide, so the overlap tests need only these two forms.
bool PrimitiveOf(const btCollisionShape& shape, const btTransform& pose, Primitive& out) {
    const btMatrix3x3& basis = pose.getBasis();
    const Vec3 origin = FromBt(pose.getOrigin());
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            out.isBox = true;
            out.box.centre = origin;
            for (int i = 0; i < 3; ++i) out.box.axis[i] = FromBt(basis.getColumn(i));
            out.box.half = FromBt(box.getHalfExtentsWithMargin());
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            out.isBox = false;
            out.capsule = {origin, origin, static_cast<const btSphereShape&>(shape).getRadius()};
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            // The half height covers the cylinder without its caps. With 0.5 and a radius of 0.3,
            // the segment ends lie 0.5 from the centre and the tips 0.8.
            const Vec3 along = FromBt(basis.getColumn(capsule.getUpAxis())) * capsule.getHalfHeight();
            out.isBox = false;
            out.capsule = {origin - along, origin + along, capsule.getRadius()};
            return true;
        }
        default:
            return false;
    }
}

bool PrimitivesOverlap(const Primitive& p, const Primitive& q) {
    if (p.isBox && q.isBox) return Overlaps(p.box, q.box);
    if (p.isBox) return Overlaps(q.capsule, p.box);
    if (q.isBox) return Overlaps(p.capsule, q.box);
    return Overlaps(p.capsule, q.capsule);
}

// The colliders of one side of a pair, where they stand.
struct PairSide {
    // The arrays have a fixed size so that a pair can be measured on the stack. A body with more
    // parts is left to Bullet's own contact test.
    static constexpr int kMaxParts = 8;
    ColliderState* parts[kMaxParts];
    Primitive shapes[kMaxParts];
    int count = 0;
};

// Needs an object with a tag. On false the side may be half filled and must not be read. A body
// without parts succeeds with a count of 0, and so yields no pairs.
bool SideOf(const btCollisionObject& o, PairSide& side) {
    auto* tag = static_cast<const ObjectTag*>(o.getUserPointer());
    if (tag->collider) {
        side.count = 1;
        side.parts[0] = tag->collider;
        return PrimitiveOf(*o.getCollisionShape(), o.getWorldTransform(), side.shapes[0]);
    }
    if (!tag->body || tag->body->parts.size() > PairSide::kMaxParts) return false;
    side.count = 0;
    for (ColliderState* part : tag->body->parts) {
        side.parts[side.count] = part;
        // Each part is placed from the body's pose and its own offset, so it does not matter
        // whether Bullet holds the compound or the single part's shape.
        if (!PrimitiveOf(*part->shape, o.getWorldTransform() * part->rel, side.shapes[side.count])) return false;
        ++side.count;
    }
    return true;
}

}  // namespace

void PhysicsWorld::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    // Pairs that are not measured here, such as two solids, still need Bullet's contacts for the
    // solver or for CollectTriggers.
    if (!static_cast<TriggerDispatcher&>(dispatcher).world.MeasureTriggerPair(pair, dispatcher))
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Measured every step, asleep or not (a static trigger moved by code next to a sleeping body
// is seen to have let go of it), and the pair keeps no contacts for the pass below to read.
bool PhysicsWorld::MeasureTriggerPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    if (!t0 || !t1 || !(t0->trigger || t1->trigger)) return false;
    PairSide a, b;
    if (!SideOf(*o0, a) || !SideOf(*o1, b)) return false;
    // An algorithm can remain from a step in which Bullet handled this pair, and its old contacts
    // would be collected again. It sits in the dispatcher's memory, so it is destroyed by hand and
    // then freed; the null tells Bullet that nothing is left to release.
    if (pair.m_algorithm) {
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
    }
    for (int i = 0; i < a.count; ++i) {
        for (int j = 0; j < b.count; ++j) {
            ColliderState* c0 = a.parts[i];
            ColliderState* c1 = b.parts[j];
            if (c0 == c1 || !(c0->isTrigger || c1->isTrigger)) continue;
            // The broadphase compared the joined layers of whole bodies. A body with parts on
            // layers 2 and 5 may be here because of layer 5 alone, so each part is checked by its
            // own layer.
            if (!LayersMeet(settings_.layerMasks, LayerBit(c0->layer), LayerBit(c1->layer))) continue;
            if (!PrimitivesOverlap(a.shapes[i], b.shapes[j])) continue;
            // The lower serial goes first, so 7 with 3 and 3 with 7 give the same record. Removing
            // duplicates and comparing with the last step both rely on this.
            if (c0->serial > c1->serial) std::swap(c0, c1);
            newPairs_.push_back({c0->serial, c1->serial, c0->slot, c1->slot});
        }
    }
    return true;
}

// Finds triggers that a fast body passed right through between two steps, where an overlap test at
// the end pose sees nothing. The start pose was saved before the push, so moves made by code are
// swept too.
void PhysicsWorld::SweepTriggers() {
    for (auto& b : bodies_) {
        if (!b->hasStepStart || !b->inWorld || !b->rb->continuousTriggers) continue;
        const btTransform& end = b->body->getWorldTransform();
        if (SamePose(end, b->stepStart)) continue;
        const btTransform endInverse = end.inverse();  // from a collider's end pose to the body's frame
        auto sweep = [&](ColliderState& s, const btTransform& at) {
            if (!s.built || !s.shape || !s.shape->isConvex()) return;
            // The sweep uses a tag of its own, with this collider's layer and trigger flag,
            // because the body's tag joins the layers of all its parts.
            ObjectTag self{b.get(), &s, LayerBit(s.layer), s.isTrigger};
            SweepHits hits(settings_.layerMasks, self, sweepHits_);  // the world's own list: a step allocates nothing
            // Carries the end pose back to the start of the step through the body's frame. Without
            // rotation, a body going from x = 8 to x = 10 with a part now at x = 11 gives a start
            // of x = 9.
            const btTransform from = b->stepStart * (endInverse * at);
            // A solid part meets only triggers, and only on layers that meet its own.
            GroupedBroadphase::ScopedQuery scope(broadphase_,
                                                 {settings_.layerMasks[s.layer & 31], true, s.isTrigger});
            world_->convexSweepTest(static_cast<const btConvexShape*>(s.shape.get()), from, at, hits);
            for (const auto& [object, child] : hits.hits) {
                auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
                // The tag needs no null test, because needsCollision lets only tagged objects
                // through.
                ColliderState* other = tag->collider ? tag->collider : PartAt(object, child);
                if (!other || other == &s || (!s.isTrigger && !other->isTrigger)) continue;
                if (!LayersMeet(settings_.layerMasks, LayerBit(s.layer), LayerBit(other->layer))) continue;
                ColliderState* c0 = &s;
                ColliderState* c1 = other;
                if (c0->serial > c1->serial) std::swap(c0, c1);
                newPairs_.push_back({c0->serial, c1->serial, c0->slot, c1->slot});
            }
        };
        for (ColliderState* part : b->parts) sweep(*part, end * part->rel);
        // A body's triggers follow it from its transform (already where the step left it).
        const btTransform bodyInverse = PoseOf(*b->rb->transform()).inverse();
        // The trigger's object still has the pose from the push, before the simulation moved the
        // body. Its offset is therefore taken from the transforms, which Pull has already updated,
        // and applied to the end pose.
        for (ColliderState* trigger : b->triggers)
            if (trigger->object) sweep(*trigger, end * (bodyInverse * ColliderPose(*trigger)));
    }
}

// Joins the measured pairs, Bullet's contacts and the sweeps into one sorted list, then compares
// it with the last step's to fill events_. It runs after Pull and calls no component itself.
void PhysicsWorld::CollectTriggers() {
    // newPairs_ holds the pairs measured in the step's collision pass (NearCallback).
    int manifolds = dispatcher_.getNumManifolds();
    // Only trigger pairs that MeasureTriggerPair declined have contacts here, for example those
    // with a body of more than eight parts.
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
        if (!t0 || !t1 || !(t0->trigger || t1->trigger)) continue;
        int k = -1;
        for (int p = 0; p < points; ++p) {
            // Bullet keeps points that are close but not yet touching, so one that really
            // penetrates is needed. The first one found also names the parts involved.
            if (m->getContactPoint(p).getDistance() < 0.0f) {
                k = p;
                break;
            }
        }
        if (k < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(k);
        ColliderState* c0 = t0->collider ? t0->collider : PartAt(o0, pt.m_index0);
        ColliderState* c1 = t1->collider ? t1->collider : PartAt(o1, pt.m_index1);
        if (!c0 || !c1 || c0 == c1 || !LayersMeet(settings_.layerMasks, LayerBit(c0->layer), LayerBit(c1->layer))) continue;
        if (c0->serial > c1->serial) std::swap(c0, c1);
        newPairs_.push_back({c0->serial, c1->serial, c0->slot, c1->slot});
    }
    SweepTriggers();
    // One pair can come from both the overlap test and a sweep. Sorting puts the copies side by
    // side for unique, and the merge below needs the same order.
    std::sort(newPairs_.begin(), newPairs_.end());
    newPairs_.erase(std::unique(newPairs_.begin(), newPairs_.end()), newPairs_.end());

    events_.clear();
    // A slot is reused after its collider is removed, but a serial is not. Comparing the serial
    // keeps an old pair from being reported for the slot's new collider.
    auto valid = [this](uint32_t slot, uint64_t serial) -> ColliderState* {
        ColliderState* s = colliderSlots_[slot].get();
        return s->serial == serial && s->built ? s : nullptr;
    };
    // Gives the body's object only if it differs from the collider's own. Otherwise the id is
    // empty, so the same components are not called twice.
    auto bodyObject = [](const ColliderState& s) {
        if (!s.body) return ObjectId{};
        GameObject* go = s.body->rb->gameObject();
        return go == s.collider->gameObject() ? ObjectId{} : go->id();
    };
    auto emit = [&](const Pair& p, bool enter) {
        ColliderState* a = valid(p.slotA, p.serialA);
        ColliderState* b = valid(p.slotB, p.serialB);
        // A collider switched off or gone leaves its pairs without a callback.
        if (!a || !b) return;
        // Ids are stored instead of pointers, because an earlier callback may destroy an object
        // before its event is delivered.
        events_.push_back({enter, a->collider->id(), b->collider->id(), bodyObject(*a), bodyObject(*b)});
    };
    size_t i = 0, j = 0;
    // Walks both sorted lists together. With old pairs 1-2 and 1-5 and new pairs 1-5 and 3-4, 1-2
    // gives an exit, 1-5 gives nothing and 3-4 gives an enter.
    while (i < pairs_.size() || j < newPairs_.size()) {
        if (j == newPairs_.size() || (i < pairs_.size() && pairs_[i] < newPairs_[j])) {
            emit(pairs_[i++], false);
        } else if (i == pairs_.size() || newPairs_[j] < pairs_[i]) {
            emit(newPairs_[j++], true);
        } else {
            ++i;
            ++j;
        }
    }
    pairs_.swap(newPairs_);
    // The two lists take turns: both keep the room of the larger.
    if (newPairs_.capacity() < pairs_.capacity()) newPairs_.reserve(pairs_.capacity());
}

void PhysicsWorld::DispatchTriggers() {
    // A callback that steps the world again comes back here while the outer loop is still running,
    // and leaves the delivery to that loop.
    if (events_.empty() || dispatching_) return;
    dispatching_ = true;
    for (size_t i = 0; i < events_.size(); ++i) {
        // Copied, since a callback may change events_ and leave a reference into it dangling.
        TriggerEvent e = events_[i];
        Deliver(e.a, e.b, e.bodyA, e.enter);
        Deliver(e.b, e.a, e.bodyB, e.enter);
    }
    events_.clear();
    dispatching_ = false;
}

// Calls the components on the collider's own object first, then those on its body's object if that
// is a different one. Nothing is sent once either collider is gone or has left physics.
void PhysicsWorld::Deliver(ObjectId self, ObjectId other, ObjectId bodyObject, bool enter) {
    auto* me = static_cast<Collider*>(Object::Resolve(self));
    auto* them = static_cast<Collider*>(Object::Resolve(other));
    if (!me || !them || !me->state_ || !them->state_) return;
    GameObject* go = me->gameObject();
    DeliverToObject(*go, *them, enter);
    if (bodyObject.index == 0) return;
    // Looked up only after the first delivery, whose callbacks may have destroyed or switched off
    // the body's object or the other collider.
    auto* owner = static_cast<GameObject*>(Object::Resolve(bodyObject));
    if (owner && owner->activeInHierarchy() && !them->destroyed()) DeliverToObject(*owner, *them, enter);
}

void PhysicsWorld::DeliverToObject(GameObject& go, Collider& other, bool enter) {
    scratch_.clear();
    // The components are listed beforehand because a callback may add or remove some, which would
    // upset a loop over the object's own list.
    for (const auto& c : go.components()) scratch_.push_back(c.get());
    for (Component* c : scratch_) {
        // Tested before each call, since the previous component may have destroyed the other
        // collider.
        if (other.destroyed()) return;
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        if (enter) {
            PhysicsDispatch::TriggerEnter(*c, other);
        } else {
            PhysicsDispatch::TriggerExit(*c, other);
        }
    }
}

}  // namespace bz::detail
