// Rotations as unit quaternions. Euler angles are degrees, applied roll (z) first, then
// pitch (x), then yaw (y); a positive yaw turns +z towards +x, a positive pitch tips +z down.
#pragma once

#include "engine/math/vec.h"

namespace bz {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {}; }
    // angle in degrees about a (not necessarily unit) axis.
    static Quat AngleAxis(float angleDeg, const Vec3& axis);
    static Quat Euler(const Vec3& deg);
    static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
    // Looks along forward with the given up; identity for a zero forward.
    static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());
    // The shortest rotation taking direction from onto direction to.
    static Quat FromToRotation(const Vec3& from, const Vec3& to);

    // Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;
    Quat Normalized() const;
    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    Quat Inverse() const;

    constexpr bool operator==(const Quat&) const = default;
    constexpr Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vec3 operator*(const Vec3& v) const {
        // v + 2w(u x v) + 2u x (u x v)
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
};

constexpr float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
Quat Nlerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation along the shorter arc, t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
// Angle between two rotations in degrees.
float Angle(const Quat& a, const Quat& b);

}  // namespace bz
