// Hides its object deactivateTime seconds after the object was last shown (effects in the
// pools switch themselves off this way).
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace game {

class TimeDeactivator : public bz::Component {
public:
    float deactivateTime = 1.0f;  // seconds

    // Deactivates this component's object; reached as the delayed call "Deactivate".
    void Deactivate();

    static void Reflect(bz::TypeBuilder<TimeDeactivator>& t);

protected:
    // Every enable restarts the delay.
    void OnEnable() override;
};

}  // namespace game
