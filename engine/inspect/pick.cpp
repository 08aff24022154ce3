/*
 * Finds the object under a pixel by comparing distances along a camera ray. The physics raycast
 * sets the first candidate, then the world boxes of active renderers with a mesh replace it when
 * nearer. When nothing is met, the object stays null and the distance is maxDistance.
 */
#include "engine/inspect/pick.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"

namespace bz::inspect {

std::optional<float> RayBoxDistance(const Ray& ray, const Bounds& box) {
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const Vec3 lo = box.min(), hi = box.max();
    const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
    // Starting enter at 0 gives 0 for an origin inside the box and rejects a box behind it, whose
    // leave is negative.
    float enter = 0.0f, leave = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of planes never crosses them, so it only has to start
        // between them; dividing could give NaN.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return std::nullopt;
            continue;
        }
        float a = (mn[i] - o[i]) / d[i], b = (mx[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        // With origin x 0, direction x 1 and a box from 2 to 4, this axis narrows the range to 2
        // to 4.
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return std::nullopt;
    }
    return enter;
}

Pick PickAlongRay(World& world, const Ray& ray, float maxDistance) {
    Pick best;
    best.distance = maxDistance;
    RaycastHit hit;
    if (Physics::Raycast(ray.origin, ray.direction, maxDistance, hit) && hit.collider) {
        best.object = hit.collider->gameObject();
        best.distance = hit.distance;
    }
    for (MeshRenderer* r : MeshRenderer::ActiveIn(world)) {
        if (!r->gameObject()->activeInHierarchy() || !r->mesh) continue;
        std::optional<float> d = RayBoxDistance(ray, r->worldBounds());
        if (d && *d < best.distance) {
            best.object = r->gameObject();
            best.distance = *d;
        }
    }
    return best;
}

Pick PickAtPixel(World& world, const Camera& camera, Vec2 pixel, int width, int height) {
    return PickAlongRay(world, camera.ScreenPointToRay(pixel, width, height));
}

}  // namespace bz::inspect
