// The cutting edge of a saw. When a collider on the blade's object (a trigger) meets an
// object that carries a Breakable (on the collider's object or an ancestor), the blade
// cuts it: Slice splits it in two by the blade's plane, Demolish breaks it into the
// breakable's number of fragments. While coolDown is set the blade cuts nothing.
//
// A contact's cut waits until the physics step has delivered all its trigger callbacks
// (it is made in the blade's next Update, in the same frame): a break deactivates the
// target, and every other handler of the same contact (the target's own reaction) must
// still find it whole. A Breakable whose cutOnContact is clear is left to code (Cut).
//
// The blade's plane: its normal is the blade's right (local +x) axis in world space, and
// it passes through the centre of the target's meshes (the contact of a trigger has no
// point, and a plane through the middle always cuts).
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/core/ref.h"

namespace bz {

class Breakable;

enum class BladeActionType { Slice = 0, Demolish = 1 };

class SliceBlade : public Component {
public:
    BladeActionType actionType = BladeActionType::Slice;
    bool coolDown = false;  // set: the blade cuts nothing

    // Cuts the target as a contact would; false when the blade is cooling down, the target
    // is already broken, or the plane misses every mesh of it.
    bool Cut(Breakable& target);
    // Contacts met in this frame's physics steps whose cut is still to be made.
    int pendingCuts() const { return static_cast<int>(pending_.size()); }

    static void Reflect(TypeBuilder<SliceBlade>& t);

protected:
    void OnTriggerEnter(Collider& other) override;
    void Update() override;
    void OnDisable() override { pending_.clear(); }

private:
    std::vector<Ref<Breakable>> pending_;
};

}  // namespace bz
