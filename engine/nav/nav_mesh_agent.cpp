/*
 * Records what an agent is asked to do and signs it up with its world's NavSystem, which does the
 * walking. SetDestination and ResetPath only set state here; NavSystem, a friend, reads it in its
 * next physics step. Enabling joins the system and disabling leaves it, so system_ is null in
 * between.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"

namespace bz {

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    t.Base<Component>()
        .Field("speed", &NavMeshAgent::speed, Range(0.0, 100.0, "units/s"))
        .Field("acceleration", &NavMeshAgent::acceleration, Range(0.0, 1000.0, "units/s²"))
        .Field("angularSpeed", &NavMeshAgent::angularSpeed, Range(0.0, 10000.0, "degrees/s"))
        .Field("radius", &NavMeshAgent::radius, Range(0.01, 10.0, "units"))
        .Field("height", &NavMeshAgent::height, Range(0.01, 20.0, "units"))
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance, Range(0.0, 100.0, "units"))
        .Field("baseOffset", &NavMeshAgent::baseOffset, Unit("units"))
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Method("ResetPath", &NavMeshAgent::ResetPath);
}

bool NavMeshAgent::SetDestination(const Vec3& p) {
    // Measured from the last accepted point, so slow drift adds up: moves to 0.02 and 0.04 are
    // ignored, 0.06 is accepted.
    if (!hasDestination_ || (p - destination_).SqrLength() >= kRepathDistance * kRepathDistance) {
        destination_ = p;
        hasDestination_ = true;
        destinationDirty_ = true;
    }
    return system_ && system_->mesh();
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    // Dirty without a destination tells the next step to clear the crowd's move target.
    destinationDirty_ = true;
    hasPath_ = false;
    pathPending_ = false;
    remaining_ = 0.0f;
}

void NavMeshAgent::Warp(const Vec3& p) {
    transform()->SetPosition(p);
    // Forces a new placement even when the move is too small for NavSystem to notice.
    warped_ = true;
}

void NavMeshAgent::OnEnable() {
    if (!world()) return;
    system_ = &NavSystem::Of(*world());
    system_->Add(this);
}

void NavMeshAgent::OnDisable() {
    if (system_) system_->Remove(this);
    system_ = nullptr;
}

}  // namespace bz
