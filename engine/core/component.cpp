/*
 * Passes a component's requests on to the world of its game object. Routines and delayed calls sit
 * in lists the world holds, so the methods here search those by id, or by owner and name.
 * StopRoutine and CancelInvoke by name flag an entry and leave it in place. With no world,
 * requests do nothing and IsRunning and IsInvoking answer false.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"

namespace bz {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

World* Component::world() const { return gameObject_ ? gameObject_->world() : nullptr; }

std::string Component::typeName() const { return type_ ? type_->name : PrettyTypeName(typeid(*this)); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    World* w = world();
    if (!w || destroyed()) return;
    if (value) {
        // The flag is already stored, so a component that has not awoken or sits on an inactive
        // object changes only that.
        if (gameObject_->activeInHierarchy() && awoken_) w->ActivateComponent(this);
    } else {
        w->DeactivateComponent(this, false);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    World* w = world();
    if (!w || destroyed() || !gameObject_->activeInHierarchy()) return {};
    return w->Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    World* w = world();
    if (!w) return;
    // Ids alone are compared, so a handle from another component of the same world also works.
    for (auto& r : w->routines_)
        if (r.id == handle.id) r.stopped = true;
}

void Component::StopAllRoutines() {
    if (World* w = world()) w->StopRoutinesOf(this);
}

bool Component::IsRunning(RoutineHandle handle) const {
    if (!handle) return false;
    World* w = world();
    if (!w) return false;
    for (auto& r : w->routines_)
        if (r.id == handle.id) return !r.stopped;
    return false;
}

void Component::Invoke(std::string_view method, float delaySeconds) {
    World* w = world();
    if (!w || destroyed()) return;
    // The due time is absolute: at Time::time 10, a delay of 2.5 is stored as 12.5. Repeated calls
    // queue separate entries.
    w->delayed_.push_back({this, std::string(method), Time::time + delaySeconds, false});
}

void Component::CancelInvoke(std::string_view method) {
    World* w = world();
    if (!w) return;
    for (auto& d : w->delayed_)
        if (d.owner == this && d.method == method) d.cancelled = true;
}

void Component::CancelInvoke() {
    if (World* w = world()) w->CancelInvokesOf(this);
}

bool Component::IsInvoking(std::string_view method) const {
    World* w = world();
    if (!w) return false;
    for (auto& d : w->delayed_)
        if (d.owner == this && d.method == method && !d.cancelled) return true;
    return false;
}

}  // namespace bz
