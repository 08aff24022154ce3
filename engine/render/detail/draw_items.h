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

// Joined draws. The pieces of a cut object are each their own small mesh, so instancing
// cannot group them: a batch of few instances of a small mesh is instead written out in world
// space, and every such batch of one shading (or, for the shadow map, every one) goes in one
// draw. Batches of more instances or bigger meshes stay instanced.
inline constexpr size_t kJoinMaxVertices = 512;
inline constexpr size_t kJoinMaxInstances = 3;
bool Joinable(const DrawBatch& batch, const Mesh& mesh);

// Vertices of a joined draw, for the camera passes: position, normal, uv (8 floats), the
// material's colour (4), emission and smoothness (4), receives shadows (1). For the shadow
// map: the position only.
inline constexpr int kJoinedVertexFloats = 17;
inline constexpr int kJoinedShadowVertexFloats = 3;
struct JoinedGeometry {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    size_t items = 0;
    std::vector<uint32_t> remap;  // scratch: the item's vertex -> its place in vertices
    void Clear();
    size_t vertexCount(bool camera) const {
        return vertices.size() / (camera ? kJoinedVertexFloats : kJoinedShadowVertexFloats);
    }
};
// Appends the item's submesh (only the vertices its triangles use) moved by item.model, with
// normals by the model's inverse transpose and the triangles' corners reversed under a
// mirroring model, so every joined triangle has its front by the one clockwise rule. False,
// with nothing appended, for a mesh the GPU path would refuse too (sizes or indices out of
// range).
bool AppendJoined(const DrawItem& item, bool camera, JoinedGeometry& out);

}  // namespace detail
}  // namespace bz
