// The loop with a window (GLFW, OpenGL 3.3 core): one Step per displayed frame, timed by
// the real clock, vsync on. The window opens portrait at 540 × 960 and may be resized;
// Screen::width() / height are its framebuffer size in pixels (larger than the window's
// size on high-DPI screens), and the pointer is given to Input in those pixels with the
// origin at the bottom-left. Mouse button 0 is the primary pointer. Closing the window
// runs World::Quit (the application-quit hooks) and ends the run. Losing the focus or being
// minimised clears Application::isFocused() until the window is back. The frame rate stays at
// or below the lower of WindowOptions::maxFps and Application::targetFrameRate (0: no cap);
// between frames the loop waits for window events, so a capped game sleeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/result.h"
#include "engine/core/world.h"
#include "engine/platform/frame_pacer.h"
#include "engine/math/vec.h"
#include "engine/platform/platform.h"

struct GLFWwindow;

namespace bz {

class RenderSystem;

struct WindowOptions {
    int width = 540;   // window size in screen units (pixels on a normal-DPI screen)
    int height = 960;
    std::string title = "Buzzline";
    bool vsync = true;
    bool visible = true;  // false: a hidden window, for an offscreen GL context
    int msaaSamples = 0;  // 0: edges smoothed by the renderer's FXAA pass instead
    int maxFps = 0;       // frames per second at most (--fps); 0: no cap of its own
    // False: whoever calls Step keeps the frame rate (the browser's animation frames, which
    // cannot be waited for).
    bool paceFrames = true;
};

// A GL context on a (possibly hidden) GLFW window; GLFW is initialised while any exists.
class GlWindow {
public:
    // The error says why when no display or no OpenGL 3.3 context is available.
    static Result<std::unique_ptr<GlWindow>> Create(const WindowOptions& options);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    GLFWwindow* handle() const { return window_; }
    void MakeCurrent();
    // Framebuffer size in pixels and window size in screen units.
    void FramebufferSize(int& w, int& h) const;
    void WindowSize(int& w, int& h) const;
    void SwapBuffers();
    bool closeRequested() const;
    // As if the user closed the window (tests, a quit menu).
    void RequestClose();

private:
    GlWindow() = default;
    GLFWwindow* window_ = nullptr;
};

class WindowPlatform : public Platform {
public:
    WindowPlatform(World& world, WindowOptions options = {}, RunLimits limits = {});
    ~WindowPlatform() override;

    // Opens the window, makes its context current, and sets up the world's render system
    // and window input. False with error set on failure (the world is untouched then).
    bool Open(std::string* error = nullptr);
    bool Step() override;
    int64_t framesRun() const override { return frames_; }
    // True once the window's close has run World::Quit.
    bool quitSent() const { return quitSent_; }
    GlWindow* window() const { return window_.get(); }
    // Feeds the primary pointer as the mouse does, at framebuffer pixels from the top-left:
    // a press, a move while held, or a release (the browser's touches arrive this way).
    void FeedPrimaryPointer(Vec2 pixels, bool down);
    // The next frame is timed as a fresh first frame, not from the last one (after a pause
    // in which no frames ran, such as a hidden page).
    void RestartFrameClock() { lastTime_ = -1.0; }
    // As if the window were minimised or not (a hidden page): Application::isFocused() follows
    // from the next frame's input step on.
    void FeedIconified(bool iconified);
    const WindowOptions& options() const { return options_; }

private:
    struct InputFeed;
    void WaitForNextFrame();
    World& world_;
    WindowOptions options_;
    RunLimits limits_;
    std::unique_ptr<GlWindow> window_;
    std::shared_ptr<InputFeed> feed_;
    RenderSystem* render_ = nullptr;
    int64_t frames_ = 0;
    double elapsed_ = 0.0;
    double lastTime_ = -1.0;
    FramePacer pacer_;
    bool done_ = false;
    bool quitSent_ = false;
};

// The windowed platform, opened (null with error set when no window can be opened).
std::unique_ptr<Platform> CreateWindowPlatform(World& world, const WindowOptions& options, RunLimits limits,
                                               std::string& error);

// The --screenshot path: draws the world as it stands (after the caller stepped it, headless,
// to the asked moment) into a PNG of width × height pixels, with a GL context from a hidden
// window, so it works under Xvfb. Returns the problem, empty when the file was written.
// overlay, when given, draws over the frame (the inspector) with the frame's target bound
// and the context current, before the pixels are read.
std::string RenderScreenshot(World& world, const std::filesystem::path& file, int width, int height,
                             const std::function<void()>& overlay = {});

}  // namespace bz
