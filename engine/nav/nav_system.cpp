#include "engine/nav/nav_system.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/nav/detail/detour_mesh.h"

namespace bz {

namespace {

// How far around an agent's object its place on the mesh is looked for.
void PlacementExtents(const NavMeshAgent& a, float out[3]) {
    out[0] = out[2] = std::max(0.5f, a.radius * 2.0f);
    out[1] = std::max(0.5f, a.height * 0.5f);
}
// How far around a destination the nearest point of the mesh is looked for.
constexpr float kDestinationExtents[3] = {4.0f, 4.0f, 4.0f};
// Closer than this to the end of its path, an agent has arrived whatever its stopping distance.
constexpr float kArriveDistance = 0.05f;
// An agent on a path that has come no nearer its end by kStalledProgress units in
// kStalledSeconds has stopped short of it (others stand there and push it about, or the
// slow-down near the end never quite gets there): it has arrived as far as it will.
constexpr float kStalledProgress = 0.02f;
constexpr float kStalledSeconds = 1.0f;
// A destination that moved less than this from the one being walked to slides the end of the
// agent's path there instead of planning a new path; farther moves plan afresh.
constexpr float kRetargetDistance = 1.0f;
// A code move of the object farther than this puts the agent where the object is.
constexpr float kMovedByCode = 1e-3f;

Vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

float Dist(const float* a, const float* b) { return (ToVec(a) - ToVec(b)).Length(); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= maxDegrees || angle < 1e-4f) return to;
    // With 90 degrees to go and 2.4 allowed, the turn covers 2.4 / 90, about 0.027 of the way.
    return Slerp(from, to, maxDegrees / angle);
}

// Units along the agent's path: its corners, then on to the end of its corridor.
float PathLeft(const dtCrowdAgent& ag) {
    float d = 0.0f;
    const float* prev = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        d += Dist(prev, &ag.cornerVerts[i * 3]);
        prev = &ag.cornerVerts[i * 3];
    }
    // The crowd holds just the next few corners. Unless the last one is flagged as the path's end,
    // the rest counts as a straight line, so a long winding path reads shorter than it is.
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
        d += Dist(prev, ag.corridor.getTarget());
    return d;
}

}  // namespace

NavSystem::NavSystem() = default;

// Runs before the members are destroyed, while active_ still holds the mesh the crowd points into.
NavSystem::~NavSystem() { dtFreeCrowd(crowd_); }

NavSystem& NavSystem::Of(World& world) {
    if (NavSystem* s = world.FindSystem<NavSystem>()) return *s;
    return *world.AddSystem<NavSystem>();
}

void NavSystem::SetMesh(ObjectId owner, std::shared_ptr<NavMesh> mesh) {
    // Setting a mesh moves its owner to the back, and the back is active: after A then B, setting
    // A again makes A active, and removing A returns to B.
    std::erase_if(meshes_, [&](const Owned& o) { return o.owner == owner; });
    if (mesh) meshes_.push_back({owner, std::move(mesh)});
    std::shared_ptr<NavMesh> next = meshes_.empty() ? nullptr : meshes_.back().mesh;
    // The active mesh is unchanged, so the crowd and its paths are kept.
    if (next == active_) return;
    // The crowd points into the old mesh: it goes first.
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    for (const Ref<NavMeshAgent>& r : agents_)
        if (NavMeshAgent* a = r.get()) {
            // The index belonged to the freed crowd. The agent is placed afresh in a later step.
            a->crowdIndex_ = -1;
            a->triedMesh_ = 0;
        }
    active_ = std::move(next);
}

std::shared_ptr<NavMesh> NavSystem::FindSharedBake(uint64_t key) const {
    for (const Shared& b : shared_)
        if (b.key == key) return b.mesh;
    return nullptr;
}

void NavSystem::KeepSharedBake(uint64_t key, std::shared_ptr<NavMesh> mesh) {
    // Replaces a bake with the same key; with a null mesh the key is just forgotten.
    std::erase_if(shared_, [&](const Shared& b) { return b.key == key; });
    if (!mesh) return;
    // When full, the bake kept longest goes, however recently it was found. Surfaces hold moved
    // copies of their own and are not affected.
    if (static_cast<int>(shared_.size()) >= kMaxSharedBakes) shared_.erase(shared_.begin());
    shared_.push_back({key, std::move(mesh)});
}

bool NavSystem::SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const {
    return active_ && active_->SamplePosition(point, maxDistance, hit);
}

void NavSystem::Add(NavMeshAgent* agent) {
    // Placement waits for the next PhysicsStep, since there may be no mesh or crowd yet.
    agent->crowdIndex_ = -1;
    agent->triedMesh_ = 0;
    agents_.push_back(agent);
}

void NavSystem::Remove(NavMeshAgent* agent) {
    // Gives the slot back; otherwise the crowd would go on steering others around an agent that is
    // gone.
    Unplace(*agent);
    std::erase_if(agents_, [&](const Ref<NavMeshAgent>& r) { return r.id() == agent->id(); });
}

// Needs an active mesh. The new crowd starts empty, so every agent loses its slot; PhysicsStep
// places them again right after, and Place has their destinations requested anew.
void NavSystem::RebuildCrowd() {
    float radius = 1.0f;
    for (const Ref<NavMeshAgent>& r : agents_)
        if (NavMeshAgent* a = r.get()) {
            radius = std::max(radius, a->radius);
            a->crowdIndex_ = -1;
            a->triedMesh_ = 0;
        }
    // Doubling keeps rebuilds rare: 65 agents give 128 slots, 129 give 256.
    int capacity = 64;
    while (capacity < static_cast<int>(agents_.size())) capacity *= 2;
    dtFreeCrowd(crowd_);
    crowd_ = dtAllocCrowd();
    // The crowd sizes its searches by this radius at init, so a wider agent later needs a rebuild.
    if (!crowd_ || !crowd_->init(capacity, radius, active_->impl().mesh)) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        // Without a crowd the step ends early, and the next step tries again.
        return;
    }
    capacity_ = capacity;
    crowdRadius_ = radius;
    live_.reserve(static_cast<size_t>(capacity));  // no growth in the frames that follow
    destinationCache_.valid = false;
    // A middle setting of the velocity sampling: good avoidance at a modest cost.
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    // Slot 0 is the one ParamsOf picks with obstacleAvoidanceType.
    crowd_->setObstacleAvoidanceParams(0, &avoid);
}

namespace {

// maxSpeed is passed apart from a.speed because Prepare lowers it while braking.
dtCrowdAgentParams ParamsOf(const NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.01f, a.radius);
    p.height = std::max(0.01f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, maxSpeed);
    // Both ranges grow with the agent: radius 0.5 looks 6 units for neighbours and 15 for
    // shortcuts.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = nullptr;
    return p;
}

}  // namespace

void NavSystem::Place(NavMeshAgent& a) {
    Transform* t = a.transform();
    // A failed placement is not tried again until the mesh or the transform changes, which spares
    // a search each step for agents away from the mesh.
    if (a.triedMesh_ == active_->version() && a.triedStamp_ == t->changeStamp()) return;
    // The object sits baseOffset above the mesh, so the search starts that much lower.
    Vec3 p = t->position() - Vec3{0.0f, a.baseOffset, 0.0f};
    const float centre[3] = {p.x, p.y, p.z};
    float extents[3];
    PlacementExtents(a, extents);
    const NavMesh::Impl& m = active_->impl();
    dtPolyRef ref = 0;
    float nearest[3];
    int index = -1;
    // The search also succeeds when no polygon is in range, leaving ref at 0, so both are tested.
    if (dtStatusSucceed(m.query->findNearestPoly(centre, extents, &m.filter, &ref, nearest)) && ref) {
        dtCrowdAgentParams params = ParamsOf(a, a.speed);
        index = crowd_->addAgent(nearest, &params);
    }
    // Either no polygon was near or the crowd had no free slot.
    if (index < 0) {
        a.triedMesh_ = active_->version();
        a.triedStamp_ = t->changeStamp();
        return;
    }
    a.crowdIndex_ = index;
    a.appliedSpeed_ = a.speed;
    a.appliedAcceleration_ = a.acceleration;
    a.appliedRadius_ = a.radius;
    a.appliedHeight_ = a.height;
    // A new slot has no move target, so a destination held from before must be requested again.
    a.destinationDirty_ = a.hasDestination_;
    a.stopApplied_ = false;
    // Must equal the object's position, or Prepare would take the difference for a move by code
    // and place the agent again.
    a.written_ = ToVec(nearest) + Vec3{0.0f, a.baseOffset, 0.0f};
    t->SetPosition(a.written_);
}

// Clears what belongs to the slot but keeps the destination, so the agent resumes it once placed
// again.
void NavSystem::Unplace(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0 && crowd_) crowd_->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    a.triedMesh_ = 0;
    a.velocity_ = {};
    a.hasPath_ = false;
    a.pathPending_ = false;
    a.destinationDirty_ = a.hasDestination_;
}

void NavSystem::Prepare(NavMeshAgent& a) {
    if (a.warped_ || (a.transform()->position() - a.written_).Length() > kMovedByCode) {
        a.warped_ = false;
        Unplace(a);
        Place(a);
        if (a.crowdIndex_ < 0) return;
    }
    float maxSpeed = a.speed;
    if (a.autoBraking && a.hasPath_ && !a.pathPending_ && std::isfinite(a.remaining_)) {
        float d = std::max(0.0f, a.remaining_ - a.stoppingDistance);
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * std::max(0.0f, a.acceleration) * d));
    }
    if (maxSpeed != a.appliedSpeed_ || a.acceleration != a.appliedAcceleration_ || a.radius != a.appliedRadius_ ||
        a.height != a.appliedHeight_) {
        dtCrowdAgentParams params = ParamsOf(a, maxSpeed);
        crowd_->updateAgentParameters(a.crowdIndex_, &params);
        a.appliedSpeed_ = maxSpeed;
        a.appliedAcceleration_ = a.acceleration;
        a.appliedRadius_ = a.radius;
        a.appliedHeight_ = a.height;
    }

    if (a.isStopped) {
        if (!a.stopApplied_) {
            crowd_->resetMoveTarget(a.crowdIndex_);
            a.stopApplied_ = true;
            a.hasPath_ = false;
            a.pathPending_ = false;
        }
        return;
    }
    if (a.stopApplied_) {
        a.stopApplied_ = false;
        a.destinationDirty_ = a.hasDestination_;
    }
    if (!a.destinationDirty_) return;
    a.destinationDirty_ = false;
    if (!a.hasDestination_) {
        crowd_->resetMoveTarget(a.crowdIndex_);
        a.hasPath_ = a.pathPending_ = false;
        a.remaining_ = 0.0f;
        return;
    }
    uint64_t ref = 0;
    float nearest[3];
    const bool onMesh = NearestToDestination(a.destination_, ref, nearest);
    if (onMesh && a.hasPath_ && Retarget(a, ref, nearest)) {
        a.target_ = ToVec(nearest);
        // The end moved: nearness to the old one says nothing of the new.
        a.stalledSeconds_ = 0.0f;
        a.nearestRemaining_ = std::numeric_limits<float>::infinity();
        ++retargets_;
        return;
    }
    if (onMesh && crowd_->requestMoveTarget(a.crowdIndex_, static_cast<dtPolyRef>(ref), nearest)) {
        ++pathRequests_;
        a.hasPath_ = true;
        a.pathPending_ = true;
        a.stalledSeconds_ = 0.0f;
        a.nearestRemaining_ = std::numeric_limits<float>::infinity();
        a.target_ = ToVec(nearest);
    } else {
        crowd_->resetMoveTarget(a.crowdIndex_);
        a.hasPath_ = a.pathPending_ = false;
    }
    a.remaining_ = std::numeric_limits<float>::infinity();
}

bool NavSystem::NearestToDestination(const Vec3& destination, uint64_t& ref, float nearest[3]) {
    // Chasers of one target ask for the same point in a step: the mesh is searched once.
    if (destinationCache_.valid && destinationCache_.mesh == active_->version() &&
        destinationCache_.point == destination) {
        ref = destinationCache_.ref;
        std::copy_n(destinationCache_.nearest, 3, nearest);
        return destinationCache_.found;
    }
    const float centre[3] = {destination.x, destination.y, destination.z};
    const NavMesh::Impl& m = active_->impl();
    dtPolyRef found = 0;
    const bool ok = dtStatusSucceed(m.query->findNearestPoly(centre, kDestinationExtents, &m.filter, &found, nearest)) &&
                    found != 0;
    ref = found;
    // A failed search is remembered too. Just one point is held, so agents asking for two points
    // in turn search each time.
    destinationCache_ = {true, active_->version(), destination, found, {nearest[0], nearest[1], nearest[2]}, ok};
    return ok;
}

// The corridor may already be altered when this returns false, so the caller must follow with a
// full request or a reset, as Prepare does.
bool NavSystem::Retarget(NavMeshAgent& a, uint64_t ref, const float nearest[3]) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    if (!ag || ag->targetReplan) return false;
    const NavMesh::Impl& m = active_->impl();
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_VALID: {
            dtPathCorridor& c = ag->corridor;
            if (dtVdistSqr(c.getTarget(), nearest) > kRetargetDistance * kRetargetDistance) return false;
            if (!c.moveTargetPosition(nearest, m.query, &m.filter)) return false;
            // Slid short of the point (a wall in between) or ended in another polygon: plan afresh.
            if (c.getLastPoly() != ref || dtVdist2DSqr(c.getTarget(), nearest) > 1e-8f) return false;
            dtPolyRef path[kMaxCorridor];
            const int n = std::min(c.getPathCount(), kMaxCorridor);
            // Copied out first because getPath points into the array that setCorridor writes.
            std::copy_n(c.getPath(), n, path);
            c.setCorridor(nearest, path, n);  // the point itself, height and all
            break;
        }
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            // The path being found ends in the target's polygon and takes up the point when it lands.
            if (ref != ag->targetRef || dtVdistSqr(ag->targetPos, nearest) > kRetargetDistance * kRetargetDistance)
                return false;
            break;
        // An agent placed in a rebuilt crowd can still have hasPath_ set from the old one. Its new
        // slot has no target, so it ends here and gets a full request.
        default:
            return false;
    }
    // The crowd checks the corridor's end against targetRef and replans towards targetPos, so both
    // must follow the slide.
    ag->targetRef = static_cast<dtPolyRef>(ref);
    dtVcopy(ag->targetPos, nearest);
    return true;
}

void NavSystem::Apply(NavMeshAgent& a, float dt) {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
    Vec3 pos = ToVec(ag->npos);
    if (a.hasPath_) {
        switch (ag->targetState) {
            case DT_CROWDAGENT_TARGET_VALID: {
                a.pathPending_ = false;
                a.remaining_ = PathLeft(*ag);
                if (a.remaining_ < a.nearestRemaining_ - kStalledProgress) {
                    a.nearestRemaining_ = a.remaining_;
                    a.stalledSeconds_ = 0.0f;
                } else {
                    a.stalledSeconds_ += dt;
                }
                if (a.remaining_ <= std::max(a.stoppingDistance, kArriveDistance) ||
                    a.stalledSeconds_ >= kStalledSeconds) {
                    crowd_->resetMoveTarget(a.crowdIndex_);
                    a.hasPath_ = false;
                    a.stalledSeconds_ = 0.0f;
                }
                break;
            }
            case DT_CROWDAGENT_TARGET_FAILED:
            case DT_CROWDAGENT_TARGET_NONE:
                a.hasPath_ = a.pathPending_ = false;
                a.remaining_ = std::numeric_limits<float>::infinity();
                break;
            default:
                a.pathPending_ = true;
                break;
        }
    } else if (a.hasDestination_ && std::isfinite(a.remaining_)) {
        a.remaining_ = Distance(pos, a.target_);
    }

    a.velocity_ = ToVec(ag->vel);
    Transform* t = a.transform();
    a.written_ = pos + Vec3{0.0f, a.baseOffset, 0.0f};
    Vec3 flat{a.velocity_.x, 0.0f, a.velocity_.z};
    if (a.updateRotation && flat.Length() > 0.05f) {
        Quat turned = RotateTowards(t->rotation(), Quat::LookRotation(flat), a.angularSpeed * dt);
        t->SetPositionAndRotation(a.written_, turned);
    } else {
        t->SetPosition(a.written_);
    }
}

void NavSystem::PhysicsStep(float dt) {
    // Each agent is looked up once a step; nothing in the step destroys one.
    live_.clear();
    // The predicate runs once per entry, so one pass both drops dead agents and lists each live
    // one.
    std::erase_if(agents_, [&](const Ref<NavMeshAgent>& r) {
        NavMeshAgent* a = r.get();
        if (a) live_.push_back(a);
        return !a;
    });
    if (!active_) return;
    float radius = 0.0f;
    for (const NavMeshAgent* a : live_) radius = std::max(radius, a->radius);
    // Rebuilds for a missing crowd, more agents than slots or a wider agent. It does not shrink
    // when agents leave.
    if (!crowd_ || static_cast<int>(agents_.size()) > capacity_ || radius > crowdRadius_) RebuildCrowd();
    if (!crowd_) return;
    for (NavMeshAgent* a : live_) {
        if (a->crowdIndex_ < 0) Place(*a);
        // Tested again because Place can fail. An agent just placed has its destination requested
        // in this same step.
        if (a->crowdIndex_ >= 0) Prepare(*a);
    }
    // All requests go in before the update and all results are read after it, so agents steer by
    // the same moment.
    crowd_->update(dt, nullptr);
    for (NavMeshAgent* a : live_)
        if (a->crowdIndex_ >= 0) Apply(*a, dt);
}

void NavSystem::OnSceneUnloaded() {
    std::erase_if(agents_, [](const Ref<NavMeshAgent>& r) { return !r; });
    std::vector<Owned> kept;
    for (Owned& o : meshes_)
        if (Object::Resolve(o.owner)) kept.push_back(std::move(o));
    meshes_.clear();
    // Re-set the newest survivor (or none), so the crowd follows.
    if (kept.empty()) {
        // With no entries left this clears the active mesh and frees the crowd.
        SetMesh({}, nullptr);
    } else {
        meshes_ = std::move(kept);
        Owned last = meshes_.back();
        // Puts the same entry back at the end. If it was already the active mesh, the crowd
        // carries on undisturbed.
        SetMesh(last.owner, last.mesh);
    }
}

}  // namespace bz
