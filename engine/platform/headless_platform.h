// The loop without a window: every frame steps the world by the same fixed time, so a run
// with the same input gives the same result.
#pragma once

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

private:
    World& world_;
    float frameSeconds_;
    RunLimits limits_;
    int64_t frames_ = 0;
    double elapsed_ = 0.0;
};

}  // namespace bz
