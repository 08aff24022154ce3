/*
 * Turns pointer positions into a stick direction and moves the background and handle to match.
 * PointerDown fixes the centre and the pixel scale that later PointerDrag calls measure against; a
 * release or disable clears the hold. Direction changes go through SetDirection, which keeps the
 * input axes in step when they are fed.
 */
#include "engine/ui/floating_joystick.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/input/input.h"

namespace bz {

void FloatingJoystick::SetDirection(Vec2 d) {
    direction_ = d;
    if (!feedsAxes) return;
    Input::SetAxisFeed("Horizontal", d.x);
    Input::SetAxisFeed("Vertical", d.y);
}

// Zeroes the direction as well, so a fed axis does not stay deflected after the stick is disabled
// mid-drag.
void FloatingJoystick::OnDisable() {
    held_ = false;
    SetDirection({});
}

void FloatingJoystick::PointerDown(Vec2 pixels) {
    UiRect* area = GetComponent<UiRect>();
    held_ = true;
    centre_ = pixels;
    SetDirection({});
    if (area) {
        Vec2 s = area->pixelScale();
        // PointerDrag divides by these, so a zero scale is replaced by 1.
        pixelsPerUnit_ = {s.x != 0.0f ? s.x : 1.0f, s.y != 0.0f ? s.y : 1.0f};
        if (UiRect* bg = background.get()) {
            const Rect& r = area->screenRect();
            bg->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
            bg->anchoredPosition = {(pixels.x - r.x) / pixelsPerUnit_.x, (pixels.y - r.y) / pixelsPerUnit_.y};
        }
    }
    if (UiRect* knob = handle.get()) {
        knob->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        knob->anchoredPosition = {};
    }
}

void FloatingJoystick::PointerDrag(Vec2 pixels) {
    if (!held_) return;
    float range = std::max(handleRange, 1e-3f);
    Vec2 offset{(pixels.x - centre_.x) / pixelsPerUnit_.x, (pixels.y - centre_.y) / pixelsPerUnit_.y};
    Vec2 d = offset / range;
    // Dropped before the length is taken, so a diagonal (1, 1) in Horizontal mode reads as a full
    // 1, not 0.71.
    if (axisOptions == JoystickAxis::Horizontal) d.y = 0.0f;
    if (axisOptions == JoystickAxis::Vertical) d.x = 0.0f;
    float len = d.Length();
    // With handleRange 150 and 2 pixels per unit, a 450 pixel drag is 225 units, or 1.5, and is
    // cut to 1.
    if (len > 1.0f) {
        d = d / len;
        // Rounding can leave the unit vector a hair longer than 1.
        while (d.Length() > 1.0f) d = d * 0.9999999f;
        len = 1.0f;
    }
    // The handle follows the finger inside the dead zone too; only the reported direction is
    // zeroed there.
    if (UiRect* knob = handle.get()) knob->anchoredPosition = d * range;
    SetDirection(len < deadZone || len == 0.0f ? Vec2{} : d);
}

void FloatingJoystick::PointerUp() {
    held_ = false;
    SetDirection({});
    if (UiRect* knob = handle.get()) knob->anchoredPosition = {};
}

void FloatingJoystick::Reflect(TypeBuilder<FloatingJoystick>& t) {
    t.Base<Component>()
        .Field("handleRange", &FloatingJoystick::handleRange, Range(1, 10000, "canvas units"))
        .Field("deadZone", &FloatingJoystick::deadZone, Range(0, 1, "of full deflection"))
        .Field("axisOptions", &FloatingJoystick::axisOptions)
        .Field("feedsAxes", &FloatingJoystick::feedsAxes)
        .Field("background", &FloatingJoystick::background)
        .Field("handle", &FloatingJoystick::handle);
}

}  // namespace bz
