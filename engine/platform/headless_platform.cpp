#include "engine/platform/headless_platform.h"

#include <cmath>
#include <limits>

namespace bz {

namespace {

// Elapsed time is a sum of float steps: 60 steps of 1/60 must count as one second.
constexpr double kTimeSlack = 1e-6;

// S seconds at a frame time of dt are round(S / dt) frames. Summing the float steps instead
// would run one frame too many whenever the float dt is a hair short (0.005f, 0.01f).
int64_t FramesForSeconds(double seconds, float frameSeconds) {
    if (seconds < 0.0) return -1;
    if (!(frameSeconds > 0.0f)) return 0;
    const double frames = std::round(seconds / static_cast<double>(frameSeconds));
    // Far past any run's end: the count is clamped rather than overflowing.
    if (!(frames < 9.0e18)) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(frames);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(World& world, float frameSeconds, RunLimits limits)
    : world_(world),
      frameSeconds_(frameSeconds),
      limits_(limits),
      frameLimitOfSeconds_(FramesForSeconds(limits.seconds, frameSeconds)) {}

bool HeadlessPlatform::done() const {
    if (world_.quitRequested()) return true;
    if (limits_.frames >= 0 && frames_ >= limits_.frames) return true;
    if (frameTimes_.empty()) {
        if (frameLimitOfSeconds_ >= 0 && frames_ >= frameLimitOfSeconds_) return true;
    } else if (limits_.seconds >= 0.0 && elapsed_ + kTimeSlack >= limits_.seconds) {
        // Recorded frames of their own lengths: the seconds are their sum.
        return true;
    }
    return false;
}

bool HeadlessPlatform::Step() {
    if (done()) return false;
    const size_t k = static_cast<size_t>(frames_);
    const float dt = k < frameTimes_.size() ? frameTimes_[k] : frameSeconds_;
    world_.Step(dt);
    ++frames_;
    elapsed_ += static_cast<double>(dt);
    return !done();
}

}  // namespace bz
