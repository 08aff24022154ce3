// The outline where a plane cuts a closed mesh, and the flat cap that fills it.
// Internal to the slicing module.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vec.h"

namespace bz::detail {

struct CapMesh {
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;  // planar, in mesh units
    std::vector<uint32_t> triangles;  // Cross(b - a, c - a) points along the plane normal
};

// Kept between cuts (CapOutline::Reset), its lists keep their room: a cut's cap allocates
// nothing once the lists have grown to the largest outline met.
class CapOutline {
public:
    // weldDistance: outline points closer than this are one point.
    explicit CapOutline(const Vec3& planeNormal, float weldDistance = 1e-5f);

    // Empties the outline for a new plane.
    void Reset(const Vec3& planeNormal, float weldDistance = 1e-5f);

    // One edge of the outline, from a face whose outward normal is faceNormal; the edge is
    // turned so that the cut solid lies on its left seen along the plane normal.
    void AddSegment(const Vec3& a, const Vec3& b, const Vec3& faceNormal);
    size_t segmentCount() const { return segments_.size(); }

    // Chains the segments into loops, joins holes to the loops around them, ear-clips.
    void Triangulate(CapMesh& out);

private:
    uint32_t PointIndex(const Vec3& p);
    // The segments chained into closed loops (loops_[0, loopCount_)).
    void ChainLoops();
    std::vector<uint32_t>& NewLoop();
    void BridgeHole(std::vector<uint32_t>& outer, const std::vector<uint32_t>& hole, size_t laterHoles);
    void EarClip(const std::vector<uint32_t>& loop, std::vector<uint32_t>& out);

    Vec3 normal_;
    Vec3 u_, v_;  // in-plane basis with Cross(u, v) == normal
    float weld2_ = 0.0f;
    std::vector<Vec3> points_;
    std::vector<std::pair<uint32_t, uint32_t>> segments_;

    // Triangulate's working lists.
    std::vector<Vec2> flat_;  // points_ in the plane's basis
    std::vector<int> firstOut_, nextOut_;
    std::vector<char> used_;
    std::vector<std::vector<uint32_t>> loops_;  // a pool: only the first loopCount_ are this cut's
    size_t loopCount_ = 0;
    std::vector<float> area_;
    std::vector<int> owner_;   // per loop: the outer loop a hole lies in, -1 for none
    std::vector<size_t> holes_;  // the holes of the outer loop being closed, in bridging order
    std::vector<uint32_t> merged_, poly_;
};

}  // namespace bz::detail
