// The navigation of one world: the mesh agents walk on and the crowd that moves them.
//
// The crowd advances in the world's physics steps (PhysicsStep), at the fixed step, so
// agents move the same whatever the frame rate and in step with the rigid bodies. It runs
// before the physics system in each step (SystemOrder), so a kinematic body on an agent
// follows it in the same step. Baking a mesh rebuilds the crowd at once: agents keep
// their places and destinations on the new mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"

class dtCrowd;

namespace bz {

class NavSystem : public WorldSystem {
public:
    NavSystem();
    ~NavSystem() override;

    // The world's navigation, made on first use.
    static NavSystem& Of(World& world);

    // The mesh agents walk on: the one set last by an owner still holding one; null when none.
    const NavMesh* mesh() const { return active_.get(); }
    // Each owner (a surface's id) holds at most one mesh; null removes the owner's mesh.
    void SetMesh(ObjectId owner, std::shared_ptr<NavMesh> mesh);

    // The nearest point of the mesh within maxDistance of point.
    bool SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const;

    int agentCount() const { return static_cast<int>(agents_.size()); }

    // Paths planned for a new destination, and destinations taken up by sliding the end of
    // the path an agent walks (a target that moved a little), since the world began.
    int64_t pathRequests() const { return pathRequests_; }
    int64_t retargets() const { return retargets_; }

    // Meshes baked from a piece's own colliders, relative to the piece, by a key of that
    // geometry and the bake settings: a surface whose piece matches one takes a moved copy
    // instead of baking. Kept across scene loads (a level reloads the same pieces).
    std::shared_ptr<NavMesh> FindSharedBake(uint64_t key) const;
    void KeepSharedBake(uint64_t key, std::shared_ptr<NavMesh> mesh);
    int sharedBakeCount() const { return static_cast<int>(shared_.size()); }
    static constexpr int kMaxSharedBakes = 16;

    SystemOrder order() const override { return SystemOrder::Navigation; }
    void PhysicsStep(float dt) override;
    void OnSceneUnloaded() override;

private:
    friend class NavMeshAgent;
    struct Owned {
        ObjectId owner;
        std::shared_ptr<NavMesh> mesh;
    };

    void Add(NavMeshAgent* agent);
    void Remove(NavMeshAgent* agent);
    void RebuildCrowd();
    void Place(NavMeshAgent& a);
    void Unplace(NavMeshAgent& a);
    void Prepare(NavMeshAgent& a);
    void Apply(NavMeshAgent& a, float dt);
    bool NearestToDestination(const Vec3& destination, uint64_t& ref, float nearest[3]);
    bool Retarget(NavMeshAgent& a, uint64_t ref, const float nearest[3]);

    struct Shared {
        uint64_t key = 0;
        std::shared_ptr<NavMesh> mesh;
    };
    std::vector<Owned> meshes_;
    std::vector<Shared> shared_;
    std::shared_ptr<NavMesh> active_;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    float crowdRadius_ = 0.0f;
    std::vector<Ref<NavMeshAgent>> agents_;
    std::vector<NavMeshAgent*> live_;  // this step's agents (kept for its capacity)
    int64_t pathRequests_ = 0;
    int64_t retargets_ = 0;
    // The crowd's longest corridor (DetourCrowd's path result size).
    static constexpr int kMaxCorridor = 256;
    struct DestinationQuery {
        bool valid = false;
        uint64_t mesh = 0;
        Vec3 point;
        uint64_t ref = 0;
        float nearest[3] = {};
        bool found = false;
    };
    DestinationQuery destinationCache_;
};

}  // namespace bz
