#include "engine/slicing/mesh_slicer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/slicing/detail/cap_triangulator.h"

namespace bz {

namespace {

struct CutVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A corner of a clipped polygon: a source vertex or a cut point on an edge.
struct Corner {
    // Counts in the source positions, or in the list of cut points when cut is set.
    uint32_t index;
    bool cut;
};

Vec2 LerpUv(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// Cut points by the edge they lie on (its two corners, positive first): open addressing in
// lists that keep their room from one cut to the next.
class EdgeCuts {
public:
    void Clear(size_t expected) {
        size_t capacity = 64;
        while (capacity < expected * 2) capacity *= 2;
        keys_.assign(capacity, kEmpty);
        values_.resize(capacity);
        count_ = 0;
    }
    // The cut point already made on the edge, or next, which the edge takes.
    uint32_t FindOrAdd(uint64_t key, uint32_t next, bool& added) {
        if ((count_ + 1) * 2 > keys_.size()) Grow();
        size_t mask = keys_.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            if (keys_[i] == key) {
                added = false;
                return values_[i];
            }
            if (keys_[i] == kEmpty) {
                keys_[i] = key;
                values_[i] = next;
                ++count_;
                added = true;
                return next;
            }
        }
    }

private:
    static constexpr uint64_t kEmpty = ~0ull;
    static size_t Hash(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20); }
    void Grow() {
        oldKeys_.swap(keys_);
        oldValues_.swap(values_);
        keys_.assign(oldKeys_.size() * 2, kEmpty);
        values_.resize(keys_.size());
        count_ = 0;
        bool added;
        for (size_t i = 0; i < oldKeys_.size(); ++i)
            if (oldKeys_[i] != kEmpty) FindOrAdd(oldKeys_[i], oldValues_[i], added);
    }
    std::vector<uint64_t> keys_, oldKeys_;
    std::vector<uint32_t> values_, oldValues_;
    size_t count_ = 0;
};

// One half under construction, in lists kept between cuts; the mesh it becomes is a copy of
// exactly the size it needs.
struct HalfBuilder {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<std::vector<uint32_t>> submeshes;  // the first submeshCount are this cut's
    size_t submeshCount = 0;
    std::vector<int32_t> vertexMap;  // source vertex -> this half's, or -1
    std::vector<int32_t> cutMap;     // cut point -> this half's, or -1

    void Begin(size_t vertexCount, int outSubmeshes) {
        positions.clear();
        normals.clear();
        uvs.clear();
        submeshCount = static_cast<size_t>(outSubmeshes);
        if (submeshes.size() < submeshCount) submeshes.resize(submeshCount);
        for (size_t s = 0; s < submeshCount; ++s) submeshes[s].clear();
        vertexMap.assign(vertexCount, -1);
        cutMap.clear();
    }
    void Add(const Vec3& position, const Vec3* normal, const Vec2* uv) {
        positions.push_back(position);
        if (normal) normals.push_back(*normal);
        if (uv) uvs.push_back(*uv);
    }
    std::shared_ptr<Mesh> Finish(std::string name) const {
        auto mesh = std::make_shared<Mesh>();
        mesh->positions.assign(positions.begin(), positions.end());
        mesh->normals.assign(normals.begin(), normals.end());
        mesh->uvs.assign(uvs.begin(), uvs.end());
        mesh->submeshes.resize(submeshCount);
        for (size_t s = 0; s < submeshCount; ++s) mesh->submeshes[s].assign(submeshes[s].begin(), submeshes[s].end());
        mesh->name = std::move(name);
        mesh->MarkChanged();
        return mesh;
    }
};

// The state of one cut, kept between cuts (one per thread) for its lists' room.
class Slicer {
public:
    std::optional<SliceResult> Slice(const Mesh& mesh, const SlicePlane& plane, const SliceOptions& options);

private:
    bool Classify(const SlicePlane& plane);
    void SplitTriangles(int ownSubmeshes);
    void SplitTriangle(const uint32_t v[3], std::vector<uint32_t>& outPos, std::vector<uint32_t>& outNeg);
    uint32_t CutPoint(uint32_t a, uint32_t b);
    uint32_t VertexOf(HalfBuilder& h, Corner c);
    void EmitPolygon(HalfBuilder& h, std::vector<uint32_t>& tris, const Corner* corners, int count);
    void AddCaps(int capIndex);

    const Mesh* mesh_ = nullptr;
    size_t vertexCount_ = 0;
    Vec3 n_;
    float planeD_ = 0.0f;
    float eps_ = 0.0f;
    bool hasNormals_ = false, hasUvs_ = false;
    std::vector<float> dist_;
    std::vector<int8_t> side_;
    std::vector<CutVertex> cuts_;
    EdgeCuts edgeCuts_;
    HalfBuilder halves_[2];  // 0: positive, 1: negative
    detail::CapOutline outline_{Vec3::Up()};
    detail::CapMesh cap_;
};

// Distances to the plane, with corners within a hair of it snapped onto it; false when the
// plane does not pass through the mesh.
bool Slicer::Classify(const SlicePlane& plane) {
    const std::vector<Vec3>& pos = mesh_->positions;
    n_ = plane.normal.Normalized();
    if (n_.SqrLength() == 0.0f) return false;
    planeD_ = plane.distance / plane.normal.Length();
    Vec3 lo = pos[0], hi = pos[0];
    for (const Vec3& p : pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    eps_ = 1e-5f * std::max(1.0f, (hi - lo).Length());
    dist_.resize(vertexCount_);
    side_.resize(vertexCount_);
    bool anyPositive = false, anyNegative = false;
    for (size_t i = 0; i < vertexCount_; ++i) {
        float d = Dot(n_, pos[i]) - planeD_;
        dist_[i] = d;
        side_[i] = d > eps_ ? 1 : (d < -eps_ ? -1 : 0);
        anyPositive |= side_[i] > 0;
        anyNegative |= side_[i] < 0;
    }
    return anyPositive && anyNegative;
}

uint32_t Slicer::CutPoint(uint32_t a, uint32_t b) {
    // Always interpolate from the positive corner, so that the same edge seen from two faces
    // (which may not share vertices) gives bit-identical points.
    if (side_[a] < 0) std::swap(a, b);
    bool added;
    const uint32_t index = edgeCuts_.FindOrAdd((static_cast<uint64_t>(a) << 32) | b, static_cast<uint32_t>(cuts_.size()), added);
    if (!added) return index;
    const float t = dist_[a] / (dist_[a] - dist_[b]);
    CutVertex c;
    c.position = LerpUnclamped(mesh_->positions[a], mesh_->positions[b], t);
    c.normal = hasNormals_ ? LerpUnclamped(mesh_->normals[a], mesh_->normals[b], t).Normalized() : Vec3{};
    c.uv = hasUvs_ ? LerpUv(mesh_->uvs[a], mesh_->uvs[b], t) : Vec2{};
    cuts_.push_back(c);
    return index;
}

uint32_t Slicer::VertexOf(HalfBuilder& h, Corner c) {
    if (c.cut) {
        if (h.cutMap.size() <= c.index) h.cutMap.resize(c.index + 1, -1);
        int32_t& slot = h.cutMap[c.index];
        if (slot < 0) {
            slot = static_cast<int32_t>(h.positions.size());
            const CutVertex& v = cuts_[c.index];
            h.Add(v.position, hasNormals_ ? &v.normal : nullptr, hasUvs_ ? &v.uv : nullptr);
        }
        return static_cast<uint32_t>(slot);
    }
    int32_t& slot = h.vertexMap[c.index];
    if (slot < 0) {
        slot = static_cast<int32_t>(h.positions.size());
        h.Add(mesh_->positions[c.index], hasNormals_ ? &mesh_->normals[c.index] : nullptr,
              hasUvs_ ? &mesh_->uvs[c.index] : nullptr);
    }
    return static_cast<uint32_t>(slot);
}

void Slicer::EmitPolygon(HalfBuilder& h, std::vector<uint32_t>& tris, const Corner* corners, int count) {
    if (count < 3) return;
    uint32_t first = VertexOf(h, corners[0]);
    uint32_t prev = VertexOf(h, corners[1]);
    for (int k = 2; k < count; ++k) {
        uint32_t cur = VertexOf(h, corners[k]);
        tris.insert(tris.end(), {first, prev, cur});
        prev = cur;
    }
}

// One triangle: whole on its side, or clipped against both half-spaces (the polygons keep
// its winding); the edges it adds to the cut outline go to the cap.
void Slicer::SplitTriangle(const uint32_t v[3], std::vector<uint32_t>& outPos, std::vector<uint32_t>& outNeg) {
    const std::vector<Vec3>& pos = mesh_->positions;
    int8_t sd[3] = {side_[v[0]], side_[v[1]], side_[v[2]]};
    bool hasPos = sd[0] > 0 || sd[1] > 0 || sd[2] > 0;
    bool hasNeg = sd[0] < 0 || sd[1] < 0 || sd[2] < 0;
    Vec3 faceNormal = Cross(pos[v[1]] - pos[v[0]], pos[v[2]] - pos[v[0]]);
    if (!hasNeg || !hasPos) {
        // Whole on one side. A face lying in the plane goes with the half it bounds.
        int target = hasPos ? 0 : (hasNeg ? 1 : (Dot(faceNormal, n_) > 0.0f ? 1 : 0));
        Corner c[3] = {{v[0], false}, {v[1], false}, {v[2], false}};
        EmitPolygon(halves_[target], target == 0 ? outPos : outNeg, c, 3);
        // An edge in the plane on a positive face is part of the outline (its negative
        // neighbour would give the same edge the other way round).
        if (hasPos && !hasNeg) {
            for (int k = 0; k < 3; ++k) {
                int k1 = (k + 1) % 3;
                if (sd[k] == 0 && sd[k1] == 0 && sd[(k + 2) % 3] > 0) outline_.AddSegment(pos[v[k]], pos[v[k1]], faceNormal);
            }
        }
        return;
    }
    Corner pc[4], nc[4], onPlane[2];
    int pn = 0, nn = 0, on = 0;
    for (int k = 0; k < 3; ++k) {
        int k1 = (k + 1) % 3;
        Corner a{v[k], false};
        if (sd[k] >= 0) pc[pn++] = a;
        if (sd[k] <= 0) nc[nn++] = a;
        if (sd[k] == 0 && on < 2) onPlane[on++] = a;
        if ((sd[k] > 0 && sd[k1] < 0) || (sd[k] < 0 && sd[k1] > 0)) {
            Corner c{CutPoint(v[k], v[k1]), true};
            pc[pn++] = c;
            nc[nn++] = c;
            if (on < 2) onPlane[on++] = c;
        }
    }
    EmitPolygon(halves_[0], outPos, pc, pn);
    EmitPolygon(halves_[1], outNeg, nc, nn);
    auto positionOf = [&](Corner c) { return c.cut ? cuts_[c.index].position : pos[c.index]; };
    if (on == 2) outline_.AddSegment(positionOf(onPlane[0]), positionOf(onPlane[1]), faceNormal);
}

void Slicer::SplitTriangles(int ownSubmeshes) {
    for (int s = 0; s < ownSubmeshes; ++s) {
        const std::vector<uint32_t>& src = mesh_->submeshes[static_cast<size_t>(s)];
        std::vector<uint32_t>& outPos = halves_[0].submeshes[static_cast<size_t>(s)];
        std::vector<uint32_t>& outNeg = halves_[1].submeshes[static_cast<size_t>(s)];
        for (size_t t = 0; t + 2 < src.size(); t += 3) {
            const uint32_t v[3] = {src[t], src[t + 1], src[t + 2]};
            if (v[0] >= vertexCount_ || v[1] >= vertexCount_ || v[2] >= vertexCount_) continue;
            SplitTriangle(v, outPos, outNeg);
        }
    }
}

// The caps: the negative half's faces +n, the positive half's faces -n.
void Slicer::AddCaps(int capIndex) {
    outline_.Triangulate(cap_);
    for (int h = 0; h < 2; ++h) {
        HalfBuilder& half = halves_[h];
        const uint32_t base = static_cast<uint32_t>(half.positions.size());
        const Vec3 capNormal = h == 0 ? -n_ : n_;
        for (size_t i = 0; i < cap_.positions.size(); ++i)
            half.Add(cap_.positions[i], hasNormals_ ? &capNormal : nullptr, hasUvs_ ? &cap_.uvs[i] : nullptr);
        std::vector<uint32_t>& tris = half.submeshes[static_cast<size_t>(capIndex)];
        for (size_t t = 0; t + 2 < cap_.triangles.size(); t += 3) {
            uint32_t a = base + cap_.triangles[t], b = base + cap_.triangles[t + 1], c = base + cap_.triangles[t + 2];
            if (h == 1) tris.insert(tris.end(), {a, b, c});
            else tris.insert(tris.end(), {a, c, b});
        }
    }
}

std::optional<SliceResult> Slicer::Slice(const Mesh& mesh, const SlicePlane& plane, const SliceOptions& options) {
    mesh_ = &mesh;
    vertexCount_ = mesh.positions.size();
    if (vertexCount_ == 0 || !Classify(plane)) return std::nullopt;
    hasNormals_ = mesh.normals.size() == vertexCount_;
    hasUvs_ = mesh.uvs.size() == vertexCount_;

    const int ownSubmeshes = mesh.subMeshCount();
    const int capIndex = options.capSubmesh >= 0 && options.capSubmesh < ownSubmeshes ? options.capSubmesh : ownSubmeshes;
    const int outSubmeshes = std::max(ownSubmeshes, capIndex + 1);
    for (HalfBuilder& h : halves_) h.Begin(vertexCount_, outSubmeshes);
    cuts_.clear();
    edgeCuts_.Clear(256);
    outline_.Reset(n_, eps_);

    SplitTriangles(ownSubmeshes);
    AddCaps(capIndex);

    SliceResult result;
    result.positive = halves_[0].Finish(mesh.name + "+");
    result.negative = halves_[1].Finish(mesh.name + "-");
    result.capSubmesh = capIndex;
    mesh_ = nullptr;
    return result;
}

}  // namespace

std::optional<SliceResult> SliceMesh(const Mesh& mesh, const SlicePlane& plane, const SliceOptions& options) {
    thread_local Slicer slicer;
    return slicer.Slice(mesh, plane, options);
}

}  // namespace bz
