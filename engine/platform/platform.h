// The loop that drives a world: one Step call per frame, from whatever owns the frame (the
// window's loop, the headless loop, or a browser's animation frame). A platform never blocks
// and needs no thread of its own.
//
// The windowed platform lives beside this one (window_platform.h, on GLFW) and implements
// the same interface; the program picks one of them.
#pragma once

#include <cstdint>

namespace bz {

// When a run ends on its own; a negative value means no limit of that kind.
struct RunLimits {
    int64_t frames = -1;
    double seconds = -1.0;
};

class Platform {
public:
    virtual ~Platform() = default;
    // Runs one frame. Returns false once the run is over (a limit reached, the world asked
    // to quit, the window closed); later calls then do nothing.
    virtual bool Step() = 0;
    virtual int64_t framesRun() const = 0;
};

}  // namespace bz
