/*
 * Turns mesh renderers into ordered draw batches and writes small meshes out as world-space
 * triangles. For a camera the order of calls is gather, sort, then batch; the shadow gatherer
 * sorts its own list, which can be batched directly. Batches refer to items by index, so the item
 * list must stay unchanged while they are in use. Items hold plain pointers to meshes, materials
 * and renderers and keep none of them alive.
 */
#include "engine/render/detail/draw_items.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace bz::detail {

namespace {

// Determinant of the upper 3x3, expanded along the first row. Its sign shows a mirroring model: a
// scale of (-1, 1, 1) gives -1, while two negative axes cancel out.
float Det3(const Mat4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The material of submesh s: the last one serves every submesh past the list's end.
const Material* MaterialOf(const MeshRenderer& r, size_t s) {
    const auto& mats = r.sharedMaterials;
    // With two materials, submesh 4 takes index min(4, 1) = 1. The empty test comes first because
    // size() - 1 would wrap around on an empty list.
    return mats.empty() ? nullptr : mats[std::min(s, mats.size() - 1)].get();
}

// The material itself is not compared, so items that differ only in colour, emission or smoothness
// share a batch.
bool SameBatch(const DrawBatch& b, const DrawItem& it) {
    return b.mesh == it.mesh && b.submesh == it.submesh && b.shading == it.shading && b.mirrored == it.mirrored;
}

}  // namespace

// A point is inside when -w <= x, y, z <= w in clip space, so each plane is the matrix's last row
// plus or minus row i. The pairs come out in the order x, y, z, the lower bound first.
std::array<FrustumPlane, 6> FrustumPlanes(const Mat4& m) {
    std::array<FrustumPlane, 6> out;
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            Vec3 n{m(3, 0) + sign * m(i, 0), m(3, 1) + sign * m(i, 1), m(3, 2) + sign * m(i, 2)};
            float d = m(3, 3) + sign * m(i, 3);
            float len = n.Length();
            // Dividing by the normal's length makes Dot(n, p) + d a world distance that can be
            // compared with a radius. A zero normal is kept as it is to avoid dividing by zero.
            out[static_cast<size_t>(i * 2 + s)] = len > 0.0f ? FrustumPlane{n / len, d / len} : FrustumPlane{n, d};
        }
    return out;
}

// With radius 2, a centre 3 units behind a plane is outside and one 1 unit behind is kept. A
// sphere near a corner may pass although it misses the frustum, which costs a draw but loses no
// object.
bool OutsideFrustum(const std::array<FrustumPlane, 6>& planes, const Vec3& centre, float radius) {
    for (const FrustumPlane& p : planes)
        if (Dot(p.n, centre) + p.d < -radius) return true;
    return false;
}

void GatherCameraItems(const std::vector<MeshRenderer*>& renderers, const Camera& camera, const Mat4& viewProj,
                       float fogEnd, std::vector<DrawItem>& out) {
    out.clear();
    const auto planes = FrustumPlanes(viewProj);
    const Vec3 camPos = camera.transform()->position();
    const Vec3 camFwd = camera.transform()->forward();
    for (const MeshRenderer* r : renderers) {
        if (!r->mesh || !camera.DrawsLayer(r->gameObject()->layer())) continue;
        Bounds wb = r->worldBounds();
        // The half-diagonal of the box is the radius of a sphere that encloses it: extents (3, 4,
        // 0) give 5.
        float radius = wb.extents.Length();
        if (OutsideFrustum(planes, wb.center, radius)) continue;
        // The nearest point of the sphere decides: at fogEnd 100, a centre 120 away is dropped
        // with radius 10 (110) but kept with radius 25 (95).
        if (fogEnd > 0.0f && Distance(wb.center, camPos) - radius > fogEnd) continue;
        Mat4 model = r->transform()->localToWorldMatrix();
        bool mirrored = Det3(model) < 0.0f;
        float depth = Dot(wb.center - camPos, camFwd);
        for (size_t s = 0; s < r->mesh->submeshes.size(); ++s) {
            const Material* mat = MaterialOf(*r, s);
            if (!mat) continue;
            out.push_back({r->mesh.get(), static_cast<uint32_t>(s), mat->shading, mirrored, depth, r, mat, model});
        }
    }
}

void SortCameraItems(std::vector<DrawItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        bool ta = a.shading == Shading::Transparent, tb = b.shading == Shading::Transparent;
        // When just one of the two is transparent, a goes first exactly if b is the transparent
        // one.
        if (ta != tb) return tb;
        if (ta) return a.depth > b.depth;  // back to front
        // Pointer order has no meaning of its own; it only brings equal meshes together. Depth is
        // compared last so that it cannot split a group that could be one batch.
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        if (a.shading != b.shading) return a.shading < b.shading;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.depth < b.depth;  // front to back: hidden pixels fail the depth test early
    });
}

void GatherShadowCasters(const std::vector<MeshRenderer*>& renderers, const Mat4& lightView, float radius,
                         std::vector<DrawItem>& out) {
    out.clear();
    for (const MeshRenderer* r : renderers) {
        if (!r->mesh || !r->castShadows) continue;
        Bounds wb = r->worldBounds();
        Vec3 lp = lightView.MultiplyPoint3x4(wb.center);
        float ext = wb.extents.Length();
        // Only x and y are tested, so a caster at any distance along the light's axis is kept.
        if (std::fabs(lp.x) > radius + ext || std::fabs(lp.y) > radius + ext) continue;
        Mat4 model = r->transform()->localToWorldMatrix();
        // The proxy stands in only when its submesh count matches, since materials are picked by
        // submesh index.
        const Mesh* caster = r->mesh->shadowProxy && r->mesh->shadowProxy->subMeshCount() == r->mesh->subMeshCount()
                                 ? r->mesh->shadowProxy.get()
                                 : r->mesh.get();
        for (size_t s = 0; s < caster->submeshes.size(); ++s) {
            const Material* mat = MaterialOf(*r, s);
            if (!mat || mat->shading == Shading::Transparent) continue;
            // Fixed shading, winding and depth let casters of different opaque shadings share a
            // batch, and the equal depths make the later depth sort in MakeBatches keep this
            // order.
            out.push_back({caster, static_cast<uint32_t>(s), Shading::Lit, false, 0.0f, r, mat, model});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.submesh < b.submesh;
    });
}

void MakeBatches(const std::vector<DrawItem>& items, std::vector<DrawBatch>& out) {
    out.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        // A new run starts at item i with count 0, and the line below counts that item too. Only
        // neighbours are compared, so unsorted input gives more batches, not wrong ones.
        if (out.empty() || !SameBatch(out.back(), it)) out.push_back({it.mesh, it.submesh, it.shading, it.mirrored, i, 0});
        ++out.back().count;
    }
    auto firstTransparent =
        std::find_if(out.begin(), out.end(), [](const DrawBatch& b) { return b.shading == Shading::Transparent; });
    // In sorted camera items a run's first item is its nearest, so runs with depths 4, 9 and 2, 30
    // swap places. The range stops at the first transparent batch, whose order must hold for
    // blending.
    std::stable_sort(out.begin(), firstTransparent, [&](const DrawBatch& a, const DrawBatch& b) {
        return items[a.firstItem].depth < items[b.firstItem].depth;
    });
}

// The limit counts the whole mesh's vertices, not just the submesh's, so a batch adds at most 3 *
// 512 = 1536 vertices.
bool Joinable(const DrawBatch& batch, const Mesh& mesh) {
    return batch.shading != Shading::Transparent && batch.count <= kJoinMaxInstances &&
           mesh.positions.size() <= kJoinMaxVertices;
}

// remap is left alone because AppendJoined refills it for each item.
void JoinedGeometry::Clear() {
    vertices.clear();
    indices.clear();
    items = 0;
}

bool AppendJoined(const DrawItem& item, bool camera, JoinedGeometry& out) {
    const Mesh& mesh = *item.mesh;
    const size_t n = mesh.positions.size();
    const bool hasNormals = !mesh.normals.empty(), hasUvs = !mesh.uvs.empty();
    // Every check runs before the first write to out, which is what leaves it untouched on a false
    // return.
    if ((hasNormals && mesh.normals.size() != n) || (hasUvs && mesh.uvs.size() != n)) return false;
    if (item.submesh >= mesh.submeshes.size()) return false;
    const std::vector<uint32_t>& tris = mesh.submeshes[item.submesh];
    if (tris.size() % 3 != 0) return false;
    for (uint32_t i : tris)
        if (i >= n) return false;

    const Mat4& m = item.model;
    // Inverse transpose of the upper 3x3: the cofactors over the determinant.
    const float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2), g = m(2, 0),
                h = m(2, 1), k = m(2, 2);
    // These keep normals perpendicular to the surface under uneven scale: for scale (2, 1, 1), c00
    // is 1 and det is 2, so a normal's x is halved.
    const float c00 = e * k - f * h, c01 = f * g - d * k, c02 = d * h - e * g;
    const float c10 = c * h - b * k, c11 = a * k - c * g, c12 = b * g - a * h;
    const float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const float det = a * c00 + b * c01 + c * c02;
    // A model flattened to no volume gets zero normals instead of a division by zero.
    const float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    const int stride = camera ? kJoinedVertexFloats : kJoinedShadowVertexFloats;
    ColorRGBA color, emission;
    float smoothness = 0.0f, receive = 0.0f;
    if (camera && item.material) {
        color = item.material->color;
        emission = item.material->emission();
        smoothness = item.material->smoothness;
    }
    if (camera && item.renderer) receive = item.renderer->receiveShadows ? 1.0f : 0.0f;

    // ~0u marks a vertex not yet written for this item.
    out.remap.assign(n, ~0u);
    // The existing floats are divided by the stride, so one JoinedGeometry must not mix camera and
    // shadow vertices before Clear. 34 camera floats give a base of 2.
    const uint32_t base = static_cast<uint32_t>(out.vertices.size() / stride);
    uint32_t next = base;
    const bool flip = det < 0.0f;
    for (size_t t = 0; t < tris.size(); t += 3) {
        for (int corner = 0; corner < 3; ++corner) {
            // Under a mirror the second and third corners swap: clockwise again in world space.
            const uint32_t src = tris[t + (flip && corner ? 3 - corner : corner)];
            uint32_t& dst = out.remap[src];
            // Triangles that share a source vertex reuse its first copy, and unused vertices are
            // never written.
            if (dst == ~0u) {
                dst = next++;
                const Vec3 p = m.MultiplyPoint3x4(mesh.positions[src]);
                out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
                if (camera) {
                    const Vec3 nn = hasNormals ? mesh.normals[src] : Vec3::Up();
                    const Vec2 uv = hasUvs ? mesh.uvs[src] : Vec2{};
                    // These 14 floats and the 3 of the position make up kJoinedVertexFloats; the
                    // count and order must match what the vertex attributes read. The normal is
                    // not brought to unit length here.
                    out.vertices.insert(
                        out.vertices.end(),
                        {(c00 * nn.x + c01 * nn.y + c02 * nn.z) * inv, (c10 * nn.x + c11 * nn.y + c12 * nn.z) * inv,
                         (c20 * nn.x + c21 * nn.y + c22 * nn.z) * inv, uv.x, uv.y, color.r, color.g, color.b, color.a,
                         emission.r, emission.g, emission.b, smoothness, receive});
                }
            }
            out.indices.push_back(dst);
        }
    }
    ++out.items;
    return true;
}

}  // namespace bz::detail
