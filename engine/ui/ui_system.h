// The UI's frame work, headless: lays out every active canvas, hit-tests the pointer
// against buttons (top-most first) and joysticks, and builds the draw lists the renderer
// draws after the 3D pass. Layout runs once per frame, in Render (before the renderer, so
// changes made by Update show in the same frame); PollInput (after the input system has
// read this frame's input, so buttons fire before Update) hit-tests against that layout,
// which is what the player saw; it lays out itself only when none exists for the scene or
// the screen size changed.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/text/rect.h"
#include "engine/ui/draw_list.h"

namespace bz {

class Button;
class Canvas;
class UiRect;

class UiSystem : public WorldSystem {
public:
    // Installs the control locator for scripted input (Input::SetControlLocator).
    explicit UiSystem(World& world);
    ~UiSystem() override;

    // The world's UI system, added on first use.
    static UiSystem& Of(World& world);

    SystemOrder order() const override { return SystemOrder::Ui; }
    void PollInput() override;
    void Render() override;
    void OnSceneUnloaded() override;

    // Lays out every canvas and rebuilds the draw lists for a screen of width × height pixels
    // (PollInput and Render use Screen::width() and Screen::height()).
    void Layout(int screenWidth, int screenHeight);
    // The whole screen-space UI, every canvas in sort order.
    const UiDrawList& screenDrawList() const { return screen_; }
    const std::vector<WorldCanvasDraw>& worldCanvases() const { return worldDraws_; }

    // Centre in pixels of the active UI object of this name (or path "Panel/Play"), if any.
    std::optional<Vec2> LocateControl(std::string_view name);
    // The button a press at this screen point would hit, or null (blocked, not interactable,
    // or nothing there). Uses the latest layout.
    Button* ButtonAt(Vec2 pixels) const;
    // Counts layout passes; UiRect::laidOut compares against it.
    uint64_t layoutPass() const { return layoutPass_; }

private:
    struct State;
    struct Map;
    void HandlePointer();
    void Walk(GameObject* go, const Rect& parentRect, const Map& parentMap, Canvas* canvas, UiDrawList& list,
              bool screen, bool isRoot);
    void Draw(GameObject* go, const Rect& screenRect, Vec2 scale, UiDrawList& list);
    Component* HandlerAt(Vec2 pixels) const;

    World& world_;
    UiDrawList screen_;
    std::vector<std::unique_ptr<UiDrawList>> worldLists_;
    std::vector<WorldCanvasDraw> worldDraws_;
    std::unique_ptr<State> state_;
    uint64_t layoutPass_ = 0;
    bool laidOut_ = false;  // a layout of the current scene exists
    int laidOutWidth_ = 0;
    int laidOutHeight_ = 0;
};

}  // namespace bz
