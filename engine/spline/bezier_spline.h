// A piecewise cubic Bezier path given by control points in the object's local space:
// point 0, then three per segment (two handles and the segment's end), so a path of
// n segments has 3n + 1 points. Results are in world space.
//
// Parameter t runs over the whole path: it is clamped to [0, 1]; for t of 1 the result is
// the end of the last segment; otherwise the segment is the whole part of t * segments and
// it is evaluated at the fractional part. A non-finite t (NaN or an infinity, such as a
// progress divided by a zero length) is refused and reads as 0, the start of the path, so
// it never picks a segment outside the path. When loop is set the path ends where it
// begins: the last control point is read as the first one.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

class BezierSpline : public Component {
public:
    static void Reflect(TypeBuilder<BezierSpline>& t);

    std::vector<Vec3> points{Vec3{1.0f, 0.0f, 0.0f}, Vec3{2.0f, 0.0f, 0.0f}, Vec3{3.0f, 0.0f, 0.0f},
                             Vec3{4.0f, 0.0f, 0.0f}};
    bool loop = false;

    int ControlPointCount() const { return static_cast<int>(points.size()); }
    // Segments; 0 when there are fewer than four points.
    int CurveCount() const { return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3); }

    // World position at t; with no segment, the first point (or the object's position).
    Vec3 GetPoint(float t) const;
    // World first derivative at t (unnormalised; scaled by the object's transform).
    Vec3 GetVelocity(float t) const;
    // GetVelocity normalised (zero when the path does not move there).
    Vec3 GetDirection(float t) const;
    // Sum of the n chords between GetPoint(k / n) and GetPoint((k + 1) / n); 0 when n < 1.
    float GetLength(int n) const;

private:
    // The segment's first control point index and the local parameter for t.
    void Locate(float t, int& first, float& local) const;
    Vec3 Point(int index) const;
};

}  // namespace bz
