/*
 * Evaluates one cubic Bezier segment and maps arc length back to its parameter. A change of nodes
 * goes through Recompute, which rebuilds the control points and the length table at once but only
 * marks the pose table stale; the next GetPoseAtDistance refills it, so that const call can write
 * to the curve. GetTimeAtDistance searches the length table and GetPoseAtDistance the pose table,
 * and both refine a linear guess with one Newton step.
 */
#include "engine/spline/cubic_bezier_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace bz {

namespace {

// 3-point Gauss-Legendre on [-1, 1].
constexpr float kGaussX[3] = {-0.7745966692f, 0.0f, 0.7745966692f};
// The weights sum to 2, the width of [-1, 1], which is why SegmentLength multiplies by half its
// interval.
constexpr float kGaussW[3] = {0.5555555556f, 0.8888888889f, 0.5555555556f};

Vec2 Lerp2(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

void CubicBezierCurve::SetNodes(const SplineNode& n1, const SplineNode& n2) {
    // Raised after Assign has recomputed everything, so handlers read the new shape and length.
    if (Assign(n1, n2)) changed.Raise(*this);
}

bool CubicBezierCurve::Assign(const SplineNode& n1, const SplineNode& n2) {
    if (n1 == n1_ && n2 == n2_) return false;
    n1_ = n1;
    n2_ = n2;
    Recompute();
    return true;
}

void CubicBezierCurve::Recompute() {
    // A node's direction is a point, not an offset. The third control point mirrors n2's through
    // its position: position z = 1 and direction z = 2 give z = 0, so the curve reaches n2 heading
    // towards its direction.
    p_ = {n1_.position, n1_.direction, n2_.position * 2.0f - n2_.direction, n2_.position};
    table_[0] = 0.0f;
    for (int i = 0; i < kTableSteps; ++i) {
        float t0 = static_cast<float>(i) / kTableSteps;
        float t1 = static_cast<float>(i + 1) / kTableSteps;
        table_[i + 1] = table_[i] + SegmentLength(t0, t1);
    }
    length_ = table_[kTableSteps];
    posesMade_ = false;
}

void CubicBezierCurve::MakePoses() const {
    float distance = 0.0f;
    for (int i = 0; i <= kPoseSteps; ++i) {
        const float t = static_cast<float>(i) / kPoseSteps;
        if (i > 0) distance += SegmentLength(static_cast<float>(i - 1) / kPoseSteps, t);
        poses_[i] = {distance, GetVelocity(t).Length(), GetSample(t).rotation};
    }
    posesMade_ = true;
}

void CubicBezierCurve::GetPoseAtDistance(float distance, Vec3& location, Quat& rotation) const {
    if (!posesMade_) MakePoses();
    // The limit is this table's own total: summed over 32 steps, it can differ slightly from
    // length_, summed over 16.
    distance = std::clamp(distance, 0.0f, poses_[kPoseSteps].distance);
    int i = 0;
    // Binary search for the last entry at or below distance. The spans 16, 8, 4, 2, 1 add up to
    // 31, so i + span stays inside the table; reaching every step this way relies on kPoseSteps
    // being a power of two.
    for (int span = kPoseSteps / 2; span > 0; span /= 2)
        if (poses_[i + span].distance <= distance) i += span;
    i = std::min(i, kPoseSteps - 1);
    const Pose& a = poses_[i];
    const Pose& b = poses_[i + 1];
    constexpr float h = 1.0f / kPoseSteps;
    const float across = b.distance - a.distance;
    float u = across > 0.0f ? std::clamp((distance - a.distance) / across, 0.0f, 1.0f) : 0.0f;
    // Arc length over the step as the cubic Hermite of both ends' lengths and speeds; one
    // Newton step from the straight guess.
    const float u2 = u * u, u3 = u2 * u;
    // The speeds are per unit of t, while u runs from 0 to 1 across one step, hence the factor h.
    const float s = (2.0f * u3 - 3.0f * u2 + 1.0f) * a.distance + (u3 - 2.0f * u2 + u) * h * a.speed +
                    (3.0f * u2 - 2.0f * u3) * b.distance + (u3 - u2) * h * b.speed;
    const float ds = (6.0f * u2 - 6.0f * u) * a.distance + (3.0f * u2 - 4.0f * u + 1.0f) * h * a.speed +
                     (6.0f * u - 6.0f * u2) * b.distance + (3.0f * u2 - 2.0f * u) * h * b.speed;
    // With almost no slope the division would throw u far off, so the straight guess stands.
    if (ds > 1e-9f) u = std::clamp(u - (s - distance) / ds, 0.0f, 1.0f);
    location = GetLocation((static_cast<float>(i) + u) * h);
    rotation = Nlerp(a.rotation, b.rotation, u);
}

float CubicBezierCurve::SegmentLength(float t0, float t1) const {
    float half = (t1 - t0) * 0.5f;
    float mid = (t0 + t1) * 0.5f;
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) sum += kGaussW[k] * GetVelocity(mid + half * kGaussX[k]).Length();
    return sum * half;
}

Vec3 CubicBezierCurve::GetLocation(float t) const {
    t = Clamp01(t);
    float u = 1.0f - t;
    return p_[0] * (u * u * u) + p_[1] * (3.0f * u * u * t) + p_[2] * (3.0f * u * t * t) + p_[3] * (t * t * t);
}

Vec3 CubicBezierCurve::GetVelocity(float t) const {
    t = Clamp01(t);
    float u = 1.0f - t;
    return (p_[1] - p_[0]) * (3.0f * u * u) + (p_[2] - p_[1]) * (6.0f * u * t) + (p_[3] - p_[2]) * (3.0f * t * t);
}

Vec3 CubicBezierCurve::GetTangent(float t) const {
    Vec3 v = GetVelocity(t);
    if (v.SqrLength() > 1e-12f) return v.Normalized();
    // A handle on top of its node gives no speed at the end: use the chord instead.
    return (p_[3] - p_[0]).Normalized();
}

CurveSample CubicBezierCurve::GetSample(float t) const {
    t = Clamp01(t);
    CurveSample s;
    s.location = GetLocation(t);
    s.tangent = GetTangent(t);
    // t is already clamped, so the unclamped blends stay between the two nodes' values. The
    // blended up is not renormalised.
    s.up = LerpUnclamped(n1_.up, n2_.up, t);
    s.scale = Lerp2(n1_.scale, n2_.scale, t);
    s.roll = LerpUnclamped(n1_.roll, n2_.roll, t);
    s.timeInCurve = t;
    s.rotation = Quat::LookRotation(s.tangent, s.up);
    if (s.roll != 0.0f) s.rotation = s.rotation * Quat::AngleAxis(s.roll, Vec3::Forward());
    return s;
}

float CubicBezierCurve::GetTimeAtDistance(float distance) const {
    if (distance <= 0.0f || length_ <= 0.0f) return 0.0f;
    if (distance >= length_) return 1.0f;
    // The table step whose arc length holds the distance, then one Newton step from the
    // linear guess inside it.
    int i = static_cast<int>(std::upper_bound(table_.begin(), table_.end(), distance) - table_.begin()) - 1;
    // The search finds the first entry beyond distance, and one back starts the step: entries 0,
    // 2, 5 with distance 3 find the 5, so i = 1.
    i = std::clamp(i, 0, kTableSteps - 1);
    float t0 = static_cast<float>(i) / kTableSteps;
    float step = 1.0f / kTableSteps;
    float span = table_[i + 1] - table_[i];
    float t = span > 0.0f ? t0 + step * (distance - table_[i]) / span : t0;
    float speed = GetVelocity(t).Length();
    if (speed > 1e-6f) {
        // An overshoot of 0.02 at speed 4 moves t back by 0.005; the clamp keeps the result in the
        // step found.
        float err = table_[i] + SegmentLength(t0, t) - distance;
        t = std::clamp(t - err / speed, t0, t0 + step);
    }
    return t;
}

}  // namespace bz
