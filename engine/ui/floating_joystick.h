// An on-screen stick that appears where the finger goes down inside its object's UiRect
// (the touch area): the background child is moved under the finger and shown, the handle
// child follows the finger up to handleRange from the centre, and Direction() gives the
// deflection as a vector of length at most 1 (x right, y up). Until the finger goes down
// and after it comes up the background (with the handle) is not drawn and the direction is
// zero. With feedsAxes set the direction is also the input axes "Horizontal" (x) and
// "Vertical" (y), so whatever reads the arrow keys' axes can be steered by touch. The background should be a child of the area: its anchors are set to the area's
// lower-left corner, and the handle's to the background's centre, when the stick appears.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"
#include "engine/ui/ui_rect.h"

namespace bz {

enum class JoystickAxis { Both, Horizontal, Vertical };

class FloatingJoystick : public Component {
public:
    float handleRange = 150.0f;  // canvas units (reference pixels) of full deflection
    float deadZone = 0.0f;       // 0..1: deflections shorter than this read as zero
    JoystickAxis axisOptions = JoystickAxis::Both;
    bool feedsAxes = false;  // also hand the direction to Input's named axes
    Ref<UiRect> background;
    Ref<UiRect> handle;

    Vec2 Direction() const { return direction_; }
    float Horizontal() const { return direction_.x; }
    float Vertical() const { return direction_.y; }
    bool held() const { return held_; }
    // Whether the background and handle are drawn this frame.
    bool shown() const { return held_ && isActiveAndEnabled(); }

    // Pointer events in screen pixels, from the UI system.
    void PointerDown(Vec2 pixels);
    void PointerDrag(Vec2 pixels);
    void PointerUp();

    static void Reflect(TypeBuilder<FloatingJoystick>& t);

protected:
    void OnDisable() override;

private:
    void SetDirection(Vec2 d);

    Vec2 direction_;
    Vec2 centre_;  // screen pixels where the finger went down
    Vec2 pixelsPerUnit_{1.0f, 1.0f};
    bool held_ = false;
};

}  // namespace bz
