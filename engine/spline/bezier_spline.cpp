/*
 * Evaluates a chain of cubic segments joined at shared end points. GetPoint and GetVelocity let
 * Locate turn the path parameter into a first control point and a local parameter, read four
 * points through Point, and take the weighted sum to world space. GetDirection and GetLength build
 * on them.
 */
#include "engine/spline/bezier_spline.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace bz {

void BezierSpline::Reflect(TypeBuilder<BezierSpline>& t) {
    t.Base<Component>().Field("points", &BezierSpline::points).Field("loop", &BezierSpline::loop);
}

Vec3 BezierSpline::Point(int index) const {
    if (loop && index == ControlPointCount() - 1) return points.front();
    return points[static_cast<size_t>(index)];
}

void BezierSpline::Locate(float t, int& first, float& local) const {
    // NaN passes any clamp and its whole part is no index at all.
    t = std::isfinite(t) ? Clamp01(t) : 0.0f;
    // Callers rule out a count of 0 first; it would put first at -3.
    int count = CurveCount();
    if (t >= 1.0f) {
        first = (count - 1) * 3;
        local = 1.0f;
        return;
    }
    float scaled = t * static_cast<float>(count);
    // With 2 segments, t = 0.75 scales to 1.5: segment 1, local 0.5, first control point 3. The
    // min keeps a product that rounds up to count in the last segment.
    int segment = std::min(static_cast<int>(std::floor(scaled)), count - 1);
    local = scaled - static_cast<float>(segment);
    first = segment * 3;
}

Vec3 BezierSpline::GetPoint(float t) const {
    const Transform* tr = transform();
    if (CurveCount() == 0) {
        if (points.empty()) return tr ? tr->position() : Vec3{};
        return tr ? tr->TransformPoint(points.front()) : points.front();
    }
    int i;
    float u;
    Locate(t, i, u);
    float v = 1.0f - u;
    Vec3 p = Point(i) * (v * v * v) + Point(i + 1) * (3.0f * v * v * u) + Point(i + 2) * (3.0f * v * u * u) +
             Point(i + 3) * (u * u * u);
    return tr ? tr->TransformPoint(p) : p;
}

Vec3 BezierSpline::GetVelocity(float t) const {
    if (CurveCount() == 0) return {};
    int i;
    float u;
    Locate(t, i, u);
    float v = 1.0f - u;
    // Differentiated by the segment's local parameter, so no factor for the number of segments
    // enters.
    Vec3 d = (Point(i + 1) - Point(i)) * (3.0f * v * v) + (Point(i + 2) - Point(i + 1)) * (6.0f * v * u) +
             (Point(i + 3) - Point(i + 2)) * (3.0f * u * u);
    const Transform* tr = transform();
    return tr ? tr->TransformVector(d) : d;
}

Vec3 BezierSpline::GetDirection(float t) const { return GetVelocity(t).Normalized(); }

float BezierSpline::GetLength(int n) const {
    if (n < 1) return 0.0f;
    float total = 0.0f;
    Vec3 prev = GetPoint(0.0f);
    for (int k = 1; k <= n; ++k) {
        Vec3 next = GetPoint(static_cast<float>(k) / static_cast<float>(n));
        total += Distance(prev, next);
        prev = next;
    }
    return total;
}

}  // namespace bz
