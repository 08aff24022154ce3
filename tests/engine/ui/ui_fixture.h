// A world with the UI and input systems, a screen canvas, and a pointer that tests drive
// frame by frame through the input step, as the window would.
#pragma once

#include <deque>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/register.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace bz {

// Applies one queued pointer state per frame (bottom-left pixels); holds the last otherwise.
class PointerFeed : public InputSource {
public:
    void Queue(Vec2 p, bool down) { steps_.emplace_back(p, down); }
    void Apply(double) override {
        if (steps_.empty()) return;
        Input::SetPointer(steps_.front().first, steps_.front().second);
        steps_.pop_front();
    }

private:
    std::deque<std::pair<Vec2, bool>> steps_;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiTypes();
        SetScreen(1080, 1920);
        world.MakeCurrent();
        ui = &UiSystem::Of(world);
        pointer = InputSystem::Of(world).AddSource<PointerFeed>();
        canvasObject = world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    static void SetScreen(int w, int h) {
        Screen::SetSize(w, h);
    }
    // A UI object placed at an anchor point of its parent (default: the canvas).
    GameObject* Place(const char* name, Vec2 anchor, Vec2 position, Vec2 size, Transform* parent = nullptr) {
        GameObject* go = world.CreateObject(name, parent ? parent : canvasObject->transform());
        go->AddComponent<UiRect>()->Place(anchor, position, size);
        return go;
    }
    GameObject* MakeButton(const char* name, Vec2 anchor, Vec2 position, Vec2 size, Transform* parent = nullptr) {
        GameObject* go = Place(name, anchor, position, size, parent);
        go->AddComponent<Image>();
        go->AddComponent<Button>();
        return go;
    }
    void Frame() { world.Step(1.0f / 60.0f); }
    void Layout() { ui->Layout(Screen::width(), Screen::height()); }
    // Down in one frame, up in the next.
    void Tap(Vec2 p) { Drag({p, p}); }
    // Down at the first point, one frame per later point, up at the last. A frame is drawn
    // first: the finger goes down on what the screen shows, changes made since included.
    void Drag(std::initializer_list<Vec2> points) {
        Frame();
        const Vec2* last = nullptr;
        for (const Vec2& p : points) {
            pointer->Queue(p, true);
            Frame();
            last = &p;
        }
        pointer->Queue(*last, false);
        Frame();
    }
    static Rect ScreenRect(GameObject* go) { return go->GetComponent<UiRect>()->screenRect(); }

    World world;
    UiSystem* ui = nullptr;
    PointerFeed* pointer = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

inline void ExpectRectNear(const Rect& actual, const Rect& expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

}  // namespace bz
