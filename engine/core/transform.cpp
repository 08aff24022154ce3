/*
 * Keeps the local position, rotation and scale as the source of truth and derives cached world
 * values from them on demand. World-space setters convert through the parent and end in the local
 * setters, which refuse values that are not finite, store the rest and call MarkDirty. That gives
 * the transform a new stamp and flags its subtree; the next world read goes through UpdateWorld.
 * Changes of parent end in MarkDirty too, and then have the game object refresh its active state.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"

namespace bz {

namespace {

// Per thread: a transform changes on the thread of its world, and stamps only tell changes
// of one transform apart.
thread_local uint64_t g_stampCounter = 0;
std::atomic<uint64_t> g_refusedWrites = 0;

void ReportToStderr(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

Transform::RefusalReporter g_reporter = ReportToStderr;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Text(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
    return buffer;
}
std::string Text(const Vec3& v) { return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")"; }
std::string Text(const Quat& q) {
    return "(" + Text(q.x) + ", " + Text(q.y) + ", " + Text(q.z) + ", " + Text(q.w) + ")";
}

// "Road/Plane 3": the object's names from its top-level ancestor down.
std::string ObjectPath(const Transform& t) {
    std::string path;
    for (const Transform* p = &t; p; p = p->parent()) {
        const GameObject* go = p->gameObject();
        std::string name = go ? go->name() : std::string("?");
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// The last two parts of a source path ("player/player_movement_controller.cpp"): enough to
// find the caller, without the build machine's folders.
std::string_view ShortSourceName(std::string_view file) {
    size_t last = file.find_last_of('/');
    // A slash at index 0 has to stop here: last - 1 would wrap round to npos and the second search
    // would find the same slash again.
    if (last == std::string_view::npos || last == 0) return file;
    size_t before = file.find_last_of('/', last - 1);
    return before == std::string_view::npos ? file : file.substr(before + 1);
}

}  // namespace

void Transform::SetRefusalReporter(RefusalReporter reporter) { g_reporter = reporter ? reporter : ReportToStderr; }

uint64_t Transform::refusedWrites() { return g_refusedWrites; }

void Transform::ReportRefused(std::string_view field, const std::string& value, const CallSite& from) const {
    ++g_refusedWrites;
    std::string message = "transform of \"" + ObjectPath(*this) + "\": refused " + std::string(field) + " " + value +
                          " (not finite), written by " + std::string(ShortSourceName(from.file)) + ":" +
                          std::to_string(from.line) + "; the old value is kept";
    g_reporter(message);
}

Transform::Transform() { isTransform_ = true; }

// A dirty transform's whole subtree is dirty (a clean one's ancestors are all clean), so the
// walk stops at the first dirty child: an animator posing a rig from its root down walks
// each bone once, not once per ancestor set. The stamp is only the transform's own; its
// children read it through changeStamp.
void Transform::MarkDirty() {
    stamp_ = ++g_stampCounter;
    MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
    if (dirty_) return;
    dirty_ = true;
    for (Transform* c : children_) c->MarkSubtreeDirty();
}

// Each change takes a higher number than those before it on the thread, so the maximum up the
// chain rises when this transform or an ancestor changes: own 5 and parent 9 give 9, and a new
// local position then gives 10 or more.
uint64_t Transform::changeStamp() const {
    uint64_t stamp = stamp_;
    for (const Transform* p = parent_; p; p = p->parent_) stamp = std::max(stamp, p->stamp_);
    return stamp;
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    if (parent_) {
        // Ancestors first, since the lines below read the parent's cached values directly. This
        // also keeps the rule that a clean transform has clean ancestors; without it
        // MarkSubtreeDirty would stop too early and leave stale values further down.
        parent_->UpdateWorld();
        worldRotation_ = (parent_->worldRotation_ * localRotation_).Normalized();
        worldScale_ = Scale(parent_->worldScale_, localScale_);
        // Scale, then turn, then offset: with the parent at x 10, scale 2 and no turn, a local x
        // of 3 lands at 16.
        worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Scale(parent_->worldScale_, localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
}

Vec3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}

Quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetLocalPosition(const Vec3& p, CallSite from) {
    if (!IsFinite(p)) {
        ReportRefused("position", Text(p), from);
        return;
    }
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q, CallSite from) {
    // The check is on the normalised value, so a quaternion whose normalising goes wrong is
    // refused too; the report shows q as it was passed.
    Quat n = q.Normalized();
    if (!IsFinite(n)) {
        ReportRefused("rotation", Text(q), from);
        return;
    }
    localRotation_ = n;
    MarkDirty();
}

// Neither normalises nor checks for finite numbers, so stored has to be a value that
// localRotation() gave.
void Transform::RestoreLocalRotation(const Quat& stored) {
    localRotation_ = stored;
    MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s, CallSite from) {
    if (!IsFinite(s)) {
        ReportRefused("scale", Text(s), from);
        return;
    }
    localScale_ = s;
    MarkDirty();
}

void Transform::SetPosition(const Vec3& p, CallSite from) {
    if (!IsFinite(p)) {
        ReportRefused("position", Text(p), from);
        return;
    }
    // The local setter checks again, which catches a finite world point that overflows on its way
    // into the parent's space. With the parent at x 10, scale 2 and no turn, a world x of 16
    // becomes 3.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p, from);
}

void Transform::SetRotation(const Quat& q, CallSite from) {
    if (!IsFinite(q)) {
        ReportRefused("rotation", Text(q), from);
        return;
    }
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q, from);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q, CallSite from) {
    // Both or neither: half a pose would be as wrong as a bad one.
    if (!IsFinite(p) || !IsFinite(q)) {
        ReportRefused("position and rotation", Text(p) + " " + Text(q), from);
        return;
    }
    SetRotation(q, from);
    SetPosition(p, from);
}

void Transform::LookAt(const Vec3& point, const Vec3& worldUp, CallSite from) {
    Vec3 dir = point - position();
    if (!IsFinite(dir)) {
        ReportRefused("look-at point", Text(point), from);
        return;
    }
    // Closer than a millionth of a unit there is no usable direction, so the rotation stays.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp), from);
}

void Transform::Rotate(const Vec3& eulerDeg, CallSite from) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    SetLocalRotation(localRotation_ * Quat::Euler(eulerDeg), from);
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read while the old parent is still linked; a dirty transform would otherwise work out its
    // world pose against the new one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        if (parent_) {
            Quat pr = parent_->rotation();
            Vec3 ps = parent_->lossyScale();
            localRotation_ = (pr.Inverse() * wr).Normalized();
            // Undoes UpdateWorld's product on each axis: world 6 under a parent's 2 gives local 3.
            // A parent axis of 0 cannot be divided by, so the world value becomes the local one.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
            localPosition_ = parent_->InverseTransformPoint(wp);
        } else {
            localRotation_ = wr;
            localScale_ = ws;
            localPosition_ = wp;
        }
    }
    MarkDirty();
    if (GameObject* go = gameObject()) go->RefreshActive(parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

void Transform::DetachChildren() {
    // Taking the whole list at once spares the search through the siblings that SetParent makes
    // for each child, and leaves this transform childless before RefreshActive runs.
    std::vector<Transform*> children = std::move(children_);
    children_.clear();
    for (Transform* c : children) {
        c->parent_ = nullptr;
        c->MarkDirty();
        if (GameObject* go = c->gameObject()) go->RefreshActive(true);
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::childCount() const {
    int n = 0;
    for (Transform* c : children_)
        if (!c->gameObject()->destroyed()) ++n;
    return n;
}

// The index skips destroyed children, as childCount does: with the first of three destroyed, 0
// gives the second. A negative index or one past the end gives null.
Transform* Transform::GetChild(int index) const {
    int n = 0;
    for (Transform* c : children_) {
        if (c->gameObject()->destroyed()) continue;
        if (n == index) return c;
        ++n;
    }
    return nullptr;
}

// Takes one name per round: "Frame/Label" finds Frame, then Label below it. The first match is
// final, so a later sibling of the same name is not searched. An empty path gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (!c->gameObject()->destroyed() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * Scale(worldScale_, local);
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    UpdateWorld();
    Vec3 l = worldRotation_.Inverse() * (world - worldPosition_);
    // An axis of world scale 0 has no inverse; it gives 0 rather than the infinity or NaN of a
    // division, which the setters would refuse.
    return {worldScale_.x != 0 ? l.x / worldScale_.x : 0.0f, worldScale_.y != 0 ? l.y / worldScale_.y : 0.0f,
            worldScale_.z != 0 ? l.z / worldScale_.z : 0.0f};
}

Vec3 Transform::TransformVector(const Vec3& local) const {
    UpdateWorld();
    return worldRotation_ * Scale(worldScale_, local);
}

Mat4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return Mat4::TRS(worldPosition_, worldRotation_, worldScale_);
}

}  // namespace bz
