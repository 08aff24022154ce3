// The physics module's broadphase: Bullet's dynamic AABB trees, one tree per group of
// objects (their kind and their layers), so that an object is only ever tested against
// the trees of groups it may meet. Bunched kinematic bodies (a crowd of chasers on one
// layer) are never tested against each other or against the static road: those pairs are
// not found and then refused, they are not looked for at all.
//
// Which pairs may exist is decided here for whole groups (ObjectKindsMeet, LayersMeet) and
// again for each pair by the pair cache's filter, which knows more (no pairs inside one
// body, each part's own layer). A proxy's group is read from its object when the proxy is
// made: an object whose kind or layers change must be taken out and added again, as
// Bullet wants for a change of collision filter anyway.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/physics.h"

namespace bz::detail {

inline uint32_t LayerBit(int layer) {
    return 1u << (static_cast<unsigned>(layer) & 31u);
}

// Whether any layer of the set a may meet any layer of the set b, by a world's layer matrix
// (PhysicsSettings::layerMasks).
inline bool LayersMeet(const uint32_t* masks, uint32_t a, uint32_t b) {
    while (a) {
        int layer = __builtin_ctz(a);
        if (masks[layer] & b) return true;
        a &= a - 1;
    }
    return false;
}

// What an object is to the broadphase.
enum class ObjectKind : uint8_t {
    Static,         // a solid collider without a body
    Kinematic,      // a kinematic body's solid parts
    Dynamic,        // a dynamic body's solid parts
    StaticTrigger,  // a trigger without a body
    BodyTrigger,    // a trigger riding on a body (kinematic or dynamic)
};

// Whether objects of two kinds may ever form a pair: a trigger needs a body on one side,
// solid pairs need a dynamic body.
inline bool ObjectKindsMeet(ObjectKind a, ObjectKind b) {
    auto trigger = [](ObjectKind k) { return k == ObjectKind::StaticTrigger || k == ObjectKind::BodyTrigger; };
    auto body = [](ObjectKind k) { return k != ObjectKind::Static && k != ObjectKind::StaticTrigger; };
    if (trigger(a) || trigger(b)) return body(a) || body(b);
    return a == ObjectKind::Dynamic || b == ObjectKind::Dynamic;
}

struct ProxyGroup {
    ObjectKind kind = ObjectKind::Static;
    uint32_t layers = 0;  // bit per layer
    bool operator==(const ProxyGroup& o) const { return kind == o.kind && layers == o.layers; }
};

// The group of a Bullet object, from its tag (physics_world.cpp).
ProxyGroup GroupOf(const btCollisionObject& o);

class GroupedBroadphase final : public btBroadphaseInterface {
public:
    GroupedBroadphase();
    ~GroupedBroadphase() override;
    GroupedBroadphase(const GroupedBroadphase&) = delete;
    GroupedBroadphase& operator=(const GroupedBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    // Keeps the trees balanced and drops pairs whose bounds no longer overlap.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &cache_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &cache_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    // What queries (rays, sweeps, overlaps) may reach: trees of groups outside it are skipped
    // whole. Set for the length of a query by a ScopedQuery; everything otherwise.
    struct Scope {
        uint32_t layers = ~0u;  // groups with none of these layers are skipped
        bool triggers = true;
        bool solids = true;
    };
    class ScopedQuery {
    public:
        ScopedQuery(GroupedBroadphase& b, const Scope& s) : broadphase_(b) { broadphase_.scope_ = s; }
        ~ScopedQuery() { broadphase_.scope_ = Scope{}; }
        ScopedQuery(const ScopedQuery&) = delete;
        ScopedQuery& operator=(const ScopedQuery&) = delete;

    private:
        GroupedBroadphase& broadphase_;
    };

    // Works out again which groups meet, after a change of the layer matrix. Pairs already
    // found stay: the caller adds its objects again.
    void RelinkGroups();

    // Bounds of a moving object are stretched by this share of its size along its motion,
    // so that it is re-sorted every few steps rather than every step.
    btScalar prediction = 1.0f;

    int groupCount() const { return static_cast<int>(groups_.size()); }
    int proxyCount() const { return liveProxies_; }

private:
    struct Proxy : btBroadphaseProxy {
        btDbvtNode* leaf = nullptr;
        int group = 0;
    };
    struct Group {
        ProxyGroup key;
        btDbvt tree;
        std::vector<int> meets;  // groups whose trees this group's objects are tested against
        int optimizeLeft = 0;    // incremental balancing passes still worth doing
    };

    int GroupIndex(const ProxyGroup& key);
    bool GroupsMeet(const Group& a, const Group& b) const;
public:
    // The layer matrix groups meet by: the world's (PhysicsSettings::layerMasks).
    void UseLayerMasks(const uint32_t* masks) { layerMasks_ = masks; }
private:
    const uint32_t* layerMasks_ = nullptr;
    // Adds the pairs of a proxy's leaf with the leaves of every group it meets.
    void Collide(Proxy& p);
    void Touched(Group& g) { g.optimizeLeft = g.tree.m_leaves; }
    bool InScope(const Group& g) const;

    btHashedOverlappingPairCache cache_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::unique_ptr<Proxy>> proxies_;
    std::vector<Proxy*> freeProxies_;
    int liveProxies_ = 0;
    int nextId_ = 0;
    bool needCleanup_ = false;
    Scope scope_;
    btNodeStack stack_;  // the queries' traversal stack, kept so queries do not allocate
};

}  // namespace bz::detail
