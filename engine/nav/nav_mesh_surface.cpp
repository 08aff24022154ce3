/*
 * Gathers collider shapes into a NavGeometry, bakes it and registers the result with the world's
 * NavSystem under this component's id. Volume surfaces work in world space and bake each time.
 * Children surfaces work relative to their own position: the geometry is hashed with the settings,
 * a kept bake with that key is reused if there is one, and a copy moved to the surface is
 * registered. Prebake fills the same store from a template, so it must collect and hash exactly as
 * BuildNavMesh does. mesh_ outlives disabling, and is registered again on enabling.
 */
#include "engine/nav/nav_mesh_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

namespace bz {

void NavMeshSurface::Reflect(TypeBuilder<NavMeshSurface>& t) {
    t.Base<Component>()
        .Field("layerMask", &NavMeshSurface::layerMask)
        .Field("center", &NavMeshSurface::center)
        .Field("size", &NavMeshSurface::size)
        .Field("bakeOnStart", &NavMeshSurface::bakeOnStart)
        .Field("agentRadius", &NavMeshSurface::agentRadius, Range(0.0, 10.0, "units"))
        .Field("agentHeight", &NavMeshSurface::agentHeight, Range(0.05, 20.0, "units"))
        .Field("maxClimb", &NavMeshSurface::maxClimb, Range(0.0, 10.0, "units"))
        .Field("maxSlope", &NavMeshSurface::maxSlope, Range(0.0, 89.0, "degrees"))
        .Field("voxelSize", &NavMeshSurface::voxelSize, Range(0.02, 2.0, "units"))
        .Field("collectObjects", &NavMeshSurface::collectObjects)
        .Method("BuildNavMesh", static_cast<void (NavMeshSurface::*)()>(&NavMeshSurface::BuildNavMesh))
        .Method("RemoveData", &NavMeshSurface::RemoveData);
}

NavBakeSettings NavMeshSurface::Settings() const {
    return {agentRadius, agentHeight, maxClimb, maxSlope, voxelSize};
}

namespace {

// One collider's solid, in the space of its transforms minus origin.
void AddCollider(const Collider& c, const Vec3& origin, NavGeometry& out) {
    // Only the origin's position is subtracted; rotation and scale stay in the points. Two copies
    // of a piece turned differently therefore give different geometry.
    const Transform* t = c.transform();
    const ColliderShape s = c.shape();
    const Vec3 scale = t->lossyScale();
    const Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    const Vec3 centre = t->TransformPoint(c.center) - origin;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 corners[8];
            for (int i = 0; i < 8; ++i) {
                // Bits 0, 1 and 2 of i choose the side on x, y and z: i = 5 is (+0.5, -0.5, +0.5).
                // Transforming each corner by itself carries rotation and scale along.
                Vec3 local{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
                corners[i] = t->TransformPoint(c.center + Scale(local, s.size)) - origin;
            }
            out.AddBoxCorners(corners);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            // The largest axis scale counts, so the prism is not too small: radius 0.5 under scale
            // (1, 2, 1) gives 1.0.
            float r = s.radius * std::max({absScale.x, absScale.y, absScale.z});
            out.AddUprightPrism(centre, r, r);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.axis, 0, 2);
            // The thickness takes the larger scale of the two axes across the capsule; for axis 1
            // (y) those are z and x.
            float r = s.radius * std::max(absScale[(axis + 1) % 3], absScale[(axis + 2) % 3]);
            // Half the full height, caps included, but never less than the radius: with radius 0.5
            // and no scaling, height 2 gives 1.0 and height 0.5 gives 0.5, a sphere's extent.
            float half = std::max(s.height * absScale[axis] * 0.5f, r);
            Vec3 localAxis;
            localAxis[axis] = 1.0f;
            Vec3 worldAxis = t->TransformDirection(localAxis);
            // Within about 26 degrees of vertical (the cosine is above 0.9) the capsule counts as
            // upright and its tilt is dropped; beyond that a rotated box keeps the tilt.
            if (std::fabs(worldAxis.y) > 0.9f) {
                out.AddUprightPrism(centre, r, half);
            } else {
                Vec3 extents{r, r, r};
                extents[axis] = half;
                out.AddBox(centre, t->rotation(), extents);
            }
            break;
        }
    }
}

bool InMask(int layerMask, int layer) {
    // The range check comes first because shifting a 32-bit value by 32 or more is undefined. A
    // mask of 5 takes layers 0 and 2; -1 takes all 32.
    return layer >= 0 && layer <= 31 && (static_cast<uint32_t>(layerMask) & (1u << layer));
}

// The static colliders of an object and its descendants that are switched on in their own
// right (active flags from here down, enabled components): the same for a live copy of a
// piece and for its template, which has no hooks and no physics.
void CollectUnder(const GameObject& go, int layerMask, bool underBody, const Vec3& origin, NavGeometry& out) {
    if (!go.activeSelf()) return;
    // Passed down the recursion, so colliders anywhere below a rigid body are left out too. A
    // layer outside the mask skips only that object, and its children are still visited.
    bool body = underBody || go.GetComponent<Rigidbody>() != nullptr;
    if (!body && InMask(layerMask, go.layer())) {
        for (const auto& comp : go.components()) {
            const auto* c = dynamic_cast<const Collider*>(comp.get());
            if (c && c->enabled() && !c->isTrigger) AddCollider(*c, origin, out);
        }
    }
    const Transform* t = go.transform();
    for (int i = 0; i < t->childCount(); ++i) CollectUnder(*t->GetChild(i)->gameObject(), layerMask, body, origin, out);
}

// FNV-1a over values rounded to a millimetre: copies of a piece laid at different places
// give the same key although their relative coordinates differ in the last bits.
struct KeyHash {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (i * 8)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    // Going through a signed integer keeps negative values well defined: -0.5 becomes -500, then
    // wraps to unsigned. 1.00001 and 1.0 both become 1000.
    void Add(float f) { Add(static_cast<uint64_t>(static_cast<int64_t>(std::lround(f * 1000.0f)))); }
};

}  // namespace

void NavMeshSurface::CollectGeometry(NavGeometry& out) const {
    if (!world()) return;
    if (collectObjects == NavCollectObjects::Children) {
        CollectUnder(*gameObject(), layerMask, false, Vec3::Zero(), out);
        return;
    }
    // The box is not tested here; it limits the bake later, as the bounds given to NavMesh::Bake.
    for (Collider* c : world()->FindObjectsOfType<Collider>()) {
        if (!c->enabled() || c->isTrigger || c->attachedRigidbody()) continue;
        if (!InMask(layerMask, c->gameObject()->layer())) continue;
        AddCollider(*c, Vec3::Zero(), out);
    }
}

// Whatever shapes the mesh goes into the key, box and bake settings included, so changing one of
// them leads to a new bake. The surface's position stays out, which is what lets copies share.
uint64_t NavMeshSurface::SharedKey(const NavGeometry& relative) const {
    KeyHash k;
    for (float v : {agentRadius, agentHeight, maxClimb, maxSlope, voxelSize, center.x, center.y, center.z, size.x,
                    size.y, size.z})
        k.Add(v);
    // Widened through uint32_t so that a mask of -1 is hashed as 32 set bits, without sign
    // extension.
    k.Add(static_cast<uint64_t>(static_cast<uint32_t>(layerMask)));
    for (float v : relative.vertices()) k.Add(v);
    for (int i : relative.indices()) k.Add(static_cast<uint64_t>(i));
    for (const NavGeometry::AlignedBox& b : relative.alignedBoxes())
        for (float v : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}) k.Add(v);
    return k.h;
}

// Needs a world. The kept mesh stays in relative space and only the translated copy goes into
// mesh_, so later copies can start from it. A failed bake is not kept: the same piece is tried
// again next time.
bool NavMeshSurface::BakeShared(const NavGeometry& relative, const Vec3& origin) {
    NavSystem& nav = NavSystem::Of(*world());
    const uint64_t key = SharedKey(relative);
    std::shared_ptr<NavMesh> kept = nav.FindSharedBake(key);
    shared_ = kept != nullptr;
    if (!kept) {
        Vec3 half = Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)} * 0.5f;
        // No position is added to the box, since the geometry already has the origin taken off.
        Result<std::shared_ptr<NavMesh>> baked = NavMesh::Bake(relative, center - half, center + half, Settings());
        if (!baked) {
            error_ = baked.error().message();
            mesh_.reset();
            // Withdraws the mesh registered earlier, so agents don't go on walking an outdated
            // one.
            if (isActiveAndEnabled()) nav.SetMesh(id(), nullptr);
            return false;
        }
        kept = std::move(*baked);
        nav.KeepSharedBake(key, kept);
    }
    error_.clear();
    mesh_ = kept->Translated(origin);
    if (isActiveAndEnabled()) nav.SetMesh(id(), mesh_);
    return mesh_ != nullptr;
}

// Walks the template with an explicit stack, and each Children surface found gets its own key. Two
// identical surfaces cost one bake but count as two; a failed bake is skipped and not counted.
// NavSystem drops its oldest bake when the store is full, so a piece prepared early may be baked
// again when laid.
int NavMeshSurface::Prebake(World& world, const Template& piece) {
    const GameObject* root = piece.root();
    if (!root) return 0;
    std::vector<const GameObject*> stack{root};
    int prepared = 0;
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        const Transform* t = go->transform();
        for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i)->gameObject());
        auto* surface = go->GetComponent<NavMeshSurface>();
        if (!surface || surface->collectObjects != NavCollectObjects::Children) continue;
        // The piece is laid with its root at the given point and no rotation.
        const Vec3 origin = t->position();
        NavGeometry relative;
        CollectUnder(*go, surface->layerMask, false, origin, relative);
        const uint64_t key = surface->SharedKey(relative);
        NavSystem& nav = NavSystem::Of(world);
        if (!nav.FindSharedBake(key)) {
            Vec3 half = Vec3{std::fabs(surface->size.x), std::fabs(surface->size.y), std::fabs(surface->size.z)} * 0.5f;
            Result<std::shared_ptr<NavMesh>> baked =
                NavMesh::Bake(relative, surface->center - half, surface->center + half, surface->Settings());
            if (!baked) continue;
            nav.KeepSharedBake(key, std::move(*baked));
        }
        ++prepared;
    }
    return prepared;
}

bool NavMeshSurface::Bake(const NavGeometry& geometry) {
    Vec3 mid = transform()->position() + center;
    // Absolute sizes keep the minimum below the maximum. At x = 10 with no center offset, a size
    // of 60 spans -20 to 40.
    Vec3 half = Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)} * 0.5f;
    Result<std::shared_ptr<NavMesh>> baked = NavMesh::Bake(geometry, mid - half, mid + half, Settings());
    error_ = baked.message();
    mesh_ = baked ? std::move(*baked) : nullptr;
    // While the surface is inactive the mesh is only held; OnEnable registers it. A null mesh
    // removes this surface's entry, and NavSystem falls back to the latest one left.
    if (world() && isActiveAndEnabled()) NavSystem::Of(*world()).SetMesh(id(), mesh_);
    return mesh_ != nullptr;
}

void NavMeshSurface::BuildNavMesh() {
    auto start = std::chrono::steady_clock::now();
    NavGeometry geometry;
    shared_ = false;
    // BakeShared dereferences the world, hence the check. Without a world the other branch
    // collects nothing.
    if (collectObjects == NavCollectObjects::Children && world()) {
        const Vec3 origin = transform()->position();
        CollectUnder(*gameObject(), layerMask, false, origin, geometry);
        BakeShared(geometry, origin);
    } else {
        CollectGeometry(geometry);
        Bake(geometry);
    }
    bakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The triangles must be in world space, because Bake places the box around the object's position.
// The time covers the bake alone.
bool NavMeshSurface::BuildNavMesh(const NavGeometry& geometry) {
    auto start = std::chrono::steady_clock::now();
    bool ok = Bake(geometry);
    bakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

void NavMeshSurface::RemoveData() {
    mesh_.reset();
    // FindSystem rather than NavSystem::Of, which would create a system just to remove something
    // from it. Clearing mesh_ also keeps a later enable from bringing the mesh back.
    if (NavSystem* nav = world() ? world()->FindSystem<NavSystem>() : nullptr) nav->SetMesh(id(), nullptr);
}

void NavMeshSurface::Start() {
    if (bakeOnStart) BuildNavMesh();
}

void NavMeshSurface::OnEnable() {
    // Does nothing until a bake has succeeded. Registering again puts this mesh last in
    // NavSystem's list, which makes it the active one.
    if (world() && mesh_) NavSystem::Of(*world()).SetMesh(id(), mesh_);
}

void NavMeshSurface::OnDisable() {
    // mesh_ is kept, so switching the surface on again needs no bake.
    if (NavSystem* nav = world() ? world()->FindSystem<NavSystem>() : nullptr) nav->SetMesh(id(), nullptr);
}

}  // namespace bz
