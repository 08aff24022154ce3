/*
 * Keeps keyboard, pointer and axis state for each world, written by the feeding calls and read by
 * the queries. A frame starts with BeginFrame, which clears the down and up marks; the setters
 * then feed new state, and UpdateAxes moves the smoothed axes towards the held keys. Anything fed
 * before BeginFrame loses its down and up marks to it. Readers go through state(), which falls
 * back to an empty state, while writers go through Fed() and must check for null.
 */
#include "engine/input/input.h"

#include <array>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"

namespace bz {

namespace {

struct ButtonState {
    bool held = false;
    bool down = false;  // went down this frame
    bool up = false;    // went up this frame
};

// Marks a change only when the held state really flips, so feeding the same value again is
// harmless. The marks add up until BeginFrame: a press and release within one frame leaves down
// and up both set and held false.
void Press(ButtonState& b, bool pressed) {
    if (pressed && !b.held) b.down = true;
    if (!pressed && b.held) b.up = true;
    b.held = pressed;
}

// The default values mean that nothing is pressed. Both Reset and the fallback in state() depend
// on this, so a new field needs a neutral default.
struct InputState {
    std::array<ButtonState, Input::kMouseButtons> mouse{};
    std::array<ButtonState, static_cast<size_t>(Key::Count)> keys{};
    Vec2 pointer;
    bool pointerMoved = false;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    float horizontalFeed = 0.0f;  // from an on-screen stick
    float verticalFeed = 0.0f;
    Input::ControlLocator locator;
    Input::ChangeListener listener;
    bool pointerCaptured = false;
};

// The current world's input. Outside a world nothing is pressed and feeding does nothing.
InputState* Fed() { return World::CurrentState<InputState>(); }

const InputState& state() {
    static const InputState kNone;
    const InputState* s = Fed();
    return s ? *s : kNone;
}

// Index 0 and anything past the array give null, which the key queries read as not pressed.
const ButtonState* KeyState(Key key) {
    size_t i = static_cast<size_t>(key);
    return i > 0 && i < state().keys.size() ? &state().keys[i] : nullptr;
}

const ButtonState* RawMouseState(int b) {
    return b >= 0 && b < Input::kMouseButtons ? &state().mouse[static_cast<size_t>(b)] : nullptr;
}

// Capturing the pointer hides only button 0 from the normal queries. Other buttons still come
// through, and the Raw queries skip this check.
const ButtonState* MouseState(int b) {
    if (b == 0 && state().pointerCaptured) return nullptr;
    return RawMouseState(b);
}

// Opposite keys cancel to 0, while Left and A together still count as -1.
float RawHorizontal() {
    float v = 0.0f;
    if (Input::GetKey(Key::Left) || Input::GetKey(Key::A)) v -= 1.0f;
    if (Input::GetKey(Key::Right) || Input::GetKey(Key::D)) v += 1.0f;
    return v;
}

float RawVertical() {
    float v = 0.0f;
    if (Input::GetKey(Key::Down) || Input::GetKey(Key::S)) v -= 1.0f;
    if (Input::GetKey(Key::Up) || Input::GetKey(Key::W)) v += 1.0f;
    return v;
}

constexpr float kAxisSpeed = 3.0f;  // units per second towards the keys' value

// A change of direction drops the value to 0 first, so the axis answers at once. From 0.5 with
// target -1 and dt 0.1 it snaps to 0, then moves by 0.3 to -0.3. Within one step of the target it
// lands exactly on it, without overshooting.
void MoveAxis(float& value, float target, float dt) {
    if (target != 0.0f && value != 0.0f && (target > 0.0f) != (value > 0.0f)) value = 0.0f;
    float step = kAxisSpeed * dt;
    if (std::fabs(target - value) <= step)
        value = target;
    else
        value += target > value ? step : -step;
}

}  // namespace

bool Input::GetMouseButtonDown(int b) {
    return MouseState(b) && MouseState(b)->down;
}
bool Input::GetMouseButton(int b) {
    return MouseState(b) && MouseState(b)->held;
}
bool Input::GetMouseButtonUp(int b) {
    return MouseState(b) && MouseState(b)->up;
}
Vec3 Input::mousePosition() {
    return {state().pointer.x, state().pointer.y, 0.0f};
}

void Input::SetPointerCaptured(bool captured) {
    if (InputState* s = Fed()) s->pointerCaptured = captured;
}
bool Input::pointerCaptured() { return state().pointerCaptured; }
bool Input::GetMouseButtonRaw(int b) {
    return RawMouseState(b) && RawMouseState(b)->held;
}
bool Input::GetMouseButtonDownRaw(int b) {
    return RawMouseState(b) && RawMouseState(b)->down;
}

// Presents the left button as a single touch. The frame of release still counts, so that GetTouch
// can report Ended before BeginFrame clears the mark.
int Input::touchCount() {
    if (state().pointerCaptured) return 0;
    const ButtonState& p = state().mouse[0];
    return p.held || p.up ? 1 : 0;
}

// An index other than 0, or no touch at all, returns a default Touch.
Touch Input::GetTouch(int index) {
    Touch t;
    if (index != 0 || touchCount() == 0) return t;
    const ButtonState& p = state().mouse[0];
    t.position = state().pointer;
    if (p.down)
        t.phase = TouchPhase::Began;
    else if (p.up)
        t.phase = TouchPhase::Ended;
    else
        t.phase = state().pointerMoved ? TouchPhase::Moved : TouchPhase::Stationary;
    return t;
}

bool Input::GetKey(Key key) {
    return KeyState(key) && KeyState(key)->held;
}
bool Input::GetKeyDown(Key key) {
    return KeyState(key) && KeyState(key)->down;
}
bool Input::GetKeyUp(Key key) {
    return KeyState(key) && KeyState(key)->up;
}

// Adds the smoothed key value to the stick's feed and clamps the sum: a key at 1 and a stick at
// 0.5 give 1. Unknown names read as 0.
float Input::GetAxis(std::string_view name) {
    if (name == "Horizontal") return Clamp(state().horizontal + state().horizontalFeed, -1.0f, 1.0f);
    if (name == "Vertical") return Clamp(state().vertical + state().verticalFeed, -1.0f, 1.0f);
    return 0.0f;
}

// Uses the keys as held right now, without smoothing, but still adds the stick's feed.
float Input::GetAxisRaw(std::string_view name) {
    if (name == "Horizontal") return Clamp(RawHorizontal() + state().horizontalFeed, -1.0f, 1.0f);
    if (name == "Vertical") return Clamp(RawVertical() + state().verticalFeed, -1.0f, 1.0f);
    return 0.0f;
}

void Input::SetAxisFeed(std::string_view name, float value) {
    // A non-finite value would poison every reader of the axis.
    value = std::isfinite(value) ? Clamp(value, -1.0f, 1.0f) : 0.0f;
    InputState* s = Fed();
    if (!s) return;
    // The feed lasts until it is overwritten or Reset runs. BeginFrame leaves it alone, so a
    // released stick has to send 0.
    if (name == "Horizontal") s->horizontalFeed = value;
    if (name == "Vertical") s->verticalFeed = value;
}

// Clears only what belongs to a single frame. Held buttons, pointer position and axis values carry
// over.
void Input::BeginFrame() {
    InputState* fed = Fed();
    if (!fed) return;
    InputState& s = *fed;
    for (ButtonState& b : s.mouse) b.down = b.up = false;
    for (ButtonState& b : s.keys) b.down = b.up = false;
    s.pointerMoved = false;
}

void Input::SetPointer(Vec2 pixels, bool down) {
    InputState* fed = Fed();
    if (!fed) return;
    InputState& s = *fed;
    const bool moved = !(pixels == s.pointer);
    // Worked out before Press, which overwrites the held state compared here.
    const bool changed = moved || s.mouse[0].held != down;
    // Only ever raised here, so a later call at the same position doesn't hide an earlier move in
    // this frame.
    if (moved) s.pointerMoved = true;
    s.pointer = pixels;
    Press(s.mouse[0], down);
    // Called last, so the listener finds the new state already in place, and only for real
    // changes.
    if (changed && s.listener) s.listener({Change::Kind::Pointer, pixels, 0, down});
}

// Buttons out of range are ignored. The listener gets the button number and an empty position.
void Input::SetMouseButton(int b, bool down) {
    InputState* s = Fed();
    if (!s || b < 0 || b >= kMouseButtons) return;
    ButtonState& button = s->mouse[static_cast<size_t>(b)];
    const bool changed = button.held != down;
    Press(button, down);
    if (changed && s->listener) s->listener({Change::Kind::MouseButton, {}, b, down});
}

// Key 0 and values past the array are dropped, matching KeyState on the reading side.
void Input::SetKey(Key key, bool down) {
    InputState* s = Fed();
    size_t i = static_cast<size_t>(key);
    if (!s || i == 0 || i >= s->keys.size()) return;
    const bool changed = s->keys[i].held != down;
    Press(s->keys[i], down);
    if (changed && s->listener) s->listener({Change::Kind::Key, {}, static_cast<int>(i), down});
}

// Smooths the keys alone, as GetAxis adds the stick's feed unsmoothed. At 3 units per second, a
// held key takes about a third of a second from 0 to 1.
void Input::UpdateAxes(float dt) {
    InputState* s = Fed();
    if (!s) return;
    MoveAxis(s->horizontal, RawHorizontal(), dt);
    MoveAxis(s->vertical, RawVertical(), dt);
}

// Flips y to count from the bottom edge: on a screen 1080 high, y 80 becomes 1000.
Vec2 Input::FromTopLeft(Vec2 p) {
    return {p.x, static_cast<float>(Screen::height()) - p.y};
}

void Input::Reset() {
    InputState* s = Fed();
    if (!s) return;
    // The callbacks are set aside because the assignment below replaces the whole state. Held keys
    // go back to released without an up mark or a call to the listener.
    ControlLocator locator = std::move(s->locator);
    ChangeListener listener = std::move(s->listener);
    *s = InputState{};
    s->locator = std::move(locator);
    s->listener = std::move(listener);
}

// Without a current world the listener is dropped; the overload taking a World doesn't depend on a
// current one.
void Input::SetChangeListener(ChangeListener listener) {
    if (World* w = World::current()) SetChangeListener(*w, std::move(listener));
}
void Input::SetChangeListener(World& world, ChangeListener listener) {
    world.State<InputState>().listener = std::move(listener);
}

void Input::SetControlLocator(ControlLocator locator) {
    if (World* w = World::current()) SetControlLocator(*w, std::move(locator));
}
void Input::SetControlLocator(World& world, ControlLocator locator) {
    world.State<InputState>().locator = std::move(locator);
}

// Gives nullopt when no locator is set; otherwise the locator's answer is passed on as it is.
std::optional<Vec2> Input::LocateControl(std::string_view name) {
    if (!state().locator) return std::nullopt;
    return state().locator(name);
}

}  // namespace bz
