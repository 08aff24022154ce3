// What the player does this frame: the primary pointer (mouse button 0 or the first touch),
// extra mouse buttons, touches, keys and the named axes "Horizontal" and "Vertical".
// The state belongs to a world: the static calls read and feed the current world's
// (World::current()), so two worlds never share a pressed key; outside any world nothing
// reads as pressed and feeding does nothing.
//
// Positions are screen pixels with the origin at the BOTTOM-left, y up (as the UI lays out).
// Windows and scripted-input files give top-left pixels; their feeders convert with
// FromTopLeft. The state changes only inside the input step of a frame (InputSystem):
// BeginFrame clears this frame's edges, then the feeders call SetPointer / SetKey, so
// "went down" and "went up" hold for exactly one frame, even when both happen in one frame.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/input/key.h"
#include "engine/math/vec.h"

namespace bz {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Began;
};

struct Input {
    static constexpr int kMouseButtons = 3;

    // Mouse button b (0 = primary pointer) went down / is held / went up this frame.
    static bool GetMouseButtonDown(int b);
    static bool GetMouseButton(int b);
    static bool GetMouseButtonUp(int b);
    // The pointer's position in pixels (origin bottom-left, z = 0).
    static Vec3 mousePosition();

    // The primary pointer counts as touch 0 while it is held and in the frame it goes up.
    static int touchCount();
    static Touch GetTouch(int index);

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);

    // "Horizontal" (Left/A = -1, Right/D = +1) and "Vertical" (Down/S, Up/W): -1..1, moving
    // towards the keys' value at 3 units per second (snapping through 0 when the direction
    // reverses). GetAxisRaw is the keys' value itself. Unknown names read 0.
    // An on-screen stick's share (SetAxisFeed) is added to both, clamped to -1..1.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    // Sets an on-screen control's value (-1..1) for the axis "Horizontal" or "Vertical"; it
    // holds until set again (0 when the finger lets go). Other names are ignored.
    static void SetAxisFeed(std::string_view name, float value);

    // While captured (a tool's window is under the pointer), the primary pointer reads as
    // not there: no button 0, no touch 0. The tool reads it through the Raw calls.
    static void SetPointerCaptured(bool captured);
    static bool pointerCaptured();
    static bool GetMouseButtonRaw(int b);
    static bool GetMouseButtonDownRaw(int b);

    // Feeding, for the platform and scripted input.
    static void BeginFrame();
    static void SetPointer(Vec2 pixels, bool down);
    static void SetMouseButton(int b, bool down);
    static void SetKey(Key key, bool down);
    // Moves the smoothed axes towards their raw values by dt seconds' worth.
    static void UpdateAxes(float dt);
    // Top-left window pixels to engine pixels, with the current Screen::height().
    static Vec2 FromTopLeft(Vec2 topLeftPixels);
    // Forgets every pressed key and button, the stick's share and the capture (focus lost).
    static void Reset();

    // Every change a feeder makes to the input state, in the order made, for the recorder of
    // a run (input_recorder.h). A call that leaves the state as it was is not reported.
    struct Change {
        enum class Kind { Pointer, MouseButton, Key };
        Kind kind = Kind::Pointer;
        Vec2 pixels;        // Pointer: position, origin bottom-left
        int code = 0;       // MouseButton: the button; Key: the Key's value
        bool down = false;  // Pointer: the primary button held; others: pressed
    };
    using ChangeListener = std::function<void(const Change&)>;
    // One listener a world; an empty function removes it.
    static void SetChangeListener(ChangeListener listener);
    static void SetChangeListener(World& world, ChangeListener listener);

    // Where a named UI control sits: its centre in pixels (origin bottom-left), or none.
    // The UI module sets it; scripted "press" events use it.
    using ControlLocator = std::function<std::optional<Vec2>(std::string_view name)>;
    static void SetControlLocator(ControlLocator locator);
    static void SetControlLocator(World& world, ControlLocator locator);
    static std::optional<Vec2> LocateControl(std::string_view name);
};

}  // namespace bz
