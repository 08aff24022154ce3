#include "engine/nav/nav_mesh_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

namespace bz {

void NavMeshSurface::Reflect(TypeBuilder<NavMeshSurface>& t) {
    t.Base<Component>()
        .Field("layerMask", &NavMeshSurface::layerMask)
        .Field("center", &NavMeshSurface::center)
        .Field("size", &NavMeshSurface::size)
        .Field("bakeOnStart", &NavMeshSurface::bakeOnStart)
        .Field("agentRadius", &NavMeshSurface::agentRadius, Range(0.0, 10.0))
        .Field("agentHeight", &NavMeshSurface::agentHeight, Range(0.05, 20.0))
        .Field("maxClimb", &NavMeshSurface::maxClimb, Range(0.0, 10.0))
        .Field("maxSlope", &NavMeshSurface::maxSlope, Range(0.0, 89.0))
        .Field("voxelSize", &NavMeshSurface::voxelSize, Range(0.02, 2.0))
        .Method("BuildNavMesh", static_cast<void (NavMeshSurface::*)()>(&NavMeshSurface::BuildNavMesh))
        .Method("RemoveData", &NavMeshSurface::RemoveData);
}

NavBakeSettings NavMeshSurface::Settings() const {
    return {agentRadius, agentHeight, maxClimb, maxSlope, voxelSize};
}

void NavMeshSurface::CollectGeometry(NavGeometry& out) const {
    if (!world()) return;
    for (Collider* c : world()->FindObjectsOfType<Collider>()) {
        if (!c->enabled() || c->isTrigger || c->attachedRigidbody()) continue;
        int layer = c->gameObject()->layer();
        if (layer < 0 || layer > 31 || !(static_cast<uint32_t>(layerMask) & (1u << layer))) continue;
        const Transform* t = c->transform();
        const ColliderShape s = c->shape();
        const Vec3 scale = t->lossyScale();
        const Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
        const Vec3 centre = t->TransformPoint(c->center);
        switch (s.kind) {
            case ColliderShape::Kind::Box: {
                Vec3 corners[8];
                for (int i = 0; i < 8; ++i) {
                    Vec3 local{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
                    corners[i] = t->TransformPoint(c->center + Scale(local, s.size));
                }
                out.AddBoxCorners(corners);
                break;
            }
            case ColliderShape::Kind::Sphere: {
                float r = s.radius * std::max({absScale.x, absScale.y, absScale.z});
                out.AddUprightPrism(centre, r, r);
                break;
            }
            case ColliderShape::Kind::Capsule: {
                int axis = std::clamp(s.axis, 0, 2);
                float r = s.radius * std::max(absScale[(axis + 1) % 3], absScale[(axis + 2) % 3]);
                float half = std::max(s.height * absScale[axis] * 0.5f, r);
                Vec3 localAxis;
                localAxis[axis] = 1.0f;
                Vec3 worldAxis = t->TransformDirection(localAxis);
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
}

bool NavMeshSurface::Bake(const NavGeometry& geometry) {
    Vec3 mid = transform()->position() + center;
    Vec3 half = Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)} * 0.5f;
    std::shared_ptr<NavMesh> baked = NavMesh::Bake(geometry, mid - half, mid + half, Settings(), error_);
    mesh_ = std::move(baked);
    if (world() && isActiveAndEnabled()) NavSystem::Of(*world()).SetMesh(id(), mesh_);
    return mesh_ != nullptr;
}

void NavMeshSurface::BuildNavMesh() {
    auto start = std::chrono::steady_clock::now();
    NavGeometry geometry;
    CollectGeometry(geometry);
    Bake(geometry);
    bakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool NavMeshSurface::BuildNavMesh(const NavGeometry& geometry) {
    auto start = std::chrono::steady_clock::now();
    bool ok = Bake(geometry);
    bakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

void NavMeshSurface::RemoveData() {
    mesh_.reset();
    if (NavSystem* nav = world() ? world()->FindSystem<NavSystem>() : nullptr) nav->SetMesh(id(), nullptr);
}

void NavMeshSurface::Start() {
    if (bakeOnStart) BuildNavMesh();
}

void NavMeshSurface::OnEnable() {
    if (world() && mesh_) NavSystem::Of(*world()).SetMesh(id(), mesh_);
}

void NavMeshSurface::OnDisable() {
    if (NavSystem* nav = world() ? world()->FindSystem<NavSystem>() : nullptr) nav->SetMesh(id(), nullptr);
}

}  // namespace bz
