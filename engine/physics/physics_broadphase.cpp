// The broadphase of a physics world: one AABB tree per group of objects; see
// detail/broadphase.h. The trees are kept as Bullet's own broadphase keeps its two: a leaf
// holds bounds a little larger than its object's, stretched along its motion, and is
// re-sorted (and tested for new pairs) only when the object leaves them.
#include "engine/physics/detail/broadphase.h"

#include <algorithm>

namespace bz::detail {

namespace {

// How much larger than its object a moving leaf's bounds are, on each side.
constexpr btScalar kLeafMargin = 0.05f;

// Adds a pair for each pair of overlapping leaves found.
struct PairCollector final : btDbvt::ICollide {
    explicit PairCollector(btOverlappingPairCache& c) : cache(c) {}
    btOverlappingPairCache& cache;
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        // A group that meets itself is searched with its own tree, where the leaf being tested
        // finds itself.
        if (a == b) return;
        cache.addOverlappingPair(static_cast<btBroadphaseProxy*>(a->data), static_cast<btBroadphaseProxy*>(b->data));
    }
};

// Hands each leaf a query reaches to Bullet's callback.
struct QueryCollector final : btDbvt::ICollide {
    explicit QueryCollector(btBroadphaseAabbCallback& c) : callback(c) {}
    btBroadphaseAabbCallback& callback;
    // The callback's return value is not used, so returning false does not end the walk.
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

}  // namespace

GroupedBroadphase::GroupedBroadphase() {
    groups_.reserve(16);
    freeProxies_.reserve(64);
}

GroupedBroadphase::~GroupedBroadphase() = default;

bool GroupedBroadphase::GroupsMeet(const Group& a, const Group& b) const {
    return ObjectKindsMeet(a.key.kind, b.key.kind) && LayersMeet(layerMasks_, a.key.layers, b.key.layers);
}

// Returns the group for a key, making it on first use. Groups are not removed or reordered here,
// so the index stored in a proxy stays valid.
int GroupedBroadphase::GroupIndex(const ProxyGroup& key) {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i]->key == key) return static_cast<int>(i);
    const int index = static_cast<int>(groups_.size());
    groups_.push_back(std::make_unique<Group>());
    Group& g = *groups_.back();
    g.key = key;
    // The loop includes the new group itself, and the check on i keeps it from being listed twice.
    // If new group 2 meets group 0 and itself, its list becomes 0, 2 and group 0 gains 2.
    for (int i = 0; i <= index; ++i) {
        if (!GroupsMeet(g, *groups_[static_cast<size_t>(i)])) continue;
        g.meets.push_back(i);
        if (i != index) groups_[static_cast<size_t>(i)]->meets.push_back(index);
    }
    return index;
}

// Recomputes the links from the current layer masks. It leaves the pair cache alone: pairs already
// found are neither added nor removed here.
void GroupedBroadphase::RelinkGroups() {
    for (auto& g : groups_) g->meets.clear();
    for (size_t i = 0; i < groups_.size(); ++i)
        for (size_t j = 0; j < groups_.size(); ++j)
            if (GroupsMeet(*groups_[i], *groups_[j])) groups_[i]->meets.push_back(static_cast<int>(j));
}

void GroupedBroadphase::Collide(Proxy& p) {
    PairCollector collector(cache_);
    for (int index : groups_[static_cast<size_t>(p.group)]->meets) {
        btDbvt& tree = groups_[static_cast<size_t>(index)]->tree;
        // The single leaf is passed as the root of a second tree, so the whole group is tested
        // against one object. A group whose objects have all gone has no root.
        if (tree.m_root) tree.collideTTpersistentStack(tree.m_root, p.leaf, collector);
    }
}

btBroadphaseProxy* GroupedBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                                  void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                  btDispatcher*) {
    Proxy* p;
    if (!freeProxies_.empty()) {
        p = freeProxies_.back();
        freeProxies_.pop_back();
    } else {
        // Each proxy has its own allocation, so pointers held by Bullet and by the leaves survive
        // growth of the vector.
        proxies_.push_back(std::make_unique<Proxy>());
        p = proxies_.back().get();
    }
    // Assigns just the Bullet part of the proxy; group and leaf are filled in below. A reused
    // proxy gets a fresh id too, since Bullet's pairs are ordered by it.
    static_cast<btBroadphaseProxy&>(*p) =
        btBroadphaseProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    p->m_uniqueId = ++nextId_;
    // userPtr must be a btCollisionObject. The group is chosen here and setAabb keeps it, so an
    // object whose kind or layers change needs a new proxy.
    p->group = GroupIndex(GroupOf(*static_cast<const btCollisionObject*>(userPtr)));
    Group& g = *groups_[static_cast<size_t>(p->group)];
    p->leaf = g.tree.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), p);
    Touched(g);
    ++liveProxies_;
    // Must follow the insertion, because the search uses p->leaf.
    Collide(*p);
    return p;
}

void GroupedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    Group& g = *groups_[static_cast<size_t>(p->group)];
    g.tree.remove(p->leaf);
    Touched(g);
    // Pairs must go before the proxy is put up for reuse: calculateOverlappingPairs reads the leaf
    // of both proxies in a pair, and createProxy may hand this one to another object.
    cache_.removeOverlappingPairsContainingProxy(p, dispatcher);
    p->leaf = nullptr;
    p->m_clientObject = nullptr;
    --liveProxies_;
    freeProxies_.push_back(p);
}

void GroupedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher*) {
    auto* p = static_cast<Proxy*>(proxy);
    Group& g = *groups_[static_cast<size_t>(p->group)];
    btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool moved;
    if (Intersect(p->leaf->volume, bounds)) {
        // Moving: the new bounds are stretched along the motion, by half the object's size.
        btVector3 stretch = (p->m_aabbMax - p->m_aabbMin) * (btScalar(0.5) * prediction);
        // The stretch points the way the object moved on each axis. With a size of 2 and a
        // prediction of 1 it is 1 long, and a move of -0.1 makes it -1.
        const btVector3 delta = aabbMin - p->m_aabbMin;
        for (int axis = 0; axis < 3; ++axis)
            if (delta[axis] < 0) stretch[axis] = -stretch[axis];
        // Returns false, changing nothing, while the old leaf still contains the new bounds.
        // Otherwise the leaf is enlarged: bounds 0.1 to 2.1 with a stretch of 1 become 0.05 to
        // 3.15, so the object can drift on for a while without another search.
        moved = g.tree.update(p->leaf, bounds, stretch, kLeafMargin);
    } else {
        // Teleported: the leaf takes the bounds as they are.
        g.tree.update(p->leaf, bounds);
        moved = true;
    }
    // The exact bounds are stored even when the leaf stays put, since the next call measures its
    // motion from them and getAabb returns them.
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    if (!moved) return;
    Touched(g);
    // Collide only adds pairs; those the leaf has moved away from are left for
    // calculateOverlappingPairs to drop.
    needCleanup_ = true;
    Collide(*p);
}

void GroupedBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

// Lets a query skip whole trees by layer and by trigger or solid. One layer bit shared with scope_
// is enough.
bool GroupedBroadphase::InScope(const Group& g) const {
    if (!g.tree.m_root || !(g.key.layers & scope_.layers)) return false;
    const bool trigger = g.key.kind == ObjectKind::StaticTrigger || g.key.kind == ObjectKind::BodyTrigger;
    return trigger ? scope_.triggers : scope_.solids;
}

void GroupedBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                                const btVector3& aabbMin, const btVector3& aabbMax) {
    // Both kinds of query walk with the same stack_, so a callback must not start another query on
    // this broadphase.
    QueryCollector collector(rayCallback);
    for (auto& g : groups_)
        if (InScope(*g))
            g->tree.rayTestInternal(g->tree.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                                    rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax, stack_, collector);
}

void GroupedBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
    QueryCollector collector(callback);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // Leaves are larger than their objects, so the callback can receive objects whose exact bounds
    // lie just outside the box.
    for (auto& g : groups_)
        if (InScope(*g)) g->tree.collideTVNoStackAlloc(g->tree.m_root, bounds, stack_, collector);
}

void GroupedBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    for (auto& g : groups_) {
        if (g->optimizeLeft <= 0 || !g->tree.m_root) continue;
        // Larger trees get more work per call: 250 leaves give 3 passes, which are then taken off
        // optimizeLeft until it reaches 0.
        const int passes = 1 + g->tree.m_leaves / 100;
        g->tree.optimizeIncremental(passes);
        g->optimizeLeft = std::max(0, g->optimizeLeft - passes);
    }
    if (!needCleanup_) return;
    needCleanup_ = false;
    // From the end: a removed pair's place takes the last pair, which was already looked at.
    btBroadphasePairArray& pairs = cache_.getOverlappingPairArray();
    for (int i = pairs.size() - 1; i >= 0; --i) {
        const btBroadphasePair& pair = pairs[i];
        auto* a = static_cast<Proxy*>(pair.m_pProxy0);
        auto* b = static_cast<Proxy*>(pair.m_pProxy1);
        // Compares the enlarged leaf bounds, the same ones that made the pair, so a pair is not
        // dropped while its leaves still overlap.
        if (!Intersect(a->leaf->volume, b->leaf->volume)) cache_.removeOverlappingPair(a, b, dispatcher);
    }
}

void GroupedBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    for (const auto& g : groups_) {
        if (!g->tree.m_root) continue;
        // The first tree replaces the starting box instead of merging with it, or the origin would
        // always be included. With no objects the result is a zero-size box at the origin.
        if (any) {
            Merge(bounds, g->tree.m_root->volume, bounds);
        } else {
            bounds = g->tree.m_root->volume;
            any = true;
        }
    }
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

}  // namespace bz::detail
