// The root of a UI tree. A screen-space canvas covers the window and scales a layout made
// for the reference resolution (1080 × 1920, portrait) to the window's shape: by width
// (match 0), by height (match 1) or in between (a blend of the two scales in log space,
// so 0.5 keeps a portrait layout usable on a landscape window), or, in Expand mode, by
// whichever keeps the whole reference rectangle on screen: the canvas is then at least the
// reference size in both directions, so a layout made for it is never cut off or squeezed
// on a taller, wider or landscape screen. A world-space canvas lies
// in its object's local x-y plane; its own UiRect's sizeDelta and pivot give its rectangle
// in canvas units and the object's transform (scale included) places it in the world.
// A screen canvas's own transform is not used. A canvas under another canvas is laid out
// as a plain UI object of the outer one.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/vec.h"
#include "engine/text/rect.h"

namespace bz {

enum class CanvasRenderMode { ScreenSpace, WorldSpace };
enum class CanvasScaleMode { MatchWidthOrHeight, Expand };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    Vec2 referenceResolution{1080.0f, 1920.0f};  // pixels the layout is made for
    CanvasScaleMode screenMatchMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;             // 0 = scale by width, 1 = by height
    int sortOrder = 0;                           // screen canvases draw in increasing order

    bool worldSpace() const { return renderMode == CanvasRenderMode::WorldSpace; }
    // Screen pixels per canvas unit on a screen of this size (1 for world-space canvases).
    float ScaleFactor(int screenWidth, int screenHeight) const;
    // The latest layout's scale factor and root rectangle (in canvas units).
    float scaleFactor() const { return scaleFactor_; }
    const Rect& rootRect() const { return rootRect_; }

    // Enabled on active objects of the current world (or of `world`), in enabling order.
    static const std::vector<Canvas*>& active();
    static const std::vector<Canvas*>& ActiveIn(World& world);

    static void Reflect(TypeBuilder<Canvas>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    float scaleFactor_ = 1.0f;
    Rect rootRect_;
};

}  // namespace bz
