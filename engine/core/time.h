// Frame time. deltaTime is the frame's time, or the fixed step inside physics-step hooks.
#pragma once

#include <cstdint>

namespace bz {

struct Time {
    static inline float deltaTime = 0.0f;             // seconds
    static inline float fixedDeltaTime = 0.02f;       // seconds per physics step
    static inline float maximumDeltaTime = 1.0f / 3;  // cap on one frame's time
    static inline double time = 0.0;                  // seconds since the world started
    static inline int64_t frameCount = 0;
    static inline bool inFixedStep = false;
};

// Screen size in pixels, set by the window or the headless loop.
struct Screen {
    static inline int width = 540;
    static inline int height = 960;
};

}  // namespace bz
