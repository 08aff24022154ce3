/*
 * Turns a finished run's numbers into panel text and a star count. Both detail lines use Percent,
 * so road progress and health are rounded and limited the same way.
 */
#include "game/ui/end_panels.h"

#include <cmath>

namespace game {

namespace {

// A share as a whole percentage, rounded down and kept to 0..100.
int Percent(float share) {
    // NaN and infinity give 0, as they have no int value; 0.648 gives 64.
    if (!std::isfinite(share) || share <= 0.0f) return 0;
    if (share >= 1.0f) return 100;
    return static_cast<int>(std::floor(share * 100.0f));
}

}  // namespace

std::string LossHeadline(LossCause cause) {
    switch (cause) {
        case LossCause::Fell: return "YOU FELL OFF";
        case LossCause::RedGate: return "CUT DOWN AT A RED GATE";
        case LossCause::Obstacle: return "CUT DOWN BY AN OBSTACLE";
        case LossCause::LethalObstacle: return "KNOCKED OUT BY AN OBSTACLE";
        case LossCause::Health: return "OUT OF HEALTH";
        case LossCause::Unknown: break;
    }
    return "LEVEL FAILED";
}

std::string LossDetail(const RunReach& reach) {
    if (reach.inArena) {
        // Negative kills count as 0, and a smaller total is raised to the kills: 5 kills of 3
        // enemies reads "5 of 5".
        const int kills = reach.kills < 0 ? 0 : reach.kills;
        return std::to_string(kills) + " of " + std::to_string(reach.enemies < kills ? kills : reach.enemies) +
               " enemies cut down";
    }
    return "you made it " + std::to_string(Percent(reach.roadProgress)) + "% of the way";
}

int WinStars(float healthFraction, float sizeLevel) {
    int stars = 1;
    // Both limits are inclusive: health 0.5 with size 19.9 gives 2 stars.
    if (healthFraction >= kHealthForStar) ++stars;
    if (sizeLevel >= kSizeForStar) ++stars;
    return stars;
}

std::string WinStarsDetail(float healthFraction, float sizeLevel) {
    // Rounded down, so 19.9, which earns no size star, does not read as 20.
    const int size = std::isfinite(sizeLevel) && sizeLevel > 0.0f ? static_cast<int>(std::floor(sizeLevel)) : 0;
    return "\u2665 " + std::to_string(Percent(healthFraction)) + "% health \u00b7 saws size " + std::to_string(size);
}

}  // namespace game
