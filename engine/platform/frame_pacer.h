// Keeps a loop at or below a frame rate: after each frame, how long to wait before the next.
// Frames are spaced from the time the previous one was due to start, not from when it ended,
// so the average holds at the cap; a frame that ends late starts the next at once and counts
// the schedule on from there, instead of letting the following frames rush to catch up.
#pragma once

namespace bz {

class FramePacer {
public:
    // fps: frames per second at most; 0 or less: no cap.
    void SetCap(int fps) { cap_ = fps > 0 ? fps : 0; }
    int cap() const { return cap_; }
    // Seconds to wait from `now` (seconds, any steady clock) before starting the next
    // frame; 0 when uncapped or already late. Call once per frame, then wait that long.
    double WaitBeforeNextFrame(double now);

private:
    int cap_ = 0;
    double lastDue_ = -1.0;  // when the frame now ending was due to start
};

}  // namespace bz
