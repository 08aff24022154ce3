// The game's vibrations, by what happened: a light tap at a blue gate, a strong buzz at a
// red gate or an obstacle (the saws' damage), a short pattern at the win. Only where the
// platform is a phone or a tablet; the player's vibration switch ("key_haptics") is kept by
// the vibration service itself.
#pragma once

#include "engine/core/routine.h"

namespace game {

struct Haptics {
    static constexpr int kTapMs = 15;      // a blue gate
    static constexpr int kStrongMs = 100;  // a red gate, an obstacle, an enemy's touch
    static constexpr int kWinPattern[] = {40, 40, 120};  // milliseconds, 0.15 s apart
    static constexpr float kWinPatternGap = 0.15f;       // seconds

    static void Tap();
    static void Strong();
    // The win's pattern, as a routine of its caller (the first buzz at once).
    static bz::Routine WinPattern();
};

}  // namespace game
