#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace bz {

namespace {
uint64_t g_stampCounter = 0;
}

Transform::Transform() { isTransform_ = true; }

void Transform::MarkDirty() {
    dirty_ = true;
    stamp_ = ++g_stampCounter;
    for (Transform* c : children_) c->MarkDirty();
}

uint64_t Transform::changeStamp() const { return stamp_; }

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    if (parent_) {
        parent_->UpdateWorld();
        worldRotation_ = (parent_->worldRotation_ * localRotation_).Normalized();
        worldScale_ = Scale(parent_->worldScale_, localScale_);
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

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = q.Normalized();
    MarkDirty();
}

void Transform::RestoreLocalRotation(const Quat& stored) {
    localRotation_ = stored;
    MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}

void Transform::SetPosition(const Vec3& p) {
    if (parent_) {
        SetLocalPosition(parent_->InverseTransformPoint(p));
    } else {
        SetLocalPosition(p);
    }
}

void Transform::SetRotation(const Quat& q) {
    if (parent_) {
        SetLocalRotation(parent_->rotation().Inverse() * q);
    } else {
        SetLocalRotation(q);
    }
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetRotation(q);
    SetPosition(p);
}

void Transform::LookAt(const Vec3& point, const Vec3& worldUp) {
    Vec3 dir = point - position();
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::Rotate(const Vec3& eulerDeg) { SetLocalRotation(localRotation_ * Quat::Euler(eulerDeg)); }

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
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

Transform* Transform::GetChild(int index) const {
    int n = 0;
    for (Transform* c : children_) {
        if (c->gameObject()->destroyed()) continue;
        if (n == index) return c;
        ++n;
    }
    return nullptr;
}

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
