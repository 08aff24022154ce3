// Physics settings and queries: gravity, the layer collision matrix, raycasts and overlap
// tests. Settings and queries act on the current world's (World::current()): a new world
// starts with the defaults below and the project's layer matrix, whatever another world set.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace bz {

class Collider;
class Rigidbody;
class Transform;
class World;

// The physics settings of one world.
struct PhysicsSettings {
    // Acceleration of every body that uses gravity, units per second squared.
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Whether raycasts and overlap tests report trigger colliders.
    bool queriesHitTriggers = true;
    // Bit b of layerMasks[a] is set when layer a meets layer b.
    uint32_t layerMasks[32];
    // Bumped by every change of the matrix, so the world's physics can refresh its pairs.
    uint64_t layerMatrixVersion = 1;
    // Starts from the project's matrix: every pair meets, unless a physics.json was loaded
    // with no world current (see Physics::LoadLayerMatrix).
    PhysicsSettings();
};

struct RaycastHit {
    Vec3 point;             // world position of the hit
    Vec3 normal;            // surface normal there, unit length
    float distance = 0.0f;  // from the ray's origin, world units
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The current world's settings (PhysicsSettings); with no world current the defaults
    // read and setting does nothing.
    static Vec3 gravity();
    static void SetGravity(const Vec3& gravity);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // A given world's settings (its physics reads them while it steps).
    static PhysicsSettings& SettingsOf(World& world);

    // The closest collider on the ray within maxDistance whose layer is in layerMask.
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                        int layerMask = kAllLayers);
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kAllLayers);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        int layerMask = kAllLayers);
    // Every enabled collider touching the sphere whose layer is in layerMask; out is cleared
    // first. Returns the count.
    static int OverlapSphere(const Vec3& centre, float radius, int layerMask, std::vector<Collider*>& out);

    // Builds colliders and bodies added since the last step and pushes moved transforms into
    // the physics world now (every step and query does this anyway).
    static void SyncTransforms();

    // The layer collision matrix: whether colliders on layers a and b meet at all, for
    // contacts and for triggers. A world starts with the project's matrix.
    static void SetLayerCollision(int a, int b, bool collide);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true) { SetLayerCollision(a, b, !ignore); }
    static bool GetLayerCollision(int a, int b);
    // Every layer meets every layer again (in the current world).
    static void ResetLayerMatrix();
    // Reads {"ignore": [[a, b], ...]} (layer numbers 0..31) over a reset matrix into the
    // current world's settings; with no world current, as the project's matrix that new
    // worlds start with. Returns the problem ("physics.json: ignore[2]: layer 40 is not in
    // 0..31"), empty on success; on a problem the matrix is left as it was. A missing file
    // is not a problem.
    static std::string LoadLayerMatrix(const std::string& path);
    // Bit b of the result is set when layer b meets layer a.
    static uint32_t LayerCollisionMask(int a);
    // Bumped by every change of the current world's matrix.
    static uint64_t layerMatrixVersion();
};

}  // namespace bz
