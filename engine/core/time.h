// Frame time. deltaTime is the frame's time, or the fixed step inside physics-step hooks.
// Game time (time, deltaTime, the physics steps, waits and delayed calls) runs at timeScale;
// timeScale 0 pauses it while input, the UI and drawing go on. The unscaled values follow
// the frames as they come, for what must run while paused. Each thread has its own clock
// (the world stepping on it sets it), so worlds stepping on two threads keep theirs apart.
#pragma once

#include <cstdint>

namespace bz {

struct Time {
    static inline thread_local float deltaTime = 0.0f;             // seconds
    static inline thread_local float fixedDeltaTime = 0.02f;       // seconds per physics step
    static inline thread_local float maximumDeltaTime = 1.0f / 3;  // cap on one frame's time
    static inline thread_local double time = 0.0;                  // seconds of game time since the world started
    static inline thread_local float timeScale = 1.0f;             // 0 pauses game time; 1 is real time
    static inline thread_local float unscaledDeltaTime = 0.0f;     // seconds of the frame, before timeScale
    static inline thread_local double unscaledTime = 0.0;          // seconds of frames since the world started
    // Game time of the latest physics step: (time - fixedTime) / fixedDeltaTime, from 0 up to
    // 1, is how far the frame lies between that step and the next, for drawing poses that
    // move on the physics step in between their last two step poses.
    static inline thread_local double fixedTime = 0.0;
    static inline thread_local int64_t frameCount = 0;
    static inline thread_local bool inFixedStep = false;
};

// Pixels at each edge of the screen.
struct ScreenInsets {
    int top = 0, right = 0, bottom = 0, left = 0;
};

// The screen of a world: its size in pixels and the pixels at each edge that a notch, rounded
// corners or system bars may cover (the UI keeps its controls clear of them: engine/ui
// SafeArea). The window, the headless loop or a test sets it.
struct ScreenState {
    int width = 540;
    int height = 960;
    ScreenInsets safeInsets;
};

// The current world's screen (World::current()); the defaults when no world is current.
struct Screen {
    static int width();
    static int height();
    static ScreenInsets safeInsets();
    // Set the current world's; nothing happens when no world is current.
    static void SetSize(int width, int height);
    static void SetSafeInsets(ScreenInsets insets);
};

// What the platform tells the game about a world's window (or page).
struct ApplicationState {
    // False while the window has no focus, is minimised or the page is hidden.
    bool isFocused = true;
    // Frames per second the platform should not exceed; 0 leaves it to the display.
    int targetFrameRate = 0;
};

// The current world's application state; the defaults when no world is current.
struct Application {
    static bool isFocused();
    static int targetFrameRate();
    // Set the current world's; nothing happens when no world is current.
    static void SetFocused(bool focused);
    static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace bz
