/*
 * Opens a GLFW window with an OpenGL 3.3 core context and runs a World in it, and renders single
 * pictures to a file through a small hidden window. Open must succeed before Step does anything:
 * it creates the window, readies the renderer and adds an input source to the world. GLFW
 * callbacks write to a shared InputFeed while Step polls; that source replays the feed into Input
 * when it is applied, so the game's code does not run inside a callback. Step then presents the
 * frame, checks the limits and, if asked, waits for the next frame's due time.
 */
#include "engine/platform/window_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/render/detail/gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace bz {

namespace {

// Set only after glfwInit succeeds, so a failed start is tried again by the next window.
bool gGlfwStarted = false;
// glfwInit and glfwCreateWindow report failure without a reason; the callback leaves the text here
// for the error messages to append.
std::string gLastGlfwError;

void OnGlfwError(int, const char* text) { gLastGlfwError = text ? text : "unknown GLFW error"; }

// GLFW starts once and stays up until the process ends: reconnecting to the display for
// every window (tests open many) is slow and can race with other X clients.
bool AcquireGlfw(std::string* error) {
    if (gGlfwStarted) return true;
    // Installed before glfwInit, which GLFW allows, so that a failure of the start itself has a
    // text.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        if (error) *error = "cannot start GLFW: " + gLastGlfwError;
        return false;
    }
    gGlfwStarted = true;
    std::atexit(glfwTerminate);
    return true;
}

// Letters and digits map by offset, so Key must keep A to Z and Alpha0 to Alpha9 contiguous and in
// order: GLFW_KEY_C is 2 past GLFW_KEY_A and gives Key::A + 2. Other keys need a case of their
// own; without one they become Key::None, which the key callback drops.
Key KeyFromGlfw(int k) {
    if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<Key>(static_cast<int>(Key::A) + (k - GLFW_KEY_A));
    if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - GLFW_KEY_0));
    switch (k) {
        case GLFW_KEY_LEFT: return Key::Left;
        case GLFW_KEY_RIGHT: return Key::Right;
        case GLFW_KEY_UP: return Key::Up;
        case GLFW_KEY_DOWN: return Key::Down;
        case GLFW_KEY_SPACE: return Key::Space;
        case GLFW_KEY_ENTER: return Key::Enter;
        case GLFW_KEY_ESCAPE: return Key::Escape;
        case GLFW_KEY_TAB: return Key::Tab;
        case GLFW_KEY_BACKSPACE: return Key::Backspace;
        case GLFW_KEY_LEFT_SHIFT: return Key::LeftShift;
        case GLFW_KEY_RIGHT_SHIFT: return Key::RightShift;
        case GLFW_KEY_LEFT_CONTROL: return Key::LeftControl;
        case GLFW_KEY_RIGHT_CONTROL: return Key::RightControl;
        case GLFW_KEY_PERIOD: return Key::Period;
        case GLFW_KEY_COMMA: return Key::Comma;
        case GLFW_KEY_MINUS: return Key::Minus;
        case GLFW_KEY_F1: return Key::F1;
        default: return Key::None;
    }
}

}  // namespace

Result<std::unique_ptr<GlWindow>> GlWindow::Create(const WindowOptions& options) {
    if (std::string error; !AcquireGlfw(&error)) return Error{"", "", "", error};
    // Hints are global to GLFW and persist between windows, so each creation starts from the
    // defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives a core context of this version only when it is forward compatible.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
#ifdef GLFW_SCALE_TO_MONITOR  // not in the browser's GLFW, which sizes its canvas itself
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
#endif
    glfwWindowHint(GLFW_DEPTH_BITS, 0);  // the renderer draws into its own targets
    glfwWindowHint(GLFW_SAMPLES, 0);
    GLFWwindow* w = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!w) return Error{"", "", "", "cannot open an OpenGL 3.3 window: " + gLastGlfwError};
    std::unique_ptr<GlWindow> out(new GlWindow());
    out->window_ = w;
    // The swap interval applies to the current context, so this has to come first.
    out->MakeCurrent();
    glfwSwapInterval(options.vsync ? 1 : 0);
    return out;
}

GlWindow::~GlWindow() {
    if (window_) glfwDestroyWindow(window_);
}

void GlWindow::MakeCurrent() { glfwMakeContextCurrent(window_); }
// The framebuffer is measured in pixels and the window in screen units; the two differ on
// high-density displays, and Step derives the cursor's scale from their ratio.
void GlWindow::FramebufferSize(int& w, int& h) const { glfwGetFramebufferSize(window_, &w, &h); }
void GlWindow::WindowSize(int& w, int& h) const { glfwGetWindowSize(window_, &w, &h); }
void GlWindow::SwapBuffers() { glfwSwapBuffers(window_); }
bool GlWindow::closeRequested() const { return glfwWindowShouldClose(window_); }
// Only raises a flag; the next Step finds it through closeRequested and ends the run.
void GlWindow::RequestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

// Window events queue up between frames and are handed to Input in the frame's input step,
// in order, so a click shorter than a frame still gives its down and up.
struct WindowPlatform::InputFeed {
    struct Event {
        enum Kind { Pointer, Button, KeyEvent } kind;
        // A mouse button's number or a Key's value, depending on kind; 0 for pointer moves.
        int code;
        bool down;
        Vec2 pixels;  // framebuffer pixels, origin top-left
    };
    std::vector<Event> events;
    Vec2 cursor;        // framebuffer pixels, origin top-left
    // The primary button as of the newest event. Moves carry it, so a drag stays held while the
    // pointer travels.
    bool primaryDown = false;
    bool focused = true;
    bool iconified = false;
    // For a window 800 units wide with a framebuffer of 1600 pixels the scale is 2, and a cursor
    // at x = 100 is stored as 200.
    float pixelScaleX = 1.0f, pixelScaleY = 1.0f;  // framebuffer pixels per window unit
};

namespace {

class WindowInputSource : public InputSource {
public:
    std::function<void()> apply;
    void Apply(double) override {
        if (apply) apply();
    }
};

}  // namespace

WindowPlatform::WindowPlatform(World& world, WindowOptions options, RunLimits limits)
    : world_(world), options_(std::move(options)), limits_(limits) {}

WindowPlatform::~WindowPlatform() {
    // GL objects go while their context still exists.
    if (window_ && render_) {
        // Another window may have been made current since, as RenderScreenshot does, and GL
        // deletes objects in whichever context is current.
        window_->MakeCurrent();
        render_->renderer().Release();
    }
}

bool WindowPlatform::Open(std::string* error) {
    Result<std::unique_ptr<GlWindow>> made = GlWindow::Create(options_);
    if (!made) {
        if (error) *error = made.message();
        return false;
    }
    window_ = std::move(*made);
    render_ = &RenderSystem::Of(world_);
    render_->renderer().msaaSamples = options_.msaaSamples;
    if (Result<void> ready = render_->Init(); !ready) {
        if (error) *error = ready.error().message();
        // Without a window, Step returns false and the destructor skips the renderer's release.
        window_.reset();
        return false;
    }
    // Created only once the renderer is ready; until then the Feed calls do nothing.
    feed_ = std::make_shared<InputFeed>();
    GLFWwindow* w = window_->handle();
    // GLFW takes plain function pointers, which cannot capture, so the callbacks find the feed
    // through this raw pointer. The feed must live as long as they can fire.
    glfwSetWindowUserPointer(w, feed_.get());
    glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
        auto* f = static_cast<InputFeed*>(glfwGetWindowUserPointer(win));
        f->cursor = {static_cast<float>(x) * f->pixelScaleX, static_cast<float>(y) * f->pixelScaleY};
        f->events.push_back({InputFeed::Event::Pointer, 0, f->primaryDown, f->cursor});
    });
    glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
        auto* f = static_cast<InputFeed*>(glfwGetWindowUserPointer(win));
        if (button < 0 || button >= Input::kMouseButtons || action == GLFW_REPEAT) return;
        bool down = action == GLFW_PRESS;
        if (button == 0) f->primaryDown = down;
        f->events.push_back({InputFeed::Event::Button, button, down, f->cursor});
    });
    glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
        auto* f = static_cast<InputFeed*>(glfwGetWindowUserPointer(win));
        // A held key gives one down and one up, without repeats between them.
        if (action == GLFW_REPEAT) return;
        Key k = KeyFromGlfw(key);
        if (k != Key::None) f->events.push_back({InputFeed::Event::KeyEvent, static_cast<int>(k), action == GLFW_PRESS, {}});
    });
    // Only changes count: a window that never had the focus (no window manager, as under
    // Xvfb) is not taken for one that lost it.
    glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) {
        auto* f = static_cast<InputFeed*>(glfwGetWindowUserPointer(win));
        f->focused = focused != 0;
        // A press held while the focus goes ends here, at the last known position, since its real
        // release may happen outside the window.
        if (!focused && f->primaryDown) {
            f->primaryDown = false;
            f->events.push_back({InputFeed::Event::Button, 0, false, f->cursor});
        }
    });
    glfwSetWindowIconifyCallback(w, [](GLFWwindow* win, int iconified) {
        static_cast<InputFeed*>(glfwGetWindowUserPointer(win))->iconified = iconified != 0;
    });
    auto source = std::make_unique<WindowInputSource>();
    // The input system owns the source and may keep it after this platform is gone; the lock then
    // fails and the source does nothing.
    std::weak_ptr<InputFeed> weak = feed_;
    source->apply = [weak] {
        auto f = weak.lock();
        if (!f) return;
        for (const InputFeed::Event& e : f->events) {
            switch (e.kind) {
                case InputFeed::Event::Pointer: Input::SetPointer(Input::FromTopLeft(e.pixels), e.down); break;
                case InputFeed::Event::Button:
                    // The primary button is the pointer's own down state, so it goes through
                    // SetPointer with its position; other buttons carry no position.
                    if (e.code == 0)
                        Input::SetPointer(Input::FromTopLeft(e.pixels), e.down);
                    else
                        Input::SetMouseButton(e.code, e.down);
                    break;
                case InputFeed::Event::KeyEvent: Input::SetKey(static_cast<Key>(e.code), e.down); break;
            }
        }
        // Only what happened is fed: a frame without window events leaves the pointer as
        // the other sources (a scripted-input file, the built-in player) set it.
        f->events.clear();
        // Runs even when no event came, so changes made by FeedIconified count too. A minimised
        // window is unfocused whatever its focus flag says.
        Application::SetFocused(f->focused && !f->iconified);
    };
    InputSystem::Of(world_).AddSource(std::move(source));
    return true;
}

// Enters a pointer from outside GLFW, such as a finger, into the same queue. Calls with down =
// true, true, false queue a button press, a move and a release.
void WindowPlatform::FeedPrimaryPointer(Vec2 pixels, bool down) {
    if (!feed_) return;
    feed_->cursor = pixels;
    const bool changed = down != feed_->primaryDown;
    feed_->primaryDown = down;
    feed_->events.push_back({changed ? InputFeed::Event::Button : InputFeed::Event::Pointer, 0, down, pixels});
}

void WindowPlatform::FeedIconified(bool iconified) {
    if (feed_) feed_->iconified = iconified;
}

bool WindowPlatform::Step() {
    if (done_ || !window_) return false;
    // Runs the callbacks, so it must come before world_.Step for this frame to see the new input.
    glfwPollEvents();
    if (window_->closeRequested()) {
        world_.Quit();
        quitSent_ = true;
        done_ = true;
        return false;
    }
    int fbW = 0, fbH = 0, winW = 0, winH = 0;
    window_->FramebufferSize(fbW, fbH);
    window_->WindowSize(winW, winH);
    // A minimised window can have an empty framebuffer. Screen then keeps its last size and the
    // world still steps, but nothing is presented.
    if (fbW > 0 && fbH > 0) {
        Screen::SetSize(fbW, fbH);
    }
    feed_->pixelScaleX = winW > 0 ? static_cast<float>(fbW) / winW : 1.0f;
    feed_->pixelScaleY = winH > 0 ? static_cast<float>(fbH) / winH : 1.0f;

    double now = glfwGetTime();
    // The first frame has no predecessor to measure from, so it counts as 1/60 s.
    float dt = lastTime_ < 0.0 ? 1.0f / 60.0f : static_cast<float>(now - lastTime_);
    lastTime_ = now;
    world_.Step(dt);
    ++frames_;
    elapsed_ += dt;
    if (fbW > 0 && fbH > 0) {
        render_->renderer().Present(fbW, fbH);
        window_->SwapBuffers();
    }
    // Checked after presenting, so the last frame is shown: with a limit of 3 frames, the third
    // Step draws and returns false.
    if (world_.quitRequested() || (limits_.frames >= 0 && frames_ >= limits_.frames) ||
        (limits_.seconds >= 0.0 && elapsed_ >= limits_.seconds))
        done_ = true;
    if (!done_ && options_.paceFrames) WaitForNextFrame();
    return !done_;
}

void WindowPlatform::WaitForNextFrame() {
    const int app = Application::targetFrameRate();
    const int own = options_.maxFps;
    // With both caps set the lower wins: 60 and 30 give 30. With one unset, max picks the other: 0
    // and 30 give 30. With neither, the pacer is uncapped.
    pacer_.SetCap(app > 0 && own > 0 ? std::min(app, own) : std::max(app, own));
    const double now = glfwGetTime();
    // At a cap of 50, with the last frame due at 1.000 and now 1.005, the wait is 0.015 and the
    // deadline 1.020. Uncapped, the deadline is now and the loop does not wait.
    const double deadline = now + pacer_.WaitBeforeNextFrame(now);
    // Events wake the wait early; they queue up for the next frame, so wait on until due.
    for (double left = deadline - glfwGetTime(); left > 0.0; left = deadline - glfwGetTime())
        glfwWaitEventsTimeout(left);
}

std::string RenderScreenshot(World& world, const std::filesystem::path& file, int width, int height,
                             const std::function<void()>& overlay) {
    if (width <= 0 || height <= 0) return "the size must be positive";
    WindowOptions hidden;
    hidden.visible = false;
    hidden.vsync = false;
    // The window only supplies a context; the picture's size comes from width and height below.
    hidden.width = 64;
    hidden.height = 64;
    Result<std::unique_ptr<GlWindow>> window = GlWindow::Create(hidden);  // kept to the end: its context draws
    if (!window) return window.message();
    RenderSystem& render = RenderSystem::Of(world);
    if (Result<void> ready = render.Init(); !ready) return ready.error().message();
    // The world may be in use at another size, so its render size is put back at the end.
    int oldW = render.width, oldH = render.height;
    render.width = width;
    render.height = height;
    // The interface must be laid out for the picture's size before it is drawn.
    UiSystem::Of(world).Layout(width, height);
    render.Render();
    // Drawn after the scene and before saving, so that the overlay is part of the file.
    if (overlay && render.renderer().BindOutputForOverlay()) overlay();
    Result<void> saved = render.SaveScreenshot(file.string());
    // Must happen before the hidden window, and its context with it, is destroyed on return.
    render.renderer().Release();
    render.width = oldW;
    render.height = oldH;
    return saved.message();
}

}  // namespace bz
