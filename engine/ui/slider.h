// A bar showing a value 0..1: the fill child's anchors are set from the value before each
// layout, so the fill (an Image under a background Image) covers that fraction of the
// slider's rectangle; an optional handle child sits at the value's point. Display only:
// the player does not drag it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/ui/ui_rect.h"

namespace bz {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component {
public:
    float value = 0.0f;  // 0..1, clamped when drawn
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<UiRect> fillRect;    // stretched over the filled fraction (keep its sizeDelta 0 to fill exactly)
    Ref<UiRect> handleRect;  // optional; anchored at the value's point along the bar

    void SetValue(float v) { value = v; }
    // Writes fill and handle anchors for the current value (the UI system calls this).
    void ApplyValue();

    static void Reflect(TypeBuilder<Slider>& t);
};

}  // namespace bz
