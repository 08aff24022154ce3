/*
 * Splits an indexed triangle mesh by a plane into two new meshes and leaves the source untouched.
 * Each vertex is first classed as positive, negative or on the plane; each valid triangle is then
 * copied whole to one half or clipped into a polygon for both. The edges that triangles leave in
 * the plane are gathered in a CapOutline, whose triangles finally close both halves, facing
 * opposite ways. Points on crossed edges are computed once and shared, while each half numbers its
 * own vertices as they are first used.
 */
#include "engine/slicing/mesh_slicer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/slicing/detail/cap_triangulator.h"

namespace bz {

namespace {

struct CutVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// One half under construction: maps source corners and cut points to its own vertices.
struct Half {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    // Index of each source vertex in this half's mesh, -1 until a triangle first needs it. cutMap
    // does the same for cut points but grows on demand, as their number is not known beforehand.
    std::vector<int32_t> vertexMap;
    std::vector<int32_t> cutMap;
};

// A corner of a clipped polygon: a source vertex or a cut point on an edge.
struct Corner {
    // Counts in the source positions, or in the list of cut points when cut is set.
    uint32_t index;
    bool cut;
};

Vec2 LerpUv(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

std::optional<SliceResult> SliceMesh(const Mesh& mesh, const SlicePlane& planeIn, const SliceOptions& options) {
    const std::vector<Vec3>& pos = mesh.positions;
    const size_t vertexCount = pos.size();
    if (vertexCount == 0) return std::nullopt;
    Vec3 n = planeIn.normal.Normalized();
    if (n.SqrLength() == 0.0f) return std::nullopt;
    float len = planeIn.normal.Length();
    // The distance is scaled along with the normal, so the plane stays where it was: normal (0, 2,
    // 0) with distance 6 becomes (0, 1, 0) with 3.
    float planeD = planeIn.distance / len;
    // Normals and uvs are used only when there is one per vertex; otherwise the halves get none.
    // This keeps each half's arrays equally long.
    const bool hasNormals = mesh.normals.size() == vertexCount;
    const bool hasUvs = mesh.uvs.size() == vertexCount;

    // Distances, with corners within a hair of the plane snapped onto it.
    Vec3 lo = pos[0], hi = pos[0];
    for (const Vec3& p : pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Grows with the bounding box: a diagonal of 10 gives 1e-4, and below 1 it stays at 1e-5.
    const float eps = 1e-5f * std::max(1.0f, (hi - lo).Length());
    std::vector<float> dist(vertexCount);
    std::vector<int8_t> side(vertexCount);
    bool anyPositive = false, anyNegative = false;
    for (size_t i = 0; i < vertexCount; ++i) {
        float d = Dot(n, pos[i]) - planeD;
        dist[i] = d;
        side[i] = d > eps ? 1 : (d < -eps ? -1 : 0);
        anyPositive |= side[i] > 0;
        anyNegative |= side[i] < 0;
    }
    // Also covers a plane that merely touches the mesh, since vertices on it count for neither
    // side.
    if (!anyPositive || !anyNegative) return std::nullopt;

    const int ownSubmeshes = mesh.subMeshCount();
    // With three submeshes, capSubmesh 1 adds the caps to submesh 1, while -1 or 3 puts them in a
    // new fourth one.
    const int capIndex = options.capSubmesh >= 0 && options.capSubmesh < ownSubmeshes ? options.capSubmesh : ownSubmeshes;
    const int outSubmeshes = std::max(ownSubmeshes, capIndex + 1);

    Half halves[2];  // 0: positive, 1: negative
    for (Half& h : halves) {
        h.vertexMap.assign(vertexCount, -1);
        // Both halves get the full list, even where a submesh stays empty, so submesh numbers mean
        // the same as in the source.
        h.mesh->submeshes.resize(static_cast<size_t>(outSubmeshes));
        h.mesh->positions.reserve(vertexCount / 2 + 16);
        if (hasNormals) h.mesh->normals.reserve(vertexCount / 2 + 16);
        if (hasUvs) h.mesh->uvs.reserve(vertexCount / 2 + 16);
    }

    std::vector<CutVertex> cuts;
    std::unordered_map<uint64_t, uint32_t> cutOfEdge;
    cutOfEdge.reserve(256);
    auto cutPoint = [&](uint32_t a, uint32_t b) -> uint32_t {
        // Always interpolate from the positive corner, so that the same edge seen from two
        // faces (which may not share vertices) gives bit-identical points.
        if (side[a] < 0) std::swap(a, b);
        uint64_t key = (static_cast<uint64_t>(a) << 32) | b;
        // The new entry stores the index that the push_back below will fill, so nothing may be
        // added to cuts in between.
        auto [it, inserted] = cutOfEdge.try_emplace(key, static_cast<uint32_t>(cuts.size()));
        if (!inserted) return it->second;
        // The corners lie beyond eps on opposite sides, so the divisor is positive and t falls
        // between 0 and 1. Distances 3 and -1 give 0.75.
        float t = dist[a] / (dist[a] - dist[b]);
        CutVertex c;
        c.position = LerpUnclamped(pos[a], pos[b], t);
        c.normal = hasNormals ? LerpUnclamped(mesh.normals[a], mesh.normals[b], t).Normalized() : Vec3{};
        c.uv = hasUvs ? LerpUv(mesh.uvs[a], mesh.uvs[b], t) : Vec2{};
        cuts.push_back(c);
        return it->second;
    };
    auto vertexOf = [&](Half& h, Corner c) -> uint32_t {
        Mesh& m = *h.mesh;
        if (c.cut) {
            // Must come before the reference to the slot is taken, as resizing can move the array.
            if (h.cutMap.size() <= c.index) h.cutMap.resize(c.index + 1, -1);
            int32_t& slot = h.cutMap[c.index];
            if (slot < 0) {
                slot = static_cast<int32_t>(m.positions.size());
                const CutVertex& v = cuts[c.index];
                m.positions.push_back(v.position);
                if (hasNormals) m.normals.push_back(v.normal);
                if (hasUvs) m.uvs.push_back(v.uv);
            }
            return static_cast<uint32_t>(slot);
        }
        int32_t& slot = h.vertexMap[c.index];
        if (slot < 0) {
            slot = static_cast<int32_t>(m.positions.size());
            m.positions.push_back(pos[c.index]);
            if (hasNormals) m.normals.push_back(mesh.normals[c.index]);
            if (hasUvs) m.uvs.push_back(mesh.uvs[c.index]);
        }
        return static_cast<uint32_t>(slot);
    };
    // Fans the polygon from its first corner, which works because a clipped triangle is convex.
    // Corners 0 1 2 3 give 0 1 2 and 0 2 3.
    auto emitPolygon = [&](Half& h, std::vector<uint32_t>& tris, const Corner* corners, int count) {
        if (count < 3) return;
        uint32_t first = vertexOf(h, corners[0]);
        uint32_t prev = vertexOf(h, corners[1]);
        for (int k = 2; k < count; ++k) {
            uint32_t cur = vertexOf(h, corners[k]);
            tris.insert(tris.end(), {first, prev, cur});
            prev = cur;
        }
    };

    // Welds at the tolerance used for snapping, so ends that differ by no more than that still
    // chain into loops.
    detail::CapOutline outline(n, eps);
    auto positionOf = [&](Corner c) { return c.cut ? cuts[c.index].position : pos[c.index]; };

    for (int s = 0; s < ownSubmeshes; ++s) {
        const std::vector<uint32_t>& src = mesh.submeshes[static_cast<size_t>(s)];
        std::vector<uint32_t>& outPos = halves[0].mesh->submeshes[static_cast<size_t>(s)];
        std::vector<uint32_t>& outNeg = halves[1].mesh->submeshes[static_cast<size_t>(s)];
        for (size_t t = 0; t + 2 < src.size(); t += 3) {
            uint32_t v[3] = {src[t], src[t + 1], src[t + 2]};
            // A triangle with an index outside the vertex array is skipped before its corners are
            // read.
            if (v[0] >= vertexCount || v[1] >= vertexCount || v[2] >= vertexCount) continue;
            int8_t sd[3] = {side[v[0]], side[v[1]], side[v[2]]};
            bool hasPos = sd[0] > 0 || sd[1] > 0 || sd[2] > 0;
            bool hasNeg = sd[0] < 0 || sd[1] < 0 || sd[2] < 0;
            // Left at its raw length: only the sign of its dot products matters, here and in
            // AddSegment.
            Vec3 faceNormal = Cross(pos[v[1]] - pos[v[0]], pos[v[2]] - pos[v[0]]);
            if (!hasNeg || !hasPos) {
                // Whole on one side. A face lying in the plane goes with the half it bounds.
                int target = hasPos ? 0 : (hasNeg ? 1 : (Dot(faceNormal, n) > 0.0f ? 1 : 0));
                Corner c[3] = {{v[0], false}, {v[1], false}, {v[2], false}};
                emitPolygon(halves[target], target == 0 ? outPos : outNeg, c, 3);
                // An edge in the plane on a positive face is part of the outline (its
                // negative neighbour would give the same edge the other way round).
                if (hasPos && !hasNeg) {
                    for (int k = 0; k < 3; ++k) {
                        int k1 = (k + 1) % 3;
                        if (sd[k] == 0 && sd[k1] == 0 && sd[(k + 2) % 3] > 0)
                            outline.AddSegment(pos[v[k]], pos[v[k1]], faceNormal);
                    }
                }
                continue;
            }
            // Clip against both half-spaces; polygons keep the triangle's winding.
            Corner pc[4], nc[4], onPlane[2];
            // With sides +, -, - the positive polygon is v0, cut01, cut20 and the negative one
            // cut01, v1, v2, cut20. With +, 0, - they are v0, v1, cut20 and v1, v2, cut20. Four
            // corners is the most either can have.
            int pn = 0, nn = 0, on = 0;
            for (int k = 0; k < 3; ++k) {
                int k1 = (k + 1) % 3;
                Corner a{v[k], false};
                // A corner on the plane passes both this test and the next, so it ends up in both
                // polygons.
                if (sd[k] >= 0) pc[pn++] = a;
                if (sd[k] <= 0) nc[nn++] = a;
                if (sd[k] == 0 && on < 2) onPlane[on++] = a;
                if ((sd[k] > 0 && sd[k1] < 0) || (sd[k] < 0 && sd[k1] > 0)) {
                    Corner c{cutPoint(v[k], v[k1]), true};
                    pc[pn++] = c;
                    nc[nn++] = c;
                    if (on < 2) onPlane[on++] = c;
                }
            }
            emitPolygon(halves[0], outPos, pc, pn);
            emitPolygon(halves[1], outNeg, nc, nn);
            // The order of the two ends does not matter, because AddSegment turns the edge by the
            // face normal.
            if (on == 2) outline.AddSegment(positionOf(onPlane[0]), positionOf(onPlane[1]), faceNormal);
        }
    }

    // The caps: the negative half's faces +n, the positive half's faces -n.
    detail::CapMesh cap;
    outline.Triangulate(cap);
    for (int h = 0; h < 2; ++h) {
        Mesh& m = *halves[h].mesh;
        // Cap vertices are added anew rather than shared with the sides, so that they can carry
        // the flat cap normal and planar uvs. The cap's indices count from zero and are shifted by
        // base.
        uint32_t base = static_cast<uint32_t>(m.positions.size());
        Vec3 capNormal = h == 0 ? -n : n;
        for (size_t i = 0; i < cap.positions.size(); ++i) {
            m.positions.push_back(cap.positions[i]);
            if (hasNormals) m.normals.push_back(capNormal);
            if (hasUvs) m.uvs.push_back(cap.uvs[i]);
        }
        std::vector<uint32_t>& tris = m.submeshes[static_cast<size_t>(capIndex)];
        tris.reserve(tris.size() + cap.triangles.size());
        for (size_t t = 0; t + 2 < cap.triangles.size(); t += 3) {
            uint32_t a = base + cap.triangles[t], b = base + cap.triangles[t + 1], c = base + cap.triangles[t + 2];
            // Cap triangles come facing along n, which suits the negative half. The positive half
            // swaps two corners to face the other way.
            if (h == 1) tris.insert(tris.end(), {a, b, c});
            else tris.insert(tris.end(), {a, c, b});
        }
        m.name = mesh.name + (h == 0 ? "+" : "-");
        m.MarkChanged();
    }

    SliceResult result;
    result.positive = std::move(halves[0].mesh);
    result.negative = std::move(halves[1].mesh);
    result.capSubmesh = capIndex;
    return result;
}

}  // namespace bz
