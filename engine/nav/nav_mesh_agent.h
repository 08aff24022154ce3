// A character that walks the navigation mesh to a destination, with the other agents of
// its world in one crowd (they steer around each other). The agent moves its object: the
// position on the mesh (plus baseOffset) and a turn towards where it is going.
//
// Movement happens in the world's physics steps (NavSystem), so SetDestination from an
// Update takes effect in the next frame's steps. An agent that is not on a mesh (none
// baked, or its object is away from it) stands still; once a mesh is under it, it walks.
// Moving the object by code puts the agent where the object now is.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"

namespace bz {

class NavSystem;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             // units per second, at most
    float acceleration = 8.0f;      // units per second squared
    float angularSpeed = 120.0f;    // degrees per second the object turns towards its motion
    float radius = 0.5f;            // units; what other agents keep clear of
    float height = 2.0f;            // units
    float stoppingDistance = 0.0f;  // units from the destination where the agent stops
    float baseOffset = 0.0f;        // units the object's position sits above the mesh
    bool autoBraking = true;        // slows down so as to stop at the stopping distance
    bool updateRotation = true;     // turns the object towards its motion
    bool isStopped = false;         // holds the agent where it is, keeping its destination

    static void Reflect(TypeBuilder<NavMeshAgent>& t);

    // Walks to the point of the mesh nearest to p. Cheap every frame: a point less than
    // kRepathDistance from the last one asked for changes nothing, and a point that moved a
    // little (a chased target) slides the end of the path instead of planning a new one. False when the world has
    // no mesh to walk on (the destination is kept for when one is baked).
    bool SetDestination(const Vec3& p);
    // Forgets the destination; the agent slows to a stop.
    void ResetPath();
    // Puts the agent (and its object) at p at once.
    void Warp(const Vec3& p);

    const Vec3& destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // Heading for a destination along a path (false once it has arrived).
    bool hasPath() const { return hasPath_; }
    // The path to the destination is still being found.
    bool pathPending() const { return pathPending_; }
    // The crowd has taken up the destination and the agent is done with it: it stands at
    // the nearest point of the mesh it could reach, or no path was found. An agent off the
    // mesh never arrives.
    bool hasArrived() const { return hasDestination_ && !destinationDirty_ && !hasPath_ && !pathPending_ && crowdIndex_ >= 0; }
    // Units left along the path; 0 without a destination, infinity while unknown.
    float remainingDistance() const { return remaining_; }
    // Units per second, world space.
    Vec3 velocity() const { return velocity_; }
    // Standing on a mesh, in the crowd.
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }

    static constexpr float kRepathDistance = 0.05f;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavSystem;

    NavSystem* system_ = nullptr;
    int crowdIndex_ = -1;
    Vec3 destination_;
    bool hasDestination_ = false;
    bool destinationDirty_ = false;
    bool hasPath_ = false;
    bool pathPending_ = false;
    bool stopApplied_ = false;
    float remaining_ = 0.0f;
    float stalledSeconds_ = 0.0f;    // on a path without coming nearer its end (held short of it)
    float nearestRemaining_ = 0.0f;  // the nearest it has come to the end of this path
    Vec3 velocity_;
    Vec3 target_;   // the destination's nearest point on the mesh
    Vec3 written_;  // where the agent last put its object
    bool warped_ = false;
    uint64_t triedMesh_ = 0;   // mesh version of the last failed placement
    uint64_t triedStamp_ = 0;  // transform stamp at that time
    float appliedSpeed_ = -1.0f;
    float appliedAcceleration_ = -1.0f;
    float appliedRadius_ = -1.0f;
    float appliedHeight_ = -1.0f;
};

}  // namespace bz
