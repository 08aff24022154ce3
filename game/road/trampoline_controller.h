// The level's trampoline: the first runner contact launches the runner towards jumpTarget
// and sets the animator's "Activated"; it never launches again.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/reflect_fwd.h"

namespace game {

class TrampolineController : public bz::Component {
public:
    bz::Ref<bz::Transform> jumpTarget;
    bz::Ref<bz::Animator> trampolineAnim;  // has the bool "Activated"
    bool activated = false;

    static void Reflect(bz::TypeBuilder<TrampolineController>& t);

protected:
    void OnTriggerEnter(bz::Collider& other) override;
};

}  // namespace game
