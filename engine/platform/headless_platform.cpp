#include "engine/platform/headless_platform.h"

namespace bz {

namespace {

// Elapsed time is a sum of float steps: 60 steps of 1/60 must count as one second.
constexpr double kTimeSlack = 1e-6;

}  // namespace

HeadlessPlatform::HeadlessPlatform(World& world, float frameSeconds, RunLimits limits)
    : world_(world), frameSeconds_(frameSeconds), limits_(limits) {}

bool HeadlessPlatform::done() const {
    if (world_.quitRequested()) return true;
    if (limits_.frames >= 0 && frames_ >= limits_.frames) return true;
    if (limits_.seconds >= 0.0 && elapsed_ + kTimeSlack >= limits_.seconds) return true;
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
