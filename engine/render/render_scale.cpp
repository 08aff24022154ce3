/*
 * Moves a resolution share down or up one step at a time, once late_ or onTime_ has counted enough
 * frames.
 */
#include "engine/render/render_scale.h"

#include <algorithm>

namespace bz {

float RenderScaleGovernor::Update(double frameSeconds, double targetSeconds) {
    const float lowest = std::clamp(minScale, 0.25f, 1.0f);
    scale_ = std::clamp(scale_, lowest, 1.0f);
    // Written as negated comparisons so that NaN is turned away too.
    if (!(targetSeconds > 0.0) || !(frameSeconds >= 0.0)) return scale_;
    // With a target of 10 ms a frame is late past 12.5 ms and on time up to 10.5 ms; one in
    // between ends the on-time run but leaves late_ alone.
    if (frameSeconds > targetSeconds * lateFactor) {
        onTime_ = 0;
        if (++late_ >= lateFramesToDrop) {
            late_ = 0;
            // With the default settings the share falls 1, 0.75, 0.5625, 0.42 and then stops at a
            // third.
            scale_ = std::max(lowest, scale_ * step);
        }
    } else if (frameSeconds <= targetSeconds * onTimeFactor) {
        late_ = std::max(0, late_ - 1);  // one hitch among frames on time is not a trend
        if (++onTime_ >= onTimeFramesToRise) {
            onTime_ = 0;
            scale_ = std::min(1.0f, scale_ / step);
        }
    } else {
        onTime_ = 0;
    }
    return scale_;
}

void RenderScaleGovernor::Reset() {
    scale_ = 1.0f;
    late_ = 0;
    onTime_ = 0;
}

}  // namespace bz
