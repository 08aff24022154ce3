// The loop without a window: every frame steps the world by the same fixed time, so a run
// with the same input gives the same result. A replay of a run made in a window gives each
// frame its recorded length instead (SetFrameTimes), so that it goes frame for frame. A limit
// of S seconds is round(S / dt) frames at the fixed time, the recorded lengths' sum in a replay.
#pragma once

#include <vector>

#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace bz {

class HeadlessPlatform : public Platform {
public:
    static constexpr float kDefaultFrameSeconds = 1.0f / 60.0f;

    explicit HeadlessPlatform(World& world, float frameSeconds = kDefaultFrameSeconds, RunLimits limits = {});

    bool Step() override;
    int64_t framesRun() const override { return frames_; }
    // True when a limit is reached or the world asked to quit.
    bool done() const;
    float frameSeconds() const { return frameSeconds_; }
    // Frame k (from 0) lasts times[k] seconds; frames past the list last frameSeconds.
    void SetFrameTimes(std::vector<float> times) { frameTimes_ = std::move(times); }

private:
    World& world_;
    float frameSeconds_;
    std::vector<float> frameTimes_;
    RunLimits limits_;
    int64_t frameLimitOfSeconds_;  // the seconds limit as a frame count, -1 for none
    int64_t frames_ = 0;
    double elapsed_ = 0.0;  // sum of the frames' lengths (recorded frames count by it)
};

}  // namespace bz
