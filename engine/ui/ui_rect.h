// The anchored rectangle of a UI object. Inside its parent's rectangle (the parent
// object's UiRect, or the canvas), the anchors mark a box by fractions of the parent's
// size; the object's size is that box's size plus sizeDelta, and its pivot sits at the
// point of the box at fraction `pivot`, moved by anchoredPosition. Units: canvas units
// (reference pixels of a screen canvas). The object's transform localScale (x, y) scales
// the rectangle and its children about the pivot; transform position and rotation are not
// used by the UI.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"
#include "engine/text/rect.h"

namespace bz {

class Canvas;

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};      // fraction of this rectangle
    Vec2 anchoredPosition;       // pivot's offset from its anchor point, canvas units
    Vec2 sizeDelta{100.0f, 100.0f};  // size minus the anchor box's size, canvas units

    // Shorthands for code-built UI.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Fills the parent, inset by `inset` canvas units on every side.
    void Stretch(float inset = 0.0f);
    // Fixed size at one anchor point of the parent (0..1 each), pivot there too.
    void Place(Vec2 anchor, Vec2 position, Vec2 size);

    // The rectangle within a parent rectangle, by the rules above (no scale).
    static Rect Compute(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                        Vec2 sizeDelta);
    Rect ComputeIn(const Rect& parent) const {
        return Compute(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    }

    // Results of the latest layout (UiSystem): the rectangle in its parent's units, and on
    // screen (pixels, origin bottom-left) or, for a world-space canvas, in canvas units.
    const Rect& rect() const { return rect_; }
    const Rect& screenRect() const { return screenRect_; }
    // Screen pixels per canvas unit at this object (canvas scale times local scales).
    Vec2 pixelScale() const { return pixelScale_; }
    // The canvas the object was last laid out under, or null when it was not drawn.
    Canvas* canvas() const;
    // True when the latest layout pass reached this object (active, under an active canvas).
    bool laidOut() const;

    static void Reflect(TypeBuilder<UiRect>& t);

private:
    friend class UiSystem;
    Rect rect_;
    Rect screenRect_;
    Vec2 pixelScale_{1.0f, 1.0f};
    Ref<Canvas> canvas_;
    uint64_t layoutPass_ = 0;
};

}  // namespace bz
