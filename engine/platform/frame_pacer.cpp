#include "engine/platform/frame_pacer.h"

namespace bz {

double FramePacer::WaitBeforeNextFrame(double now) {
    if (cap_ <= 0) {
        lastDue_ = -1.0;
        return 0.0;
    }
    const double interval = 1.0 / cap_;
    double next = lastDue_ < 0.0 ? now + interval : lastDue_ + interval;
    // Late: start at once and count the schedule on from here.
    if (next < now) next = now;
    lastDue_ = next;
    return next - now;
}

}  // namespace bz
