/*
 * Maps points between world space and screen pixels, and looks up the cameras that are enabled in
 * a world. Enabling and disabling hooks register the camera with its world, and the lookups read
 * that world's list. Both pixel conversions go through the same view and projection matrices,
 * which are rebuilt on every call from the transform and the public fields, so a changed field
 * takes effect at once.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace bz {

Camera* Camera::main() { return World::current() ? MainIn(*World::current()) : nullptr; }

Camera* Camera::MainIn(World& world) {
    for (Camera* c : ActiveIn(world))
        if (c->gameObject()->tag() == kMainTag) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::ActiveIn(World& world) { return world.EnabledList<Camera>(); }

const std::vector<Camera*>& Camera::active() {
    // The function returns a reference, so the case of no current world needs an empty list that
    // outlives the call.
    static const std::vector<Camera*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

Mat4 Camera::worldToCameraMatrix() const {
    return Mat4::TRS(transform()->position(), transform()->rotation(), Vec3::One()).Inverse();
}

Mat4 Camera::projectionMatrix(float aspect) const {
    float nearZ = std::max(nearClip, 1e-4f);
    // A far plane at or before the near one is pushed just past it: near 5 and far 2 give 5 to
    // 5.001.
    float farZ = std::max(farClip, nearZ + 1e-3f);
    if (orthographic) return Mat4::Orthographic(orthographicSize, aspect, nearZ, farZ);
    return Mat4::Perspective(Clamp(fieldOfView, 1e-3f, 179.0f), aspect, nearZ, farZ);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, int width, int height) const {
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    Vec3 local = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vec3 ndc = projectionMatrix(aspect).MultiplyPoint(local);
    // z comes from camera space, before the projection, so it stays a distance in world units. An
    // ndc.x of 0 on a width of 540 lands at pixel 270.
    return {(ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height, local.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return WorldToScreenPoint(world, Screen::width(), Screen::height()); }

Ray Camera::ScreenPointToRay(Vec2 pixel, int width, int height) const {
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    Mat4 inv = viewProjection(aspect).Inverse();
    // Pixel 135 of 540 gives 0.25 * 2 - 1 = -0.5; a screen without width uses the centre.
    float x = width > 0 ? pixel.x / width * 2.0f - 1.0f : 0.0f;
    float y = height > 0 ? pixel.y / height * 2.0f - 1.0f : 0.0f;
    // The ray starts on the near plane, not at the camera's position, so distances along it count
    // from there.
    Vec3 nearP = inv.MultiplyPoint({x, y, -1.0f});
    Vec3 farP = inv.MultiplyPoint({x, y, 1.0f});
    return {nearP, (farP - nearP).Normalized()};
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const { return ScreenPointToRay(pixel, Screen::width(), Screen::height()); }

void Camera::OnEnable() { world()->Enable(this); }

void Camera::OnDisable() { world()->Disable(this); }

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView, Range(1, 179, "degrees"))
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize, Range(0.001, 100000, "units"))
        .Field("nearClip", &Camera::nearClip, Range(0.0001, 100000, "units"))
        .Field("farClip", &Camera::farClip, Range(0.001, 1000000, "units"))
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

}  // namespace bz
