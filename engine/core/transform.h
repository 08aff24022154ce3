// Position, rotation and scale of a game object, and its place in the hierarchy.
// World values are cached and recomputed lazily after any change up the parent chain.
//
// A value that is not finite (NaN or infinity, or one that becomes so on the way to local
// space) is never written: the transform keeps what it had and an error names the object,
// the field, the value and the source line of the caller, so a bad number is stopped where
// it enters rather than found later as a runner that runs through the floor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/call_site.h"
#include "engine/core/component.h"
#include "engine/math/mat4.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

class Transform final : public Component {
public:
    Transform();

    Vec3 position() const;
    void SetPosition(const Vec3& p, CallSite from = {});
    Quat rotation() const;
    void SetRotation(const Quat& q, CallSite from = {});
    void SetPositionAndRotation(const Vec3& p, const Quat& q, CallSite from = {});
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& deg, CallSite from = {}) { SetRotation(Quat::Euler(deg), from); }

    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p, CallSite from = {});
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q, CallSite from = {});
    // Puts back a rotation read from localRotation(), bit for bit: SetLocalRotation
    // normalises, which can move the last bit of a quaternion that is already of unit length.
    void RestoreLocalRotation(const Quat& stored);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& deg, CallSite from = {}) {
        SetLocalRotation(Quat::Euler(deg), from);
    }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s, CallSite from = {});
    // World scale, ignoring skew.
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    // Turns forward towards the point, keeping up as close to worldUp as it can.
    void LookAt(const Vec3& point, const Vec3& worldUp = Vec3::Up(), CallSite from = {});
    // Turns by Euler angles (degrees) about the object's own axes.
    void Rotate(const Vec3& eulerDeg, CallSite from = {});
    void Translate(const Vec3& worldOffset, CallSite from = {}) {
        SetPosition(position() + worldOffset, from);
    }

    Transform* parent() const { return parent_; }
    // keepWorld: the object keeps its place in the world (its local values change).
    void SetParent(Transform* newParent, bool keepWorld = true);
    // Makes every child a top-level object keeping its local values, in one pass (a scene
    // file's holder hands over thousands of objects this way).
    void DetachChildren();
    Transform* root();
    // Children not destroyed, in order.
    int childCount() const;
    Transform* GetChild(int index) const;
    // Direct child by name, or a path of names ("Frame/Label").
    Transform* Find(std::string_view nameOrPath) const;
    bool IsChildOf(const Transform* ancestor) const;
    const std::vector<Transform*>& rawChildren() const { return children_; }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return rotation().Inverse() * world; }
    Vec3 TransformVector(const Vec3& local) const;
    Mat4 localToWorldMatrix() const;

    // Bumped by every change of this transform or of an ancestor (for caches elsewhere).
    uint64_t changeStamp() const;

    // Where refused writes are reported (the log module installs itself; stderr until then).
    using RefusalReporter = void (*)(const std::string& message);
    static void SetRefusalReporter(RefusalReporter reporter);
    // Writes refused since the program started, for soak runs and tests.
    static uint64_t refusedWrites();
    // Reports a refused write of field (with its value as text) on this object, and counts it.
    void ReportRefused(std::string_view field, const std::string& value, const CallSite& from) const;

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    void MarkSubtreeDirty();
    void UpdateWorld() const;

    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable bool dirty_ = true;
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_{1.0f, 1.0f, 1.0f};
    mutable uint64_t stamp_ = 0;
};

}  // namespace bz
