// Bakes a navigation mesh from the static colliders (colliders with no rigid body) of
// chosen layers inside a box, for the agents of its world. Box colliders are baked as
// they are; spheres and upright capsules as eight-sided prisms around them, lying
// capsules as boxes. Triggers and disabled colliders are left out.
//
// The box is axis-aligned, centred at the object's position plus center. Baking runs at
// the first frame when bakeOnStart is set (once every collider of the scene exists), and
// whenever BuildNavMesh is called: an arena laid during play is baked after it is laid.
//
// With collectObjects Children the surface bakes only its own object's colliders and
// those below it: the mesh then depends only on the piece, so it is baked relative to the
// surface, kept by the world's navigation, and every later copy of the piece (or one
// prepared from its template at scene load with Prebake) takes a moved copy in a fraction
// of a millisecond instead of baking.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh.h"

namespace bz {

class Template;
class World;

enum class NavCollectObjects { Volume = 0, Children = 1 };

class NavMeshSurface : public Component {
public:
    int layerMask = -1;                 // bit per layer whose colliders are baked
    Vec3 center;                        // of the box, from the object's position
    Vec3 size{60.0f, 20.0f, 60.0f};     // units
    bool bakeOnStart = true;
    float agentRadius = 0.5f;           // units
    float agentHeight = 2.0f;           // units
    float maxClimb = 0.4f;              // units
    float maxSlope = 45.0f;             // degrees
    float voxelSize = 0.2f;             // units; finer is slower
    NavCollectObjects collectObjects = NavCollectObjects::Volume;  // every collider in the box, or only its own

    static void Reflect(TypeBuilder<NavMeshSurface>& t);

    // Bakes from the colliders now and hands the mesh to the world's agents. On failure
    // (nothing walkable) the surface holds no mesh and bakeError() says why.
    void BuildNavMesh();
    // Bakes from the given triangles instead of the colliders.
    bool BuildNavMesh(const NavGeometry& geometry);
    // Drops the mesh; the agents stand still.
    void RemoveData();
    // The static colliders of the layers in the box, as bake input.
    void CollectGeometry(NavGeometry& out) const;
    // Bakes the meshes of the Children surfaces in a template (as laid with no rotation)
    // for the world's navigation, so that laying the template later costs no bake.
    // Returns how many surfaces were prepared (already kept ones count too).
    static int Prebake(World& world, const Template& piece);
    // Whether the last bake took a kept mesh instead of baking.
    bool lastBakeShared() const { return shared_; }

    const std::shared_ptr<NavMesh>& navMesh() const { return mesh_; }
    const std::string& bakeError() const { return error_; }
    // Wall-clock milliseconds the last bake took (collecting and baking).
    double lastBakeMilliseconds() const { return bakeMs_; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    NavBakeSettings Settings() const;
    bool Bake(const NavGeometry& geometry);
    // The key of a Children bake: the geometry (relative to the surface) and the settings.
    uint64_t SharedKey(const NavGeometry& relative) const;
    // Bakes (or takes the kept bake of) relative geometry, placed at origin.
    bool BakeShared(const NavGeometry& relative, const Vec3& origin);

    std::shared_ptr<NavMesh> mesh_;
    std::string error_;
    double bakeMs_ = 0.0;
    bool shared_ = false;
};

}  // namespace bz
