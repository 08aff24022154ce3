/*
 * Collects the edges a plane cut leaves and fills them with flat triangles. AddSegment welds end
 * points and orients each edge, which later lets the sign of a loop's area tell outer boundaries
 * from holes. Triangulate projects the points to 2D, chains the edges into loops, finds the outer
 * loop around each hole, splices the holes in and clips ears from the result. Its helpers share
 * flat_ and the loop pool, so they depend on the order in which it calls them. Reset must come
 * before the edges of another plane.
 */
#include "engine/slicing/detail/cap_triangulator.h"

#include <algorithm>
#include <cmath>

namespace bz::detail {

namespace {

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one. A unit square
// gives 1 or -1 by its direction.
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
        // Counts the edges crossed by a ray towards +x; an odd count means inside. Comparing both
        // ends with the same strict test counts a corner shared by two edges correctly, and it
        // skips horizontal edges, which would divide by zero.
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Segments ab and cd cross at a point inside both (touching at ends does not count).
bool ProperlyCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = Cross2(b - a, c - a), d2 = Cross2(b - a, d - a);
    float d3 = Cross2(d - c, a - c), d4 = Cross2(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Counter-clockwise triangle; points on its edges count as inside, which keeps ears from
    // swallowing a bridge's doubled vertices.
    return Cross2(b - a, p - a) >= 0.0f && Cross2(c - b, p - b) >= 0.0f && Cross2(a - c, p - c) >= 0.0f;
}

}  // namespace

CapOutline::CapOutline(const Vec3& planeNormal, float weldDistance) { Reset(planeNormal, weldDistance); }

void CapOutline::Reset(const Vec3& planeNormal, float weldDistance) {
    normal_ = planeNormal.Normalized();
    weld2_ = weldDistance * weldDistance;
    // The helper axis must not be nearly parallel to the normal, or the cross product would shrink
    // towards zero and give no usable direction.
    Vec3 helper = std::fabs(normal_.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    u_ = Cross(helper, normal_).Normalized();
    v_ = Cross(normal_, u_);
    points_.clear();
    segments_.clear();
}

// Returns the newest point within the weld distance, which need not be the nearest, and adds p
// when there is none. Shared indices are what lets ChainLoops join segments.
uint32_t CapOutline::PointIndex(const Vec3& p) {
    // Neighbouring segments arrive close together: search the newest points first.
    for (size_t i = points_.size(); i-- > 0;)
        if ((points_[i] - p).SqrLength() <= weld2_) return static_cast<uint32_t>(i);
    points_.push_back(p);
    return static_cast<uint32_t>(points_.size() - 1);
}

void CapOutline::AddSegment(const Vec3& a, const Vec3& b, const Vec3& faceNormal) {
    uint32_t ia = PointIndex(a), ib = PointIndex(b);
    // Both ends were welded into one point, so the edge has no length or direction left.
    if (ia == ib) return;
    // The face's outward normal, flattened into the plane, points away from the solid.
    Vec3 away = faceNormal - normal_ * Dot(faceNormal, normal_);
    // Cross(normal_, b - a) points to the left of the edge. With the normal along z and an edge
    // along +x, left is +y; a face looking towards -y has its solid on that side, so the edge
    // stays, while one looking towards +y has it turned.
    if (Dot(Cross(normal_, b - a), away) > 0.0f) std::swap(ia, ib);
    segments_.emplace_back(ia, ib);
}

// Hands out a cleared list from the pool, keeping its capacity. The reference holds only until the
// next call, which may grow loops_ and move its lists.
std::vector<uint32_t>& CapOutline::NewLoop() {
    if (loopCount_ == loops_.size()) loops_.emplace_back();
    std::vector<uint32_t>& loop = loops_[loopCount_++];
    loop.clear();
    return loop;
}

void CapOutline::ChainLoops() {
    // Builds a linked list of outgoing segments per point. If segments 0 and 2 both start at point
    // 5, firstOut_[5] is 2, nextOut_[2] is 0 and nextOut_[0] is -1, the end.
    firstOut_.assign(points_.size(), -1);
    nextOut_.assign(segments_.size(), -1);
    for (size_t s = 0; s < segments_.size(); ++s) {
        nextOut_[s] = firstOut_[segments_[s].first];
        firstOut_[segments_[s].first] = static_cast<int>(s);
    }
    used_.assign(segments_.size(), 0);
    loopCount_ = 0;
    for (size_t s = 0; s < segments_.size(); ++s) {
        if (used_[s]) continue;
        used_[s] = 1;
        std::vector<uint32_t>& loop = NewLoop();
        loop.push_back(segments_[s].first);
        uint32_t start = segments_[s].first, cur = segments_[s].second;
        // Follows unused segments from end to start until the first point returns; that point is
        // not stored twice. Where several segments leave one point, the first unused one in its
        // list is taken.
        while (cur != start) {
            loop.push_back(cur);
            int next = -1;
            for (int e = firstOut_[cur]; e >= 0; e = nextOut_[static_cast<size_t>(e)])
                if (!used_[static_cast<size_t>(e)]) {
                    next = e;
                    break;
                }
            if (next < 0) break;  // an open chain: closed straight back to its start
            used_[static_cast<size_t>(next)] = 1;
            cur = segments_[static_cast<size_t>(next)].second;
            if (loop.size() > segments_.size()) break;
        }
        // Fewer than three corners enclose nothing, so the list goes back to the pool for the next
        // loop.
        if (loop.size() < 3) --loopCount_;
    }
}

// Splices a hole (clockwise) into the polygon around it through a visible pair of vertices;
// the holes still to be bridged (holes_ past laterHoles) must not block the bridge either.
void CapOutline::BridgeHole(std::vector<uint32_t>& outer, const std::vector<uint32_t>& hole, size_t laterHoles) {
    const std::vector<Vec2>& p = flat_;
    // The bridge starts at the hole's rightmost corner, which matches the right-to-left order in
    // which Triangulate hands over the holes.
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
        if (bestVisible && dd >= bestD) continue;
        bool visible = !blocked(m, p[outer[i]], outer) && !blocked(m, p[outer[i]], hole);
        for (size_t h = laterHoles; visible && h < holes_.size(); ++h)
            if (blocked(m, p[outer[i]], loops_[holes_[h]])) visible = false;
        // The nearest visible corner wins. Until one is found the nearest blocked corner is
        // remembered, so a tangled outline still gets a bridge; the first visible corner replaces
        // it even from farther away.
        if ((visible && (!bestVisible || dd < bestD)) || (!bestVisible && !visible && dd < bestD)) {
            best = i;
            bestD = dd;
            bestVisible = visible;
        }
    }
    // Both ends of the bridge appear twice, once on the way in and once on the way out. Outer 0 1
    // 2 3 joined at 1 to hole 4 5 6 at 5 becomes 0 1 5 6 4 5 1 2 3.
    merged_.clear();
    merged_.insert(merged_.end(), outer.begin(), outer.begin() + static_cast<long>(best) + 1);
    for (size_t k = 0; k <= hole.size(); ++k) merged_.push_back(hole[(hi + k) % hole.size()]);
    merged_.insert(merged_.end(), outer.begin() + static_cast<long>(best), outer.end());
    outer.swap(merged_);
}

void CapOutline::EarClip(const std::vector<uint32_t>& loop, std::vector<uint32_t>& out) {
    const std::vector<Vec2>& p = flat_;
    std::vector<uint32_t>& poly = poly_;
    poly.assign(loop.begin(), loop.end());
    // Corners are never dropped, even collinear ones: the cap's edges must meet the cut
    // faces' edges one for one, or the halves would not be closed.
    poly.erase(std::unique(poly.begin(), poly.end()), poly.end());
    while (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
    // guard counts the corners passed since the last ear; once it exceeds the polygon's size, a
    // full round has found none.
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
        // An ear must turn left. The squared turn is compared with the squared edge lengths, which
        // limits the sine of the angle to more than 1e-5 whatever the size of the cap.
        bool ear = turn > 0.0f && turn * turn > 1e-10f * scale;
        for (size_t k = 0; k < n && ear; ++k) {
            uint32_t q = poly[k];
            if (q == a || q == b || q == c) continue;
            Vec2 pq = p[q];
            // Bridging and touching loops leave corners that coincide with a or c under other
            // positions in the list. InTriangle would count them as inside and block a valid ear.
            if ((pq.x == p[a].x && pq.y == p[a].y) || (pq.x == p[c].x && pq.y == p[c].y)) continue;
            if (InTriangle(pq, p[a], p[b], p[c])) ear = false;
        }
        if (ear) {
            out.insert(out.end(), {a, b, c});
            // i stays put, since the next corner moves into this place; the modulo above wraps it
            // at the end.
            poly.erase(poly.begin() + static_cast<long>(i));
            guard = 0;
        } else {
            ++i;
            ++guard;
        }
    }
    // The last triangle is kept only if it is counter-clockwise, so a sliver without area or a
    // flipped one is not emitted.
    if (poly.size() == 3 && Cross2(p[poly[1]] - p[poly[0]], p[poly[2]] - p[poly[0]]) > 0.0f)
        out.insert(out.end(), {poly[0], poly[1], poly[2]});
}

// Positions and uvs match points_ one for one and triangles index into them; no corner is added
// here, even by bridges, which only repeat indices. An empty outline yields an empty cap.
void CapOutline::Triangulate(CapMesh& out) {
    out.positions.assign(points_.begin(), points_.end());
    out.uvs.resize(points_.size());
    out.triangles.clear();
    flat_.resize(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        flat_[i] = {Dot(points_[i], u_), Dot(points_[i], v_)};
        out.uvs[i] = flat_[i];
    }
    ChainLoops();

    // Outer loops run counter-clockwise around the solid, holes clockwise; a hole belongs to
    // the smallest outer loop around it.
    area_.resize(loopCount_);
    owner_.assign(loopCount_, -1);
    for (size_t l = 0; l < loopCount_; ++l) area_[l] = SignedArea(flat_, loops_[l]);
    // One corner of the hole is enough for the test as long as loops do not cross. A hole inside
    // loops of area 100 and 9 goes to the one of 9, so an island within a larger hole keeps its
    // own holes. Loops of zero area are neither outer nor hole.
    for (size_t h = 0; h < loopCount_; ++h) {
        if (!(area_[h] < 0.0f)) continue;
        for (size_t o = 0; o < loopCount_; ++o)
            if (area_[o] > 0.0f && InsidePolygon(flat_, loops_[o], flat_[loops_[h][0]]) &&
                (owner_[h] < 0 || area_[o] < area_[static_cast<size_t>(owner_[h])]))
                owner_[h] = static_cast<int>(o);
    }
    for (size_t o = 0; o < loopCount_; ++o) {
        if (!(area_[o] > 0.0f)) continue;
        holes_.clear();
        for (size_t h = 0; h < loopCount_; ++h)
            if (owner_[h] == static_cast<int>(o)) holes_.push_back(h);
        auto maxX = [&](size_t l) {
            float m = -INFINITY;
            for (uint32_t i : loops_[l]) m = std::max(m, flat_[i].x);
            return m;
        };
        // Holes are joined from the right. Each splice changes loops_[o] itself, so a later hole
        // may bridge to the corners of one already merged. Passing h + 1 makes BridgeHole check
        // only the holes still waiting.
        std::sort(holes_.begin(), holes_.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
        for (size_t h = 0; h < holes_.size(); ++h) BridgeHole(loops_[o], loops_[holes_[h]], h + 1);
        EarClip(loops_[o], out.triangles);
    }
}

}  // namespace bz::detail
