// The cutting edge of a saw. When a collider on the blade's object (a trigger) meets an
// object that carries a Breakable (on the collider's object or an ancestor), the blade
// cuts it: Slice splits it in two by the blade's plane, Demolish breaks it into the
// breakable's number of fragments. While coolDown is set the blade cuts nothing.
//
// The blade's plane: its normal is the blade's right (local +x) axis in world space, and
// it passes through the centre of the target's meshes (the contact of a trigger has no
// point, and a plane through the middle always cuts).
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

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

    static void Reflect(TypeBuilder<SliceBlade>& t);

protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace bz
