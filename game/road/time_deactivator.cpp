/*
 * Restarts a named delayed call on each enable, which then switches the object off.
 */
#include "game/road/time_deactivator.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace game {

void TimeDeactivator::Reflect(bz::TypeBuilder<TimeDeactivator>& t) {
    t.Base<bz::Component>()
        .Field("deactivateTime", &TimeDeactivator::deactivateTime, bz::Unit("s"))
        .Method("Deactivate", &TimeDeactivator::Deactivate);
}

void TimeDeactivator::OnEnable() {
    // Drops a call left from an earlier showing, which could otherwise cut the new one short.
    CancelInvoke("Deactivate");
    Invoke("Deactivate", deactivateTime);
}

void TimeDeactivator::Deactivate() {
    gameObject()->SetActive(false);
}

}  // namespace game
