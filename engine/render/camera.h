// A camera: what part of the world is drawn, and how the screen is cleared first.
// Looks along its object's +z with +y up. Screen points are pixels with the origin at the
// bottom-left, y up.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/math/mat4.h"

namespace bz {

enum class CameraClear {
    Sky,         // the sky gradient of the scene's RenderEnvironment
    SolidColor,  // backgroundColor
    DepthOnly,   // keeps what earlier cameras drew
};

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    static constexpr const char* kMainTag = "MainCamera";

    float fieldOfView = 60.0f;      // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units (orthographic)
    float nearClip = 0.3f;          // world units
    float farClip = 1000.0f;        // world units
    int cullingMask = -1;           // bit n set: objects on layer n are drawn
    CameraClear clearFlags = CameraClear::Sky;
    ColorRGBA backgroundColor = ColorRGBA::Hex(0x3a6ea5);
    float depth = 0.0f;             // cameras draw in increasing depth; later ones on top

    // The enabled camera whose object is tagged "MainCamera" (the first enabled), or null.
    static Camera* main();
    static Camera* MainIn(World& world);
    // Every enabled camera on an active object of the current world (or of `world`), in
    // enabling order.
    static const std::vector<Camera*>& active();
    static const std::vector<Camera*>& ActiveIn(World& world);

    bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(cullingMask) >> layer) & 1u); }

    // World to camera space (the inverse of the camera's position and rotation; scale ignored).
    Mat4 worldToCameraMatrix() const;
    // Camera space to clip space for a view of width / height = aspect.
    Mat4 projectionMatrix(float aspect) const;
    Mat4 viewProjection(float aspect) const { return projectionMatrix(aspect) * worldToCameraMatrix(); }

    // Pixels (origin bottom-left) of a world point on a screen of width × height, z = depth
    // along the camera's forward in world units (negative behind the camera).
    Vec3 WorldToScreenPoint(const Vec3& world, int width, int height) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The ray from the camera through a screen pixel (origin bottom-left).
    Ray ScreenPointToRay(Vec2 pixel, int width, int height) const;
    Ray ScreenPointToRay(Vec2 pixel) const;

    static void Reflect(TypeBuilder<Camera>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
};

}  // namespace bz
