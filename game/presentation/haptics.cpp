/*
 * Buzzes go out only on a mobile platform; WinPattern is a routine that the caller has to run.
 */
#include "game/presentation/haptics.h"

#include "engine/services/vibration.h"

namespace game {

void Haptics::Tap() {
    if (bz::Vibration::IsMobilePlatform()) bz::Vibration::Vibrate(kTapMs);
}

void Haptics::Strong() {
    if (bz::Vibration::IsMobilePlatform()) bz::Vibration::Vibrate(kStrongMs);
}

bz::Routine Haptics::WinPattern() {
    bool first = true;
    for (int ms : kWinPattern) {
        // Waiting before all but the first buzz puts two gaps between three buzzes.
        if (!first) co_await bz::WaitForSeconds{kWinPatternGap};
        first = false;
        if (bz::Vibration::IsMobilePlatform()) bz::Vibration::Vibrate(ms);
    }
}

}  // namespace game
