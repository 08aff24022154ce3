// Exact overlap of primitive shapes for the trigger pass; see detail/overlap.h.
#include "engine/physics/detail/overlap.h"

#include <algorithm>
#include <cmath>

namespace bz::detail {

namespace {

constexpr float kTiny = 1e-12f;

}  // namespace

float SegmentSegmentDistanceSq(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    // The closest points of two segments (as in Ericson's Real-Time Collision Detection).
    const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= kTiny && e <= kTiny) return r.SqrLength();
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).SqrLength();
}

float SegmentBoxDistanceSq(const Vec3& p0, const Vec3& p1, const OverlapBox& box) {
    // In the box's frame the squared distance along the segment, f(t) = sum over the axes of
    // max(0, |x(t)| - h)^2, is convex and quadratic between the points where the segment
    // crosses a face's plane: its least value lies at an end or at one quadratic's vertex.
    const Vec3 r0 = p0 - box.centre, r1 = p1 - box.centre;
    float x0[3], dx[3];
    for (int i = 0; i < 3; ++i) {
        x0[i] = Dot(r0, box.axis[i]);
        dx[i] = Dot(r1, box.axis[i]) - x0[i];
    }
    auto distSq = [&](float t) {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = std::fabs(x0[i] + dx[i] * t) - box.half[i];
            if (x > 0.0f) d += x * x;
        }
        return d;
    };
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(dx[i]) <= kTiny) continue;
        for (float face : {-box.half[i], box.half[i]}) {
            const float t = (face - x0[i]) / dx[i];
            if (t > 0.0f && t < 1.0f) cuts[n++] = t;
        }
    }
    for (int k = 1; k < n; ++k)  // a few values: insertion
        for (int m = k; m > 0 && cuts[m - 1] > cuts[m]; --m) std::swap(cuts[m - 1], cuts[m]);
    float best = std::min(distSq(0.0f), distSq(1.0f));
    for (int k = 0; k + 1 < n; ++k) {
        const float lo = cuts[k], hi = cuts[k + 1];
        if (hi - lo <= 0.0f) continue;
        const float mid = 0.5f * (lo + hi);
        // On this piece each axis is below its -h face, inside, or beyond its +h face.
        float qa = 0.0f, qb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = x0[i] + dx[i] * mid;
            if (x > box.half[i]) {
                const float c = x0[i] - box.half[i];
                qa += dx[i] * dx[i];
                qb += 2.0f * dx[i] * c;
            } else if (x < -box.half[i]) {
                const float c = x0[i] + box.half[i];
                qa += dx[i] * dx[i];
                qb += 2.0f * dx[i] * c;
            }
        }
        if (qa <= kTiny) continue;  // constant on the piece: its ends were measured
        const float t = std::clamp(-qb / (2.0f * qa), lo, hi);
        best = std::min(best, distSq(t));
    }
    return best;
}

bool Overlaps(const OverlapCapsule& p, const OverlapCapsule& q) {
    const float reach = p.radius + q.radius;
    return SegmentSegmentDistanceSq(p.a, p.b, q.a, q.b) < reach * reach;
}

bool Overlaps(const OverlapCapsule& p, const OverlapBox& box) {
    return SegmentBoxDistanceSq(p.a, p.b, box) < p.radius * p.radius;
}

bool Overlaps(const OverlapBox& p, const OverlapBox& q) {
    // Separating axes: the faces of both boxes and the cross products of their edges.
    const Vec3 d = q.centre - p.centre;
    auto separated = [&](const Vec3& axis) {
        const float len2 = axis.SqrLength();
        if (len2 <= 1e-10f) return false;  // parallel edges: their faces' axes decide
        float rp = 0.0f, rq = 0.0f;
        for (int i = 0; i < 3; ++i) {
            rp += p.half[i] * std::fabs(Dot(p.axis[i], axis));
            rq += q.half[i] * std::fabs(Dot(q.axis[i], axis));
        }
        return std::fabs(Dot(d, axis)) >= rp + rq;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(p.axis[i]) || separated(q.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(Cross(p.axis[i], q.axis[j]))) return false;
    return true;
}

}  // namespace bz::detail
