// What the renderer decides before it calls GL: which mesh renderers a camera (or the shadow
// map) sees, in which order they are drawn, and how they group into instanced batches. CPU
// only, so tests check culling, sorting and batching without a context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/mat4.h"
#include "engine/render/material.h"

namespace bz {

class Camera;
class Mesh;
class MeshRenderer;

namespace detail {

struct FrustumPlane {
    Vec3 n;
    float d;  // inside: Dot(n, p) + d >= 0
};
std::array<FrustumPlane, 6> FrustumPlanes(const Mat4& viewProj);
// A sphere wholly outside one of the planes.
bool OutsideFrustum(const std::array<FrustumPlane, 6>& planes, const Vec3& centre, float radius);

// One submesh of one renderer, with the material it draws with.
struct DrawItem {
    const Mesh* mesh = nullptr;
    uint32_t submesh = 0;
    Shading shading = Shading::Lit;
    bool mirrored = false;  // a negative scale: the triangles' winding flips
    float depth = 0.0f;     // along the camera's forward axis, for sorting
    const MeshRenderer* renderer = nullptr;
    const Material* material = nullptr;
    Mat4 model;
};

// A run of items drawn as one instanced draw: items[firstItem .. firstItem + count).
struct DrawBatch {
    const Mesh* mesh = nullptr;
    uint32_t submesh = 0;
    Shading shading = Shading::Lit;
    bool mirrored = false;
    size_t firstItem = 0;
    size_t count = 0;
};

// The submeshes a camera sees: on a layer it draws, inside its frustum and, when fogEnd > 0,
// not wholly past the end of the fog (there an object is the fog's colour). Renderers without
// a mesh, and submeshes without a material, are left out. `out` is replaced.
void GatherCameraItems(const std::vector<MeshRenderer*>& renderers, const Camera& camera, const Mat4& viewProj,
                       float fogEnd, std::vector<DrawItem>& out);
// Opaque items first, grouped by mesh, submesh, shading and winding, each group front to
// back; then transparent items back to front. Equal items keep their order.
void SortCameraItems(std::vector<DrawItem>& items);
// The shadow casters: opaque submeshes of renderers that cast shadows whose bounds reach the
// square of half-size `radius` around the light's view axis, grouped by mesh and submesh.
void GatherShadowCasters(const std::vector<MeshRenderer*>& renderers, const Mat4& lightView, float radius,
                         std::vector<DrawItem>& out);
// Runs of sorted items that share mesh, submesh, shading and winding. Opaque batches are
// then ordered by their nearest item (a big ground plane behind the road goes last);
// transparent batches keep the back-to-front order. `out` is replaced.
void MakeBatches(const std::vector<DrawItem>& items, std::vector<DrawBatch>& out);

}  // namespace detail
}  // namespace bz
