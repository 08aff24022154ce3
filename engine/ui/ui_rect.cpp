#include "engine/ui/ui_rect.h"

#include "engine/core/reflect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace bz {

void UiRect::Stretch(float inset) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {};
    // sizeDelta covers both sides at once: inset 10 in a parent 300 wide gives width 280.
    sizeDelta = {-2.0f * inset, -2.0f * inset};
}

void UiRect::Place(Vec2 anchor, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

Rect UiRect::Compute(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                     Vec2 sizeDelta) {
    Vec2 boxMin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    Vec2 boxMax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    Vec2 size = (boxMax - boxMin) + sizeDelta;
    // For a parent at x 0, 1000 wide, with anchors and pivot 0.5, offset 20 and sizeDelta 100, the
    // pivot lands at 520 and the left edge at 470.
    Vec2 pivotAt{boxMin.x + (boxMax.x - boxMin.x) * pivot.x + anchoredPosition.x,
                 boxMin.y + (boxMax.y - boxMin.y) * pivot.y + anchoredPosition.y};
    return {pivotAt.x - pivot.x * size.x, pivotAt.y - pivot.y * size.y, size.x, size.y};
}

Canvas* UiRect::canvas() const { return canvas_.get(); }

bool UiRect::laidOut() const {
    World* w = world();
    UiSystem* ui = w ? w->FindSystem<UiSystem>() : nullptr;
    // Zero is the starting value, so an object not yet laid out does not count even if the
    // system's counter is zero too.
    return ui && layoutPass_ != 0 && layoutPass_ == ui->layoutPass();
}

void UiRect::Reflect(TypeBuilder<UiRect>& t) {
    t.Base<Component>()
        .Field("anchorMin", &UiRect::anchorMin)
        .Field("anchorMax", &UiRect::anchorMax)
        .Field("pivot", &UiRect::pivot)
        .Field("anchoredPosition", &UiRect::anchoredPosition)
        .Field("sizeDelta", &UiRect::sizeDelta);
}

}  // namespace bz
