// The browser build's platform: the page's animation frames drive the loop, the canvas is
// sized to the device's pixels, touches come from the browser's touch events, a hidden page
// pauses the game, and vibration goes through navigator.vibrate.
//
// The window itself is the desktop's WindowPlatform on emscripten's GLFW (a WebGL 2 context
// on the page's canvas, mouse and keys); this file adds what that GLFW lacks or gets wrong
// on a phone. Settings and analytics need nothing here: they are files in the data folder,
// which the page keeps in its storage (cmake/web/pre.js). A page frozen or stalled for over a
// second without being hidden comes back paused, as a hidden one does. At a high device pixel
// ratio the 3D picture's resolution follows the frame rate (RenderScaleGovernor).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/display.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/window_platform.h"
#include "engine/render/render_scale.h"
#include "engine/render/render_system.h"
#include "engine/services/run_summary.h"
#include "engine/services/vibration.h"

namespace bz {

namespace {

constexpr const char* kCanvas = "#canvas";

// The canvas's drawing-buffer pixels per CSS pixel, as last fitted.
double gPixelsPerCssPixel = 1.0;

// Sizes the canvas's drawing buffer to its size on the page times the device pixel ratio
// (the browser's GLFW would keep it at CSS pixels: a blurred picture on a phone), through
// the call that also tells GLFW the new size. Returns the buffer's pixels per CSS pixel.
EM_JS(double, bz_fit_canvas, (double ratio), {
    var canvas = Module["canvas"];
    var rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return 1;
    var w = Math.max(1, Math.round(rect.width * ratio));
    var h = Math.max(1, Math.round(rect.height * ratio));
    if (canvas.width != w || canvas.height != h) Browser.setCanvasSize(w, h);
    return canvas.width / rect.width;
});

// The browser's GLFW turns touches into mouse presses at (-1, -1) with stale moves; our own
// touch callbacks replace that, so its listeners go.
EM_JS(void, bz_remove_glfw_touch_listeners, (), {
    var canvas = Module["canvas"];
    if (typeof GLFW == "undefined" || !canvas) return;
    canvas.removeEventListener("touchmove", GLFW.onMousemove, true);
    canvas.removeEventListener("touchstart", GLFW.onMouseButtonDown, true);
    canvas.removeEventListener("touchcancel", GLFW.onMouseButtonUp, true);
    canvas.removeEventListener("touchend", GLFW.onMouseButtonUp, true);
});

EM_JS(void, bz_vibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {
    }
});

EM_JS(int, bz_has_touch_screen, (), { return (navigator.maxTouchPoints || 0) > 0 ? 1 : 0; });

void VibrateDevice(int ms) { bz_vibrate(ms); }

// Tells the page that a frame has been drawn (the page times its loading by the first).
EM_JS(void, bz_frame_drawn, (double frames), {
    if (Module["onFrameDrawn"]) Module["onFrameDrawn"](frames);
});

// Calls callback(self, 1) when the browser freezes the page and callback(self, 0) when it
// resumes it, until bz_unwatch_freeze.
EM_JS(void, bz_watch_freeze, (void* self, void* callback), {
    var call = function(frozen) { wasmTable.get(callback)(self, frozen); };
    Module["bzFreezeListeners"] = [ function() { call(1); }, function() { call(0); } ];
    document.addEventListener("freeze", Module["bzFreezeListeners"][0]);
    document.addEventListener("resume", Module["bzFreezeListeners"][1]);
});
EM_JS(void, bz_unwatch_freeze, (), {
    var l = Module["bzFreezeListeners"];
    if (!l) return;
    document.removeEventListener("freeze", l[0]);
    document.removeEventListener("resume", l[1]);
    Module["bzFreezeListeners"] = null;
});

class WebPlatform : public Platform {
public:
    WebPlatform(World& world, const WindowOptions& options, RunLimits limits)
        : world_(world), window_(world, options, limits) {}
    ~WebPlatform() override {
        emscripten_set_touchstart_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchmove_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchend_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchcancel_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
        bz_unwatch_freeze();
        Vibration::SetDevice(nullptr, false);
    }

    bool Open(std::string& error) {
        if (!window_.Open(&error)) return false;
        bz_remove_glfw_touch_listeners();
        emscripten_set_touchstart_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, true, OnTouch);
        emscripten_set_visibilitychange_callback(this, true, OnVisibility);
        bz_watch_freeze(this, reinterpret_cast<void*>(&OnFreeze));
        Vibration::SetDevice(VibrateDevice, bz_has_touch_screen() != 0);
        FitCanvas();
        return true;
    }

    bool Step() override {
        FitCanvas();
        KeepFrameRate();
        const double now = emscripten_get_now() / 1000.0;
        const double interval = lastStepSeconds_ > 0.0 ? now - lastStepSeconds_ : 0.0;
        lastStepSeconds_ = now;
        if (interval > kStallSeconds) {
            ComeBackFromStall();
        } else if (interval > 0.0) {
            KeepRenderScale(interval);
        }
        const bool more = window_.Step();
        if (revealed_) {
            // The page came back: the game has seen a frame without the focus (and paused
            // itself, if it does); from the next frame on it has the focus again.
            revealed_ = false;
            window_.FeedIconified(false);
        }
        bz_frame_drawn(static_cast<double>(window_.framesRun()));
        return more;
    }
    int64_t framesRun() const override { return window_.framesRun(); }

private:
    // A page frozen by the browser (to save power, without hiding it) or a main thread stalled
    // for longer than kStallSeconds comes back as from a hidden page: the frame is timed afresh
    // and runs without the focus, so that the game pauses instead of jumping ahead.
    void ComeBackFromStall() {
        if (revealed_) return;
        window_.FeedIconified(true);
        window_.RestartFrameClock();
        revealed_ = true;
    }

    // At a high device pixel ratio the 3D picture drops towards kLowestCssPixels while
    // frames come later than the display's (or the frame cap's) interval; the interface stays
    // at the device's pixels.
    void KeepRenderScale(double interval) {
        RenderSystem* render = world_.FindSystem<RenderSystem>();
        if (!render) return;
        governor_.minScale = static_cast<float>(kLowestCssPixels / std::max(1.0, pixelsPerCssPixel_));
        if (pixelsPerCssPixel_ <= 1.0) governor_.minScale = 1.0f;
        const double target = std::max(1, appliedInterval_) / 60.0;
        render->renderer().sceneScale = governor_.Update(interval, target);
        render->renderer().drawToWindow = true;  // the canvas has the frame's size
    }

    // The frame cap (--fps, or the game's own, such as a battery saver) as a number of the
    // display's animation frames per game frame, taking the display for 60 Hz.
    void KeepFrameRate() {
        const int app = Application::targetFrameRate();
        const int own = window_.options().maxFps;
        const int cap = app > 0 && own > 0 ? std::min(app, own) : std::max(app, own);
        if (cap == appliedCap_) return;
        appliedCap_ = cap;
        const int interval = cap > 0 ? std::max(1, static_cast<int>(std::lround(60.0 / cap))) : 1;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, interval);
        appliedInterval_ = interval;
        governor_.Reset();
    }

    void FitCanvas() {
        pixelsPerCssPixel_ = bz_fit_canvas(emscripten_get_device_pixel_ratio());
        gPixelsPerCssPixel = pixelsPerCssPixel_;
    }

    // The first finger down is the primary pointer until it lifts; other fingers are ignored.
    // Returning true keeps the browser from scrolling, zooming or sending mouse events too.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
        auto* p = static_cast<WebPlatform*>(self);
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& t = event->touches[i];
            if (!t.isChanged) continue;
            const Vec2 pixels{static_cast<float>(t.targetX * p->pixelsPerCssPixel_),
                              static_cast<float>(t.targetY * p->pixelsPerCssPixel_)};
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (p->primary_ >= 0) continue;
                p->primary_ = t.identifier;
                p->lastTouch_ = pixels;
                p->window_.FeedPrimaryPointer(pixels, true);
            } else if (t.identifier == p->primary_) {
                const bool lifted = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
                p->lastTouch_ = pixels;
                p->window_.FeedPrimaryPointer(pixels, !lifted);
                if (lifted) p->primary_ = -1;
            }
        }
        return EM_TRUE;
    }

    // A hidden page (another tab, the phone locked, the browser in the background) pauses the
    // game: the page's frames stop (no Step, so no game time passes), a held finger counts as
    // lifted, and the first frame back is timed from scratch so the game does not jump by the
    // time away. The game is told as of a minimised window: the first frame back still has no
    // focus, so that a game that pauses on losing the focus sees it.
    // A page the browser freezes (its "freeze" event; it sends "resume" when it thaws) is
    // away as a hidden one is.
    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
        auto* p = static_cast<WebPlatform*>(self);
        p->SetAway(event->hidden != 0, p->frozen_);
        return EM_FALSE;
    }
    static void OnFreeze(void* self, int frozen) {
        auto* p = static_cast<WebPlatform*>(self);
        p->SetAway(p->hidden_, frozen != 0);
    }

    void SetAway(bool hidden, bool frozen) {
        const bool wasAway = hidden_ || frozen_;
        hidden_ = hidden;
        frozen_ = frozen;
        const bool away = hidden || frozen;
        if (away == wasAway) return;
        if (away) {
            window_.FeedIconified(true);
            emscripten_pause_main_loop();
            if (primary_ >= 0) {
                primary_ = -1;
                window_.FeedPrimaryPointer(lastTouch_, false);
            }
        } else {
            window_.RestartFrameClock();
            revealed_ = true;
            lastStepSeconds_ = 0.0;
            emscripten_resume_main_loop();
        }
    }

    static constexpr double kStallSeconds = 1.0;
    // The 3D picture's lowest resolution in pixels per CSS pixel: a little under one, since
    // the interface's own full-size passes still cost at every device pixel.
    static constexpr double kLowestCssPixels = 0.75;

    World& world_;
    WindowPlatform window_;
    RenderScaleGovernor governor_;
    int appliedInterval_ = 1;  // display frames per game frame
    double pixelsPerCssPixel_ = 1.0;
    double lastStepSeconds_ = 0.0;  // the page's clock at the last frame, seconds (0: none yet)
    long primary_ = -1;  // the identifier of the finger that is the primary pointer
    Vec2 lastTouch_;     // where it was last, in drawing-buffer pixels from the top-left
    bool hidden_ = false;    // the page is hidden (its frames are paused while hidden or frozen)
    bool frozen_ = false;    // the browser froze the page
    bool revealed_ = false;  // shown again; the next frame still runs without the focus
    int appliedCap_ = 0;     // the frame cap in effect, per second (0: none)
};

}  // namespace

// The page is the display.
bool HasDisplay() { return true; }

std::unique_ptr<Platform> CreateWindowPlatform(World& world, const WindowOptions& options, RunLimits limits,
                                               std::string& error) {
    WindowOptions paced = options;
    paced.paceFrames = false;  // the animation frames are the pace
    auto p = std::make_unique<WebPlatform>(world, paced, limits);
    if (!p->Open(error)) return nullptr;
    return p;
}

namespace {

struct MainLoop {
    std::function<bool()> step;
    std::function<void()> finish;
};

void RunFrame(void* arg) {
    auto* loop = static_cast<MainLoop*>(arg);
    if (loop->step()) return;
    emscripten_cancel_main_loop();
    if (loop->finish) loop->finish();
    delete loop;
}

}  // namespace

void RunMainLoop(std::function<bool()> step, std::function<void()> finish) {
    // fps 0: the browser's animation frames; no simulated infinite loop, so the caller returns.
    emscripten_set_main_loop_arg(RunFrame, new MainLoop{std::move(step), std::move(finish)}, 0, false);
}

}  // namespace bz

// For the page and its tests: the run's summary as the program writes it at exit (the
// game's state, level, coins, panel...). For each of `names` (comma-separated): under
// "positions", the world position of the object of that name or path (null when there is
// none); under "controls", the centre of the UI control of that name in CSS pixels from the
// canvas's top-left corner, where a finger would tap it (null when none is shown). The text
// stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bz_page_state(const char* names) {
    static std::string text;
    nlohmann::json state = {{"frames", bz::Time::frameCount}, {"time", bz::Time::time}};
    bz::World* world = bz::World::current();
    if (world) state["scene"] = world->activeSceneIndex();
    if (bz::RenderSystem* render = world ? world->FindSystem<bz::RenderSystem>() : nullptr)
        state["renderScale"] = render->renderer().sceneScale;
    bz::RunSummary::Collect(state);
    nlohmann::json positions = nlohmann::json::object();
    nlohmann::json controls = nlohmann::json::object();
    std::stringstream list(names ? names : "");
    for (std::string name; std::getline(list, name, ',');) {
        if (std::optional<bz::Vec2> c = bz::Input::LocateControl(name)) {
            const double k = bz::gPixelsPerCssPixel > 0.0 ? bz::gPixelsPerCssPixel : 1.0;
            controls[name] = {c->x / k, (bz::Screen::height() - c->y) / k};
        } else {
            controls[name] = nullptr;
        }
        bz::GameObject* go = world && !name.empty() ? world->Find(name) : nullptr;
        if (!go) {
            positions[name] = nullptr;
            continue;
        }
        const bz::Vec3 p = go->transform()->position();
        positions[name] = {p.x, p.y, p.z};
    }
    state["positions"] = std::move(positions);
    state["controls"] = std::move(controls);
    text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}
