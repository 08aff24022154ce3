// Queries against a physics world: rays and sphere overlaps, filtered by layer.
#include "engine/physics/detail/physics_world.h"

#include "engine/core/game_object.h"

namespace bz::detail {

namespace {

// The cast keeps the bit pattern, so a layerMask of -1 becomes 32 set bits and accepts every
// layer.
uint32_t MaskOf(int layerMask) {
    return static_cast<uint32_t>(layerMask);
}

// Follows the proxy to its collision object and on to the tag in that object's user pointer. The
// result is null for an object without a tag, so both callbacks test it before use.
const ObjectTag* TagOf(const btBroadphaseProxy* proxy) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return static_cast<const ObjectTag*>(o->getUserPointer());
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit* hit, int layerMask) {
    float len = dir.Length();
    // Written as negated comparisons so that NaN is refused too. A near-zero direction could not
    // be normalised below.
    if (!(len > 1e-6f) || !(maxDistance > 0.0f)) return false;
    // Transforms and colliders changed since the last step must reach Bullet first, or the ray
    // would meet their old poses.
    Push();
    world_->updateAabbs();
    float distance = std::min(maxDistance, 1e6f);
    Vec3 d = dir / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * distance);

    struct Callback final : btCollisionWorld::RayResultCallback {
        const PhysicsWorld* self = nullptr;
        uint32_t mask = 0;
        bool triggers = true;
        ColliderState* best = nullptr;
        btVector3 normal;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const ObjectTag* tag = TagOf(proxy);
            // A body's tag holds the layers of its parts together, so this only rules out whole
            // objects. The part that was hit is tested again in addSingleResult.
            if (!tag || !(tag->layers & mask)) return false;
            return triggers || !tag->trigger;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* o = r.m_collisionObject;
            auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
            ColliderState* c = tag->collider;
            if (!c) c = self->PartAt(o, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
            // Returning the old fraction leaves the ray unshortened, so a part on an unwanted
            // layer does not hide what lies behind it.
            if (!c || !(LayerBit(c->layer) & mask) || r.m_hitFraction >= m_closestHitFraction)
                return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = o;
            best = c;
            normal = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } cb;
    cb.self = this;
    cb.mask = MaskOf(layerMask);
    cb.triggers = settings_.queriesHitTriggers;
    GroupedBroadphase::ScopedQuery scope(broadphase_, {cb.mask, cb.triggers, true});
    world_->rayTest(from, to, cb);
    if (!cb.best) return false;
    if (hit) {
        // The fraction is of the capped length that was cast: 0.25 of a 40 unit ray gives a
        // distance of 10.
        hit->distance = cb.m_closestHitFraction * distance;
        hit->point = origin + d * hit->distance;
        hit->normal = FromBt(cb.normal).Normalized();
        hit->collider = cb.best->collider;
    }
    return true;
}

// Replaces the contents of out and returns its new size. A collider is listed once, however many
// contact points it yields.
int PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, int layerMask, std::vector<Collider*>& out) {
    out.clear();
    Push();
    world_->updateAabbs();
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world. It and its sphere live on the stack, which is enough
    // for the contactTest call below.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));

    struct Callback final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        uint32_t mask = 0;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const ObjectTag* tag = TagOf(proxy);
            if (!tag || !(tag->layers & mask)) return false;
            return triggers || !tag->trigger;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // The probe may come as either side of the contact, so the collider is looked up on
            // the other one.
            const btCollisionObjectWrapper* w = w0->getCollisionObject() == probe ? w1 : w0;
            auto* c = static_cast<ColliderState*>(w->getCollisionShape()->getUserPointer());
            // Bullet also reports points that are still apart but within its contact margin. A
            // distance of 0 counts as touching, 0.01 does not.
            if (!c || !c->collider || cp.getDistance() > 0.0f || !(LayerBit(c->layer) & mask)) return 0.0f;
            if (std::find(out->begin(), out->end(), c->collider) == out->end()) out->push_back(c->collider);
            return 0.0f;
        }
    } cb;
    cb.probe = &probe;
    cb.mask = MaskOf(layerMask);
    cb.triggers = settings_.queriesHitTriggers;
    cb.out = &out;
    GroupedBroadphase::ScopedQuery scope(broadphase_, {cb.mask, cb.triggers, true});
    world_->contactTest(&probe, cb);
    return static_cast<int>(out.size());
}

}  // namespace bz::detail
