// The pick mode's choice: the object under a point of the screen, the nearest that a ray
// from the camera through that point meets, among the physics world's colliders and the
// renderers' world bounds (so objects without a collider can be picked too).
#pragma once

#include <optional>

#include "engine/math/vec.h"
#include "engine/render/bounds.h"
#include "engine/render/camera.h"

namespace bz {
class World;
class GameObject;
}  // namespace bz

namespace bz::inspect {

// Where along the ray (world units from its origin) it enters the box, 0 when it starts
// inside; none when it misses.
std::optional<float> RayBoxDistance(const Ray& ray, const Bounds& box);

struct Pick {
    GameObject* object = nullptr;
    float distance = 0.0f;
};
// The nearest object along ray; a collider hit wins over a renderer box at the same distance.
Pick PickAlongRay(World& world, const Ray& ray, float maxDistance = 1000.0f);
// Through the camera at a screen pixel (origin bottom-left) of a width x height screen.
Pick PickAtPixel(World& world, const Camera& camera, Vec2 pixel, int width, int height);

}  // namespace bz::inspect
