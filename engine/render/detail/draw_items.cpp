/*
 * Turns a world's mesh renderers into ordered draw lists, one item per submesh, and groups
 * neighbouring items into batches. For a camera, items are gathered, then sorted, then batched;
 * shadow casters are sorted as they are gathered. Batching merges neighbours alone, so it depends
 * on the sorting done before it. Batches refer to items by index, so the item list must stay
 * unchanged while they are in use.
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

// Determinant of the upper 3 × 3 part. It is negative when an odd number of axes is flipped: scale
// (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1 and is just a rotation.
float Det3(const Mat4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The material of submesh s: the last one serves every submesh past the list's end.
const Material* MaterialOf(const MeshRenderer& r, size_t s) {
    // With 2 materials, submesh 5 uses index 1. The result is null for an empty list or an empty
    // slot, and the gatherers skip such submeshes.
    const auto& mats = r.sharedMaterials;
    return mats.empty() ? nullptr : mats[std::min(s, mats.size() - 1)].get();
}

// The material itself is not compared, just its shading, so one batch can hold items with
// different materials.
bool SameBatch(const DrawBatch& b, const DrawItem& it) {
    return b.mesh == it.mesh && b.submesh == it.submesh && b.shading == it.shading && b.mirrored == it.mirrored;
}

}  // namespace

// A point is inside the view when -w <= x, y, z <= w in clip space, so each plane is the matrix's
// last row plus or minus row i. Normals point inwards, in the order left, right, bottom, top,
// near, far.
std::array<FrustumPlane, 6> FrustumPlanes(const Mat4& m) {
    std::array<FrustumPlane, 6> out;
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float sign = s == 0 ? 1.0f : -1.0f;
            Vec3 n{m(3, 0) + sign * m(i, 0), m(3, 1) + sign * m(i, 1), m(3, 2) + sign * m(i, 2)};
            float d = m(3, 3) + sign * m(i, 3);
            // Scaling to unit length makes Dot(n, p) + d a distance in world units, which
            // OutsideFrustum compares with a radius. A zero normal is left as it is to avoid
            // dividing by zero.
            float len = n.Length();
            out[static_cast<size_t>(i * 2 + s)] = len > 0.0f ? FrustumPlane{n / len, d / len} : FrustumPlane{n, d};
        }
    return out;
}

// With radius 2, a centre 1.5 behind a plane is kept and one 2.5 behind is rejected. A sphere near
// a corner can pass although it is out of view, which costs a draw but loses nothing visible.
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
        // Half the box's diagonal, so the sphere holds the whole box: extents (1, 2, 2) give 3.
        float radius = wb.extents.Length();
        if (OutsideFrustum(planes, wb.center, radius)) continue;
        // Drops what lies wholly beyond the fog's end: with fogEnd 50 and radius 3, a centre at 52
        // stays and one at 54 goes. A fogEnd of 0 turns the test off.
        if (fogEnd > 0.0f && Distance(wb.center, camPos) - radius > fogEnd) continue;
        Mat4 model = r->transform()->localToWorldMatrix();
        bool mirrored = Det3(model) < 0.0f;
        float depth = Dot(wb.center - camPos, camFwd);
        for (size_t s = 0; s < r->mesh->submeshes.size(); ++s) {
            const Material* mat = MaterialOf(*r, s);
            if (!mat) continue;
            // Items hold raw pointers to the mesh, renderer and material, so the list must not be
            // used after those are gone.
            out.push_back({r->mesh.get(), static_cast<uint32_t>(s), mat->shading, mirrored, depth, r, mat, model});
        }
    }
}

void SortCameraItems(std::vector<DrawItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        bool ta = a.shading == Shading::Transparent, tb = b.shading == Shading::Transparent;
        // Opaque items come before transparent ones, which blend over what is already drawn.
        if (ta != tb) return tb;
        if (ta) return a.depth > b.depth;  // back to front
        // Opaque items are ordered by the fields SameBatch compares before depth, so equal ones
        // end up side by side and merge.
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
        // The camera plays no part here: an object out of view can still throw its shadow into it.
        if (!r->mesh || !r->castShadows) continue;
        Bounds wb = r->worldBounds();
        Vec3 lp = lightView.MultiplyPoint3x4(wb.center);
        float ext = wb.extents.Length();
        // Tests just the light's sideways axes. A caster far along the light's direction is kept,
        // as its shadow can still fall inside the area.
        if (std::fabs(lp.x) > radius + ext || std::fabs(lp.y) > radius + ext) continue;
        Mat4 model = r->transform()->localToWorldMatrix();
        // A proxy stands in if its submesh count matches, so that index s picks the same material
        // for both meshes.
        const Mesh* caster = r->mesh->shadowProxy && r->mesh->shadowProxy->subMeshCount() == r->mesh->subMeshCount()
                                 ? r->mesh->shadowProxy.get()
                                 : r->mesh.get();
        for (size_t s = 0; s < caster->submeshes.size(); ++s) {
            const Material* mat = MaterialOf(*r, s);
            if (!mat || mat->shading == Shading::Transparent) continue;
            // Shading, mirroring and depth are fixed values, so casters batch by mesh and submesh
            // alone.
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
        // A new batch starts where the key changes: items A, A, B, A give three batches with
        // counts 2, 1 and 1.
        if (out.empty() || !SameBatch(out.back(), it)) out.push_back({it.mesh, it.submesh, it.shading, it.mirrored, i, 0});
        ++out.back().count;
    }
    // Transparent batches keep their back-to-front order; the search relies on opaque items coming
    // first.
    auto firstTransparent =
        std::find_if(out.begin(), out.end(), [](const DrawBatch& b) { return b.shading == Shading::Transparent; });
    // Within a batch of sorted camera items the first is the nearest, so its depth stands for the
    // batch: first depths 9 and 4 are drawn as 4, 9. Shadow casters all have depth 0 and keep
    // their order, as the sort is stable.
    std::stable_sort(out.begin(), firstTransparent, [&](const DrawBatch& a, const DrawBatch& b) {
        return items[a.firstItem].depth < items[b.firstItem].depth;
    });
}

}  // namespace bz::detail
