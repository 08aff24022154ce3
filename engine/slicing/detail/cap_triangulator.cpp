/*
 * Turns loose edges lying in a cut plane into flat triangles that fill the outline they form.
 * Segments are collected first: their ends are welded into shared points and each edge is given a
 * direction, and the later steps rely on both. Triangulation then projects the points to 2D,
 * chains edges end to start, and tells solid outlines from holes by the sign of their area. Each
 * hole is spliced into its outline, so that ear clipping only has to handle single polygons. One
 * index numbers a point in 3D, in 2D and in the output.
 */
#include "engine/slicing/detail/cap_triangulator.h"

#include <algorithm>
#include <cmath>

namespace bz::detail {

namespace {

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one. The square
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1; reversed it gives -1.
float SignedArea(const std::vector<Vec2>& p, const std::vector<uint32_t>& loop) {
    float a = 0.0f;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
        a += Cross2(p[loop[j]], p[loop[i]]);
    return a * 0.5f;
}

bool InsidePolygon(const std::vector<Vec2>& p, const std::vector<uint32_t>& loop, Vec2 q) {
    bool inside = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        Vec2 a = p[loop[i]], b = p[loop[j]];
        // Counts crossings of a ray from q towards +x; an odd count means inside. Comparing with >
        // on both ends counts a vertex at the ray's height once when the outline passes through
        // it, and skips horizontal edges, so the division never sees b.y == a.y.
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Segments ab and cd cross at a point inside both (touching at ends does not count).
bool ProperlyCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // Each pair of signs tells on which sides of one segment the other's ends lie. A zero fails
    // the strict tests below, which a bridge needs: it ends on vertices of the very loops it is
    // tested against.
    float d1 = Cross2(b - a, c - a), d2 = Cross2(b - a, d - a);
    float d3 = Cross2(d - c, a - c), d4 = Cross2(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Counter-clockwise triangle; points on its edges count as inside, which keeps ears from
    // swallowing a bridge's doubled vertices.
    return Cross2(b - a, p - a) >= 0.0f && Cross2(c - b, p - b) >= 0.0f && Cross2(a - c, p - c) >= 0.0f;
}

// Splices a hole (clockwise) into the polygon around it through a visible pair of vertices.
void BridgeHole(const std::vector<Vec2>& p, std::vector<uint32_t>& outer, const std::vector<uint32_t>& hole,
                const std::vector<std::vector<uint32_t>>& otherHoles) {
    size_t hi = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (p[hole[i]].x > p[hole[hi]].x) hi = i;
    Vec2 m = p[hole[hi]];
    auto blocked = [&](Vec2 a, Vec2 b, const std::vector<uint32_t>& loop) {
        for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
            if (ProperlyCross(a, b, p[loop[j]], p[loop[i]])) return true;
        return false;
    };
    size_t best = 0;
    float bestD = INFINITY;
    bool bestVisible = false;
    for (size_t i = 0; i < outer.size(); ++i) {
        Vec2 d = p[outer[i]] - m;
        float dd = d.x * d.x + d.y * d.y;
        // Once a visible vertex is known, only a nearer one can replace it, so the costly crossing
        // tests are skipped for the rest.
        if (bestVisible && dd >= bestD) continue;
        bool visible = !blocked(m, p[outer[i]], outer) && !blocked(m, p[outer[i]], hole);
        for (const auto& h : otherHoles)
            if (visible && blocked(m, p[outer[i]], h)) visible = false;
        // A visible vertex beats a blocked one at any distance. Blocked at 1, visible at 9,
        // visible at 4 ends with the one at 4. A blocked vertex is kept only while none is
        // visible, so the hole is joined in every case.
        if ((visible && (!bestVisible || dd < bestD)) || (!bestVisible && !visible && dd < bestD)) {
            best = i;
            bestD = dd;
            bestVisible = visible;
        }
    }
    std::vector<uint32_t> merged;
    merged.reserve(outer.size() + hole.size() + 2);
    merged.insert(merged.end(), outer.begin(), outer.begin() + static_cast<long>(best) + 1);
    // The count runs one past the hole's size to return to its starting vertex, and the outer
    // vertex is repeated after it, giving the bridge its way back. Outer 0 1 2 3 with best 1 and
    // hole 4 5 6 with hi 2 becomes 0 1 6 4 5 6 1 2 3.
    for (size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(hi + k) % hole.size()]);
    merged.insert(merged.end(), outer.begin() + static_cast<long>(best), outer.end());
    outer = std::move(merged);
}

void EarClip(const std::vector<Vec2>& p, std::vector<uint32_t> poly, std::vector<uint32_t>& out) {
    // Corners are never dropped, even collinear ones: the cap's edges must meet the cut
    // faces' edges one for one, or the halves would not be closed.
    poly.erase(std::unique(poly.begin(), poly.end()), poly.end());
    while (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    // Corners refused in a row; clipping an ear resets it. Above n, each corner of the present
    // polygon has been tried without success.
    size_t guard = 0;
    size_t i = 0;
    while (poly.size() > 3) {
        size_t n = poly.size();
        if (guard > n) {
            // No ear left (a tangled outline): fan what remains rather than loop forever.
            for (size_t k = 1; k + 1 < n; ++k) out.insert(out.end(), {poly[0], poly[k], poly[k + 1]});
            return;
        }
        i %= n;
        uint32_t a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
        Vec2 ab = p[b] - p[a], bc = p[c] - p[b];
        float turn = Cross2(ab, bc);
        float scale = (ab.x * ab.x + ab.y * ab.y) * (bc.x * bc.x + bc.y * bc.y);
        // turn squared over scale is the squared sine of the corner's angle, so the limit (a sine
        // of about 1e-5) does not depend on the size of the mesh. Reflex and nearly straight
        // corners are refused here but stay in the polygon, to be used as a neighbour's a or c.
        bool ear = turn > 0.0f && turn * turn > 1e-10f * scale;
        for (size_t k = 0; k < n && ear; ++k) {
            uint32_t q = poly[k];
            if (q == a || q == b || q == c) continue;
            Vec2 pq = p[q];
            // Compared by position as well as by index: a different point that projects exactly
            // onto a or c must not block the ear.
            if ((pq.x == p[a].x && pq.y == p[a].y) || (pq.x == p[c].x && pq.y == p[c].y)) continue;
            if (InTriangle(pq, p[a], p[b], p[c])) ear = false;
        }
        if (ear) {
            out.insert(out.end(), {a, b, c});
            // Only the tip b goes. i stays put and now names the corner after it; the modulo above
            // wraps it when b was last.
            poly.erase(poly.begin() + static_cast<long>(i));
            guard = 0;
        } else {
            ++i;
            ++guard;
        }
    }
    if (poly.size() == 3 && Cross2(p[poly[1]] - p[poly[0]], p[poly[2]] - p[poly[0]]) > 0.0f)
        out.insert(out.end(), {poly[0], poly[1], poly[2]});
}

}  // namespace

CapOutline::CapOutline(const Vec3& planeNormal, float weldDistance)
    : normal_(planeNormal.Normalized()), weld2_(weldDistance * weldDistance) {
    // The helper must not be nearly parallel to the normal, or their cross product would be too
    // short to give a dependable direction.
    Vec3 helper = std::fabs(normal_.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    u_ = Cross(helper, normal_).Normalized();
    v_ = Cross(normal_, u_);
}

// Returns the newest point within the weld distance, or appends p. A welded point keeps the
// position it was first seen at; nothing is averaged.
uint32_t CapOutline::PointIndex(const Vec3& p) {
    // Neighbouring segments arrive close together: search the newest points first.
    for (size_t i = points_.size(); i-- > 0;)
        if ((points_[i] - p).SqrLength() <= weld2_) return static_cast<uint32_t>(i);
    points_.push_back(p);
    return static_cast<uint32_t>(points_.size() - 1);
}

void CapOutline::AddSegment(const Vec3& a, const Vec3& b, const Vec3& faceNormal) {
    uint32_t ia = PointIndex(a), ib = PointIndex(b);
    // Both ends welded to one point: such an edge would start and end a loop by itself.
    if (ia == ib) return;
    // The face's outward normal, flattened into the plane, points away from the solid.
    Vec3 away = faceNormal - normal_ * Dot(faceNormal, normal_);
    // Cross(normal, b - a) points to the edge's left. With normal +z, an edge along +x has +y on
    // its left; if the face looks towards +y, the solid is on the right, so the ends are swapped.
    if (Dot(Cross(normal_, b - a), away) > 0.0f) std::swap(ia, ib);
    segments_.emplace_back(ia, ib);
}

void CapOutline::Triangulate(CapMesh& out) const {
    // Positions are replaced but triangles are appended further down, so out.triangles must come
    // in empty.
    out.positions = points_;
    out.uvs.resize(points_.size());
    std::vector<Vec2> p(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        p[i] = {Dot(points_[i], u_), Dot(points_[i], v_)};
        out.uvs[i] = p[i];
    }

    // Chain the segments into loops.
    std::vector<int> firstOut(points_.size(), -1), nextOut(segments_.size(), -1);
    // Builds a linked list of the segments leaving each point, ended by -1. If segments 0 and 3
    // leave point 7, firstOut[7] is 3, nextOut[3] is 0 and nextOut[0] is -1.
    for (size_t s = 0; s < segments_.size(); ++s) {
        nextOut[s] = firstOut[segments_[s].first];
        firstOut[segments_[s].first] = static_cast<int>(s);
    }
    std::vector<char> used(segments_.size(), 0);
    std::vector<std::vector<uint32_t>> loops;
    for (size_t s = 0; s < segments_.size(); ++s) {
        if (used[s]) continue;
        used[s] = 1;
        std::vector<uint32_t> loop{segments_[s].first};
        uint32_t start = segments_[s].first, cur = segments_[s].second;
        while (cur != start) {
            loop.push_back(cur);
            int next = -1;
            for (int e = firstOut[cur]; e >= 0; e = nextOut[static_cast<size_t>(e)])
                if (!used[static_cast<size_t>(e)]) {
                    next = e;
                    break;
                }
            if (next < 0) break;  // an open chain: closed straight back to its start
            used[static_cast<size_t>(next)] = 1;
            cur = segments_[static_cast<size_t>(next)].second;
            if (loop.size() > segments_.size()) break;
        }
        if (loop.size() >= 3) loops.push_back(std::move(loop));
    }

    // Outer loops run counter-clockwise around the solid, holes clockwise.
    std::vector<std::vector<uint32_t>> outers, holes;
    std::vector<float> outerArea;
    for (auto& loop : loops) {
        float a = SignedArea(p, loop);
        // The direction set in AddSegment decides the kind of loop here. Loops of exactly zero
        // area go to neither list.
        if (a > 0.0f) {
            outers.push_back(std::move(loop));
            outerArea.push_back(a);
        } else if (a < 0.0f) {
            holes.push_back(std::move(loop));
        }
    }
    std::vector<std::vector<std::vector<uint32_t>>> holesOf(outers.size());
    for (auto& h : holes) {
        int owner = -1;
        // The hole's first vertex stands for the whole hole. Of several outlines around it the
        // smallest wins: inside areas of 100 and 9, it belongs to the one of 9. A hole inside none
        // is left out.
        for (size_t o = 0; o < outers.size(); ++o)
            if (InsidePolygon(p, outers[o], p[h[0]]) && (owner < 0 || outerArea[o] < outerArea[static_cast<size_t>(owner)]))
                owner = static_cast<int>(o);
        if (owner >= 0) holesOf[static_cast<size_t>(owner)].push_back(std::move(h));
    }
    for (size_t o = 0; o < outers.size(); ++o) {
        auto& hs = holesOf[o];
        auto maxX = [&](const std::vector<uint32_t>& l) {
            float m = -INFINITY;
            for (uint32_t i : l) m = std::max(m, p[i].x);
            return m;
        };
        // Holes are joined from the right: each bridge starts at its hole's rightmost vertex, and
        // holes reaching further right are by then part of the outline. Those still to come are
        // passed along as obstacles.
        std::sort(hs.begin(), hs.end(), [&](const auto& a, const auto& b) { return maxX(a) > maxX(b); });
        for (size_t h = 0; h < hs.size(); ++h) {
            std::vector<std::vector<uint32_t>> rest(hs.begin() + static_cast<long>(h) + 1, hs.end());
            BridgeHole(p, outers[o], hs[h], rest);
        }
        EarClip(p, outers[o], out.triangles);
    }
}

}  // namespace bz::detail
