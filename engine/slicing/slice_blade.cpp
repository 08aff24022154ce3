/*
 * Collects breakables from trigger contacts and cuts them later. OnTriggerEnter filters contacts
 * into pending_, and Update hands them to Cut, which tests coolDown and the target's state again
 * because both may have changed since the contact.
 */
#include "engine/slicing/slice_blade.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/slicing/breakable.h"

namespace bz {

void SliceBlade::Reflect(TypeBuilder<SliceBlade>& t) {
    t.Base<Component>().Field("actionType", &SliceBlade::actionType).Field("coolDown", &SliceBlade::coolDown);
}

bool SliceBlade::Cut(Breakable& target) {
    if (coolDown || target.isBroken() || !target.isActiveAndEnabled()) return false;
    if (actionType == BladeActionType::Demolish) return target.Demolish(target.MeshCentre());
    return target.Slice(SlicePlane::FromPointNormal(target.MeshCentre(), transform()->right()));
}

void SliceBlade::OnTriggerEnter(Collider& other) {
    if (coolDown) return;
    Breakable* target = other.GetComponentInParent<Breakable>();
    if (!target || !target->cutOnContact) return;
    // One entry per target, however many of its colliders touch the blade.
    for (const Ref<Breakable>& p : pending_)
        if (p.id() == target->id()) return;
    pending_.push_back(target);
}

void SliceBlade::Update() {
    if (pending_.empty()) return;
    std::vector<Ref<Breakable>> due;
    // Emptying pending_ before cutting keeps this loop's list unchanged if a cut leads to new
    // contacts or to OnDisable.
    due.swap(pending_);
    for (const Ref<Breakable>& p : due)
        if (Breakable* target = p.get()) Cut(*target);
}

}  // namespace bz
