/*
 * Gives each renderer private copies of its materials on demand, computes its world-space box and
 * keeps it in the world's enabled list. materials() writes the copies into sharedMaterials itself
 * and remembers them weakly in owned_, so that IsOwn can tell on later calls which slots need no
 * copy. OnEnable and OnDisable maintain the list that ActiveIn returns and the draw passes walk.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace bz {

// Neither pointer ordering before the other means both share one control block, which is found
// without locking the weak one.
bool MeshRenderer::IsOwn(const std::shared_ptr<Material>& m) const {
    for (const auto& w : owned_)
        if (!w.expired() && !w.owner_before(m) && !m.owner_before(w)) return true;
    return false;
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    for (auto& slot : sharedMaterials) {
        // A material placed in two slots ends up as two separate copies, since each slot is looked
        // at on its own.
        if (!slot || IsOwn(slot)) continue;
        auto copy = std::make_shared<Material>(*slot);
        copy->name = slot->name + " (Instance)";
        slot = copy;
        owned_.push_back(copy);
    }
    // Copies dropped from the slots leave expired entries; without this, owned_ would grow with
    // every replacement.
    std::erase_if(owned_, [](const std::weak_ptr<Material>& w) { return w.expired(); });
    return sharedMaterials;
}

Material* MeshRenderer::material() {
    const auto& mats = materials();
    return mats.empty() ? nullptr : mats[0].get();
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> mats) { sharedMaterials = std::move(mats); }

Bounds MeshRenderer::worldBounds() const {
    Bounds out;
    if (!mesh) {
        out.center = transform()->position();
        return out;
    }
    Mat4 m = transform()->localToWorldMatrix();
    const Bounds& b = mesh->bounds();
    // A half-size of (1, 2, 3) turned 90 degrees about y gives extents of (3, 2, 1); the absolute
    // values keep opposite signs from cancelling.
    out.center = m.MultiplyPoint3x4(b.center);
    // Extents of a transformed box: the absolute matrix applied to the half-size.
    for (int r = 0; r < 3; ++r)
        out.extents[r] = std::fabs(m(r, 0)) * b.extents.x + std::fabs(m(r, 1)) * b.extents.y +
                         std::fabs(m(r, 2)) * b.extents.z;
    return out;
}

void MeshRenderer::OnEnable() { world()->Enable(this); }

void MeshRenderer::OnDisable() { world()->Disable(this); }

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("materials", &MeshRenderer::sharedMaterials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) { t.Base<MeshRenderer>(); }

const std::vector<MeshRenderer*>& MeshRenderer::ActiveIn(World& world) { return world.EnabledList<MeshRenderer>(); }

const std::vector<MeshRenderer*>& MeshRenderer::active() {
    static const std::vector<MeshRenderer*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

}  // namespace bz
