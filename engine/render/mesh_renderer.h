// Draws a mesh with one material per submesh. Reading materials() gives this renderer its
// own copies of the shared materials (made once, on the first read), so tinting them
// changes this object only; sharedMaterials are the assets as set in the scene file.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/render/bounds.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace bz {

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    // Slot i colours submesh i; a mesh with more submeshes than slots reuses the last one.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    // This renderer's own instances (copies of the shared ones, made on first call; a slot
    // that already holds one of this renderer's instances is kept).
    const std::vector<std::shared_ptr<Material>>& materials();
    // The first own instance, or null when the renderer has no material.
    Material* material();
    const Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get(); }
    // Sets the slots; instances of this renderer given back stay its own, others are copied on
    // the next materials() call.
    void SetMaterials(std::vector<std::shared_ptr<Material>> mats);
    void SetSharedMaterial(std::shared_ptr<Material> m) { sharedMaterials = {std::move(m)}; }

    // The mesh's bounds moved into the world (a box around the transformed box).
    Bounds worldBounds() const;

    // Every renderer that is enabled on an active object, in enabling order.
    // Enabled on active objects of the current world (or of `world`), in enabling order.
    static const std::vector<MeshRenderer*>& active();
    static const std::vector<MeshRenderer*>& ActiveIn(World& world);

    static void Reflect(TypeBuilder<MeshRenderer>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool IsOwn(const std::shared_ptr<Material>& m) const;

    std::vector<std::weak_ptr<Material>> owned_;
};

// A renderer of a character's meshes; drawn like any mesh renderer (no skinning: the
// bodies are rigid parts moved by the animator).
class SkinnedMeshRenderer : public MeshRenderer {
public:
    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace bz
