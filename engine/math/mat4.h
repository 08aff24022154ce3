// 4x4 matrices, column-major (m[col * 4 + row]), acting on column vectors.
#pragma once

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(const Vec3& t);
    static Mat4 Scaling(const Vec3& s);
    static Mat4 Rotation(const Quat& q);
    static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
    // Left-handed projections: the camera looks along +z; clip z in [-1, 1] (GL).
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    static Mat4 Ortho2D(float left, float right, float bottom, float top);

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(const Vec3& p) const;   // with perspective divide
    Vec3 MultiplyPoint3x4(const Vec3& p) const;
    Vec3 MultiplyVector(const Vec3& v) const;
    Mat4 Inverse() const;
    Mat4 Transposed() const;
};

}  // namespace bz
