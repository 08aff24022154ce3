/*
 * Converts the slider's value into anchors for the fill and the handle, either of which may be
 * unset.
 */
#include "engine/ui/slider.h"

#include "engine/core/reflect.h"
#include "engine/math/mathf.h"

namespace bz {

void Slider::ApplyValue() {
    float v = Clamp01(value);
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // The filled span runs from one end of the bar to the value's point. At 0.3 LeftToRight gives
    // 0 to 0.3 with the handle at 0.3; RightToLeft gives 0.7 to 1 with the handle at 0.7.
    float from = reversed ? 1.0f - v : 0.0f;
    float to = reversed ? 1.0f : v;
    float at = reversed ? 1.0f - v : v;
    if (UiRect* fill = fillRect.get()) {
        if (horizontal) fill->SetAnchors({from, 0.0f}, {to, 1.0f});
        else fill->SetAnchors({0.0f, from}, {1.0f, to});
    }
    if (UiRect* handle = handleRect.get()) {
        if (horizontal) handle->SetAnchors({at, 0.0f}, {at, 1.0f});
        else handle->SetAnchors({0.0f, at}, {1.0f, at});
    }
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Base<Component>()
        .Field("value", &Slider::value, Range(0, 1))
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Method("ApplyValue", &Slider::ApplyValue);
}

}  // namespace bz
