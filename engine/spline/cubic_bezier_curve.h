// The cubic Bezier curve between two spline nodes, with its arc length.
//
// Control points: n1.position, n1.direction, 2 * n2.position - n2.direction, n2.position.
// The length comes from a table of arc lengths (fixed steps of t, each integrated with
// 3-point Gauss-Legendre quadrature), which also turns a distance into t quickly; on the
// saw's shapes it is exact to far better than 0.1 %.
#pragma once

#include <array>
#include <optional>

#include "engine/spline/curve_sample.h"
#include "engine/spline/spline_event.h"
#include "engine/spline/spline_node.h"

namespace bz {

class CubicBezierCurve {
public:
    static constexpr int kTableSteps = 16;
    static constexpr int kPoseSteps = 32;

    CubicBezierCurve() { Recompute(); }
    CubicBezierCurve(const SplineNode& n1, const SplineNode& n2) : n1_(n1), n2_(n2) { Recompute(); }

    const SplineNode& n1() const { return n1_; }
    const SplineNode& n2() const { return n2_; }
    // Sets both ends, recomputes the length and raises changed (only if something moved).
    void SetNodes(const SplineNode& n1, const SplineNode& n2);
    // The same without raising changed; true when the shape changed.
    bool Assign(const SplineNode& n1, const SplineNode& n2);

    float length() const { return length_; }

    // Position and unit tangent at Bezier parameter t (clamped to [0, 1]).
    Vec3 GetLocation(float t) const;
    Vec3 GetTangent(float t) const;
    // Unnormalised derivative dB/dt.
    Vec3 GetVelocity(float t) const;
    CurveSample GetSample(float t) const;
    // The Bezier parameter at which the arc length from the start is distance
    // (clamped to [0, length]).
    float GetTimeAtDistance(float distance) const;
    CurveSample GetSampleAtDistance(float distance) const { return GetSample(GetTimeAtDistance(distance)); }
    // Location and rotation at a distance (clamped to [0, length]) for things that ride the
    // curve every frame, from a table made at the first call after a change of shape: arc
    // length, speed and rotation at kPoseSteps even steps of t. Within a step the arc length
    // is the cubic with those lengths and speeds, solved for t by one Newton step, so the
    // location lies on the curve; the rotation is blended. Within about 1e-4 units and a
    // hundredth of a degree of GetSampleAtDistance on the saw's shapes, and far cheaper.
    void GetPoseAtDistance(float distance, Vec3& location, Quat& rotation) const;

    // Raised after the curve's shape changed, with the curve.
    SplineEvent<CubicBezierCurve&> changed;

private:
    void Recompute();
    float SegmentLength(float t0, float t1) const;

    SplineNode n1_{};
    SplineNode n2_{Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 0.0f, 2.0f}};
    std::array<Vec3, 4> p_{};
    std::array<float, kTableSteps + 1> table_{};  // arc length at t = i / kTableSteps
    float length_ = 0.0f;
    void MakePoses() const;
    struct Pose {
        float distance = 0.0f;  // arc length from the start
        float speed = 0.0f;     // d(arc length) / dt
        Quat rotation;
    };
    mutable std::array<Pose, kPoseSteps + 1> poses_{};  // at t = i / kPoseSteps
    mutable bool posesMade_ = false;
};

}  // namespace bz
