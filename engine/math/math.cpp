/*
 * Implements the larger vector, quaternion and matrix operations. Quaternions are the working form
 * of a rotation: angles, axes and directions are turned into one, and Mat4 expands it into a
 * matrix. Euler, EulerAngles and Mat4::Rotation depend on one convention, roll then pitch then yaw
 * on column vectors, so a sign or an order changed in one must be changed in the others. Nothing
 * is kept between calls; SmoothDamp's velocity lives with the caller.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/mat4.h"
#include "engine/math/mathf.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

Vec3 Slerp(const Vec3& a, const Vec3& b, float t) {
    t = Clamp01(t);
    float la = a.Length();
    float lb = b.Length();
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    Vec3 da = a / la;
    Vec3 db = b / lb;
    float len = la + (lb - la) * t;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    float cosAngle = Clamp(Dot(da, db), -1.0f, 1.0f);
    float angle = std::acos(cosAngle);
    // Nearly parallel directions give a cross product too short to serve as an axis, so they are
    // blended and then rescaled to the wanted length.
    if (angle < 1e-5f) return LerpUnclamped(da, db, t).Normalized() * len;
    Vec3 axis = Cross(da, db);
    if (axis.Length() < 1e-6f) {
        // Opposite directions: any axis perpendicular to a will do.
        axis = Cross(da, std::fabs(da.x) < 0.9f ? Vec3::Right() : Vec3::Up());
    }
    // AngleAxis takes degrees and normalises the axis itself. Halfway from (2, 0, 0) to (0, 0, 4)
    // the direction has turned 45 degrees and the length is 3.
    Vec3 dir = Quat::AngleAxis(angle * t * kRad2Deg, axis) * da;
    return dir * len;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float dist = d.Length();
    // The zero test matters when maxDelta is negative: without it, equal points would reach the
    // division below as 0 / 0.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

// Steps a damped spring in closed form, with e a rational approximation of exp(-x), so a long
// frame does not blow up. Each smoothed value needs its own velocity, passed back in on the next
// call. A deltaTime of 0 makes x = 0 and e = 1, which leaves position and velocity as they were.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime) {
    float s = std::max(0.0001f, smoothTime);
    float omega = 2.0f / s;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * e;
    Vec3 output = target + (change + temp) * e;
    // A positive dot product means output has gone past target as seen from current. After the
    // snap output - target is zero, so the velocity restarts from rest.
    if (Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = deltaTime > 0.0f ? (output - target) / deltaTime : Vec3{};
    }
    return output;
}

Quat Quat::AngleAxis(float angleDeg, const Vec3& axis) {
    Vec3 n = axis.Normalized();
    if (n.SqrLength() == 0.0f) return {};
    // Rotating a vector applies the quaternion on both sides, so it stores half the angle: 90
    // degrees about +y becomes (0, 0.707, 0, 0.707).
    float half = angleDeg * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(const Vec3& deg) {
    // Roll about z first, then pitch about x, then yaw about y: q = qy * qx * qz.
    Quat qx = AngleAxis(deg.x, Vec3::Right());
    Quat qy = AngleAxis(deg.y, Vec3::Up());
    Quat qz = AngleAxis(deg.z, Vec3::Forward());
    return qy * qx * qz;
}

namespace {

// Expects perpendicular unit axes. Each branch finds one component from a square root, and s is
// four times that component; the others come from dividing by s. Choosing the branch by the trace
// or the largest diagonal element keeps s at about 2 or more, so the divisions stay accurate.
// Identity has trace 3, giving s = 4 and w = 1; a half turn about x has diagonal 1, -1, -1, giving
// s = 4 and x = 1.
Quat FromBasis(const Vec3& xa, const Vec3& ya, const Vec3& za) {
    // Columns are the rotated axes.
    float m00 = xa.x, m01 = ya.x, m02 = za.x;
    float m10 = xa.y, m11 = ya.y, m12 = za.y;
    float m20 = xa.z, m21 = ya.z, m22 = za.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

}  // namespace

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 z = forward.Normalized();
    if (z.SqrLength() == 0.0f) return {};
    Vec3 xa = Cross(up, z);
    if (xa.SqrLength() < 1e-10f) {
        // Up parallel to forward: pick any perpendicular right.
        xa = Cross(std::fabs(z.y) < 0.99f ? Vec3::Up() : Vec3::Forward(), z);
    }
    xa = xa.Normalized();
    // Up is rebuilt from the other two axes, so the caller's up need not be perpendicular to
    // forward; it only settles the roll.
    Vec3 ya = Cross(z, xa);
    return FromBasis(xa, ya, z);
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = from.Normalized();
    Vec3 b = to.Normalized();
    float d = Dot(a, b);
    if (d > 0.999999f) return {};
    // For opposite directions both the cross product and 1 + d vanish, leaving no axis to read
    // off. A half turn about any perpendicular does the job; the second cross product covers a
    // lying along x.
    if (d < -0.999999f) {
        Vec3 axis = Cross(Vec3::Right(), a);
        if (axis.SqrLength() < 1e-6f) axis = Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle), which stand in the ratio of
    // sin to cos of the half angle, so normalising is enough and no trigonometry is needed. A zero
    // input gives (0, 0, 0, 1), the identity.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Vec3 Quat::EulerAngles() const {
    Quat q = Normalized();
    // Rotation matrix elements of R = Ry * Rx * Rz.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float m00 = 1 - 2 * (yy + zz);
    float m02 = 2 * (xz + wy);
    float m10 = 2 * (xy + wz);
    float m11 = 1 - 2 * (xx + zz);
    float m12 = 2 * (yz - wx);
    float m20 = 2 * (xz - wy);
    float m22 = 1 - 2 * (xx + yy);
    float sx = Clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // The factor cos(pitch) is common to both arguments of each atan2 and cancels. Within about
    // 0.8 degrees of straight up or down it nears zero and yaw and roll turn about the same line,
    // so roll is reported as 0 and yaw takes the whole turn: Euler(90, 30, 10) reads back as about
    // (90, 20, 0).
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    auto clean = [](float rad) {
        // asin and atan2 give signed angles, so a pitch of -30 is returned as 330.
        float d = WrapDegrees(rad * kRad2Deg);
        // Tiny negative errors would otherwise read as 359.9999.
        return d > 359.9995f ? 0.0f : d;
    };
    return {clean(ex), clean(ey), clean(ez)};
}

Quat Quat::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) return {};
    return {x / len, y / len, z / len, w / len};
}

Quat Quat::Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n < 1e-12f) return {};
    // The conjugate over the squared length also inverts quaternions that are not unit: (0, 0, 0,
    // 2) gives w = 2 / 4 = 0.5.
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat c = b;
    // q and -q are the same rotation. A negative dot product means b's other sign is nearer to a,
    // and blending towards that one avoids the long way round.
    if (Dot(a, b) < 0.0f) c = {-b.x, -b.y, -b.z, -b.w};
    Quat r{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t, a.w + (c.w - a.w) * t};
    return r.Normalized();
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat c = b;
    float d = Dot(a, b);
    if (d < 0.0f) {
        c = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near d = 1 sin(theta) goes to zero and the weights would divide by it; rounding could even
    // put d above 1. Rotations this close, under about 4 degrees apart, look the same under Nlerp,
    // and c already has the right sign for it.
    if (d > 0.9995f) return Nlerp(a, c, t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb}.Normalized();
}

float Angle(const Quat& a, const Quat& b) {
    // The absolute value makes q and -q count as equal, and the cap keeps acos in its domain. acos
    // gives the half angle, so the result is doubled: a dot product of 0.707 means 90 degrees.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Mat4 Mat4::Translation(const Vec3& t) {
    Mat4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 Mat4::Scaling(const Vec3& s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Mat4 Mat4::Rotation(const Quat& qn) {
    // The element formulas hold for unit quaternions only. For a 90 degree yaw the third column
    // becomes (1, 0, 0), which sends +z to +x.
    Quat q = qn.Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r(0, 0) = 1 - 2 * (yy + zz);
    r(0, 1) = 2 * (xy - wz);
    r(0, 2) = 2 * (xz + wy);
    r(1, 0) = 2 * (xy + wz);
    r(1, 1) = 1 - 2 * (xx + zz);
    r(1, 2) = 2 * (yz - wx);
    r(2, 0) = 2 * (xz - wy);
    r(2, 1) = 2 * (yz + wx);
    r(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& q, const Vec3& s) {
    Mat4 r = Rotation(q);
    // Scaling the columns equals multiplying by Scaling(s) on the right, so a point is scaled,
    // then rotated, then moved. The translation is written afterwards and stays unscaled.
    for (int i = 0; i < 3; ++i) {
        r.m[0 + i] *= s.x;
        r.m[4 + i] *= s.y;
        r.m[8 + i] *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    Mat4 r;
    r.m[0] = t / aspect;
    r.m[5] = t;
    // With n = 1 and f = 3 this is 2 and m[14] is -3. Since m[11] copies z into w, z = 1 gives -1
    // / 1 = -1 and z = 3 gives 3 / 3 = 1.
    r.m[10] = (f + n) / (f - n);
    r.m[11] = 1.0f;
    r.m[14] = -2.0f * f * n / (f - n);
    // Clears the 1 left by the identity default, so that w is z alone.
    r.m[15] = 0.0f;
    return r;
}

Mat4 Mat4::Orthographic(float halfHeight, float aspect, float n, float f) {
    Mat4 r;
    r.m[0] = 1.0f / (halfHeight * aspect);
    r.m[5] = 1.0f / halfHeight;
    r.m[10] = 2.0f / (f - n);
    // No divide is needed here as w stays 1: with n = 1 and f = 3, z maps to z - 2, from -1 to 1.
    r.m[14] = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::Ortho2D(float l, float rr, float b, float t) {
    Mat4 r;
    r.m[0] = 2.0f / (rr - l);
    r.m[5] = 2.0f / (t - b);
    r.m[10] = -1.0f;
    // Moves the middle of the range to 0: for l = 0 and rr = 800, x = 0 lands on -1 and x = 800 on
    // 1.
    r.m[12] = -(rr + l) / (rr - l);
    r.m[13] = -(t + b) / (t - b);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            // Column c of the result is this matrix applied to column c of o, so in A * B the
            // right-hand B acts on a point first.
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Keeps a point in the plane where w vanishes from dividing by zero; it comes out very large
    // instead. Affine matrices give w = 1.
    if (std::fabs(w) < 1e-12f) w = 1e-12f;
    return {x / w, y / w, z / w};
}

Vec3 Mat4::MultiplyPoint3x4(const Vec3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, as suits directions and offsets, but keeps any scale, so a
// unit vector may not stay unit.
Vec3 Mat4::MultiplyVector(const Vec3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::Transposed() const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[row * 4 + c] = m[c * 4 + row];
    return r;
}

Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    // Each entry of inv is a signed 3x3 cofactor, already transposed, so dividing them all by the
    // determinant gives the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first column times the first row of the cofactor matrix, which reuses four values
    // computed above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A matrix that cannot be inverted yields the identity, with no other signal to the caller.
    // The limit is on the determinant, which is the cube of a uniform scale: 1e-6 still inverts,
    // 1e-7 does not.
    if (std::fabs(det) < 1e-20f) return r;
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
    return r;
}

}  // namespace bz
