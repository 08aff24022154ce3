/*
 * Drives buttons and the floating joystick with pointer input and checks what they report, call
 * and draw. A test queues a pointer position with its down or up state, and Frame applies it,
 * hit-tests it against the layout and draws the result. Because of that order a target normally
 * has to be on screen from an earlier frame before it can be pressed, and a press and its release
 * usually take a frame each. Button clicks reach a counting component through bindings that name a
 * type and a method, while the joystick is read through its direction, its drawn knob and, when
 * asked, the input axes.
 */
#include "engine/core/reflect.h"
#include "engine/input/scripted_input.h"
#include "engine/services/log.h"
#include "tests/engine/ui/ui_fixture.h"

namespace bz {
namespace {

// Counts calls of its bound method.
class ClickSpy : public Component {
public:
    int hits = 0;
    void Hit() { ++hits; }
    // Makes Hit available by name, which is how the onClick bindings in these tests refer to it.
    static void Reflect(TypeBuilder<ClickSpy>& t) { t.Base<Component>().Method("Hit", &ClickSpy::Hit); }
};

class ButtonTest : public UiFixture {
protected:
    // The base fixture goes first because it provides the world and the canvas. ClickSpy is
    // registered before any binding names it, since a binding holds only the type and method
    // names.
    void SetUp() override {
        UiFixture::SetUp();
        RegisterType<ClickSpy>("ClickSpy");
        spy = world.CreateObject("Manager")->AddComponent<ClickSpy>();
        // 1080 × 1920 reference screen, scale 1: the button spans x 440..640, y 910..1010.
        button = MakeButton("Play", {0.5f, 0.5f}, {0, 0}, {200, 100});
        // The empty target leaves the choice of object open: the spy sits on Manager, not on the
        // button, and still gets the call. Tests that add a second spy name its object in the
        // binding.
        button->GetComponent<Button>()->onClick.push_back({"ClickSpy", "Hit", {}});
    }
    ClickSpy* spy = nullptr;
    GameObject* button = nullptr;
    const Vec2 inside{540, 960};
    const Vec2 outside{100, 100};
};

// The script names a control and no position, so the source has to look up where Play is on the
// screen. One press entry yields both the down and, a frame later, the up.
TEST_F(ButtonTest, ScriptedPressOfANamedControlCallsTheBoundMethod) {
    InputScript script = ScriptedInput::Parse(R"({"t": 0, "type": "press", "control": "Play"})", "test");
    ASSERT_TRUE(script.ok()) << script.error;
    auto* scripted = InputSystem::Of(world).AddSource<ScriptedInput>(script.events);
    Frame();
    EXPECT_EQ(spy->hits, 0);  // down this frame
    EXPECT_TRUE(button->GetComponent<Button>()->pressed());
    Frame();
    EXPECT_EQ(spy->hits, 1);  // up the next, inside the button
    // The source collects what went wrong while the script was played. An empty list shows that
    // the name Play was found.
    EXPECT_TRUE(scripted->problems().empty());
    EXPECT_FALSE(button->GetComponent<Button>()->pressed());
}

// One tap runs both bindings and the code listener, each exactly once. The binding without a
// target still calls only the first spy, although two now exist.
TEST_F(ButtonTest, BindingToATargetObjectCallsThatObjectsComponent) {
    ClickSpy* other = world.CreateObject("Other")->AddComponent<ClickSpy>();
    auto& onClick = button->GetComponent<Button>()->onClick;
    onClick.push_back({"ClickSpy", "Hit", other->gameObject()});
    int listened = 0;
    button->GetComponent<Button>()->AddListener([&] { ++listened; });
    Tap(inside);
    EXPECT_EQ(spy->hits, 1);
    EXPECT_EQ(other->hits, 1);
    EXPECT_EQ(listened, 1);
}

// The first point of a path is where the pointer goes down and the last is where it is released.
// Only these two decide: leaving the button and coming back still clicks, while ending outside
// does not. The lower-left corner (440, 910) belongs to the button and x = 439 is already outside.
TEST_F(ButtonTest, OnlyAPressAndReleaseBothInsideClicks) {
    struct Case {
        const char* what;
        std::initializer_list<Vec2> path;
        int clicks;
    };
    const Case cases[] = {
        {"tap inside", {inside, inside}, 1},
        {"down and up in one place, moving inside", {inside, {450, 920}, {630, 1000}}, 1},
        {"down inside, up outside", {inside, outside}, 0},
        {"down outside, up inside", {outside, inside}, 0},
        {"out and back in before the release", {inside, outside, inside}, 1},
        {"edge of the button", {{440, 910}, {440, 910}}, 1},
        {"just past the edge", {{439, 960}, {439, 960}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one spy, so the count starts from zero for each of them.
        spy->hits = 0;
        Drag(c.path);
        EXPECT_EQ(spy->hits, c.clicks);
    }
}

// Both changes arrive within a single Apply, before the UI looks at the pointer. If only the final
// state were kept, the pointer would seem never to have gone down and the tap would be lost.
TEST_F(ButtonTest, DownAndUpInTheSameFrameIsATap) {
    struct Both : InputSource {
        Vec2 p;
        bool armed = true;
        void Apply(double) override {
            if (!armed) return;
            // Apply is called again in later frames, so the source disarms itself to tap only
            // once.
            armed = false;
            Input::SetPointer(p, true);
            Input::SetPointer(p, false);
        }
    };
    InputSystem::Of(world).AddSource<Both>()->p = inside;
    Frame();
    EXPECT_EQ(spy->hits, 1);
}

TEST_F(ButtonTest, TopMostTargetTakesThePress) {
    // A later sibling draws on top; it overlaps the right half of Play.
    GameObject* front = MakeButton("Front", {0.5f, 0.5f}, {100, 0}, {200, 100});
    ClickSpy* frontSpy = world.CreateObject("FrontManager")->AddComponent<ClickSpy>();
    front->GetComponent<Button>()->onClick.push_back({"ClickSpy", "Hit", frontSpy->gameObject()});
    // Front spans x 540..740 and Play 440..640, so x = 600 lies on both and goes to Front, while x
    // = 450 lies on Play alone.
    Tap({600, 960});
    EXPECT_EQ(frontSpy->hits, 1);
    EXPECT_EQ(spy->hits, 0);
    Tap({450, 960});
    EXPECT_EQ(spy->hits, 1);

    // A plain image on top blocks the press; one that is not a raycast target lets it through.
    GameObject* cover = Place("Cover", {0.5f, 0.5f}, {0, 0}, {1000, 1000});
    Image* coverImage = cover->AddComponent<Image>();
    Tap({450, 960});
    EXPECT_EQ(spy->hits, 1);
    coverImage->raycastTarget = false;
    Tap({450, 960});
    EXPECT_EQ(spy->hits, 2);

    // A higher sort order puts a whole canvas on top.
    GameObject* overlay = world.CreateObject("Overlay");
    overlay->AddComponent<Canvas>()->sortOrder = 5;
    // The button's canvas now has 10 against the overlay's 5, so the press still reaches Play. At
    // 0 it falls below the overlay, whose full-screen image takes the press.
    canvas->sortOrder = 10;
    GameObject* under = world.CreateObject("Under", overlay->transform());
    under->AddComponent<UiRect>()->Stretch();
    under->AddComponent<Image>();
    Tap({450, 960});
    EXPECT_EQ(spy->hits, 3);
    canvas->sortOrder = 0;
    Tap({450, 960});
    EXPECT_EQ(spy->hits, 3);
}

// The label's image covers the whole button and is hit first, so the press has to be passed up
// from the hit object to the button among its parents.
TEST_F(ButtonTest, ChildLabelsPressTheirButton) {
    GameObject* label = world.CreateObject("Label", button->transform());
    label->AddComponent<UiRect>()->Stretch();
    label->AddComponent<Image>();
    Tap(inside);
    EXPECT_EQ(spy->hits, 1);
}

TEST_F(ButtonTest, InactiveOrNotInteractableButtonsAreNotPressed) {
    auto* b = button->GetComponent<Button>();
    b->interactable = false;
    Tap(inside);
    EXPECT_EQ(spy->hits, 0);
    // ButtonAt reads interactable when it is called, so both answers change without a frame in
    // between.
    EXPECT_EQ(ui->ButtonAt(inside), nullptr);
    b->interactable = true;
    EXPECT_EQ(ui->ButtonAt(inside), b);

    button->SetActive(false);
    Tap(inside);
    EXPECT_EQ(spy->hits, 0);
    button->SetActive(true);
    Tap(inside);
    EXPECT_EQ(spy->hits, 1);

    // Deactivated while held: the release does nothing.
    pointer->Queue(inside, true);
    Frame();
    // Switching the button off drops the press it was holding. The release then finds nothing to
    // complete, and switching the button on again must not deliver a late click, so the count
    // stays at 1.
    button->SetActive(false);
    pointer->Queue(inside, false);
    Frame();
    button->SetActive(true);
    Frame();
    EXPECT_EQ(spy->hits, 1);
}

// A popup closed since the last frame was drawn (by the click that closed it, say) no longer
// takes the press: the button under it does.
TEST_F(ButtonTest, AButtonHiddenSinceTheLastFrameLetsThePressThroughToTheOneBelow) {
    // The popup has the same place and size as Play and is a later sibling, so it would take the
    // press if its last drawn rectangle still counted.
    GameObject* popup = MakeButton("Popup", {0.5f, 0.5f}, {0, 0}, {200, 100});
    ClickSpy* popupSpy = world.CreateObject("PopupManager")->AddComponent<ClickSpy>();
    popup->GetComponent<Button>()->onClick.push_back({"ClickSpy", "Hit", popupSpy->gameObject()});
    Frame();  // drawn with the popup on top
    popup->SetActive(false);
    // The stored layout still includes the popup, so the search has to check whether each target
    // is active now.
    EXPECT_EQ(ui->ButtonAt(inside), button->GetComponent<Button>());
    pointer->Queue(inside, true);
    Frame();
    pointer->Queue(inside, false);
    Frame();
    EXPECT_EQ(popupSpy->hits, 0);
    EXPECT_EQ(spy->hits, 1);
}

// What the player sees of a button's state: its image's colour times the tint.
TEST_F(ButtonTest, TheTintShowsWhetherTheButtonIsPressedOrCannotBeUsed) {
    // The last case shows the priority: a button that cannot be used keeps its disabled tint even
    // with a finger on it.
    struct Case {
        const char* what;
        bool interactable;
        bool held;
        ColorRGBA tint;
    };
    Button* b = button->GetComponent<Button>();
    b->pressedColor = ColorRGBA(0.5f, 0.5f, 0.5f);
    b->disabledColor = ColorRGBA(0.25f, 0.25f, 0.25f, 0.5f);
    // Having no green tells multiplying from replacing: the drawn green has to stay 0 while red,
    // blue and alpha take the tint's values. For the disabled case that gives (0.25, 0, 0.25,
    // 0.5).
    button->GetComponent<Image>()->color = ColorRGBA(1, 0, 1);
    const Case cases[] = {
        {"idle", true, false, ColorRGBA::White()},
        {"held", true, true, b->pressedColor},
        {"cannot be used", false, false, b->disabledColor},
        {"cannot be used, a finger on it", false, true, b->disabledColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->interactable = c.interactable;
        // In the cases that are not held the pointer does go down, but away from the button.
        pointer->Queue(c.held ? inside : outside, true);
        Frame();
        ASSERT_EQ(ui->screenDrawList().size(), 1u);
        const ColorRGBA drawn = ui->screenDrawList().quads()[0].color;
        EXPECT_FLOAT_EQ(drawn.r, c.tint.r);
        EXPECT_FLOAT_EQ(drawn.g, 0.0f);
        EXPECT_FLOAT_EQ(drawn.b, c.tint.b);
        EXPECT_FLOAT_EQ(drawn.a, c.tint.a);
        // The release lies outside the button, so it makes no click, and the next case starts with
        // the pointer up.
        pointer->Queue(outside, false);
        Frame();
    }
}

TEST_F(ButtonTest, ABindingWithNoTargetWarns) {
    world.Destroy(spy->gameObject());
    Frame();
    // Capturing starts after the spy is gone and a frame has run, so the warning looked for comes
    // from the tap.
    Log::Capture log;
    Tap(inside);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ClickSpy.Hit")) << (log.entries().empty() ? "" : log.entries()[0].text);
    // The click itself still counts; only the call through the binding has nowhere to go.
    EXPECT_EQ(button->GetComponent<Button>()->clickCount(), 1);
}

// The tint follows whether the pointer is over the button during a press that began on it. Sliding
// off restores the plain colour without giving up the press, and sliding back brings the tint
// again.
TEST_F(ButtonTest, PressedButtonIsTinted) {
    pointer->Queue(inside, true);
    Frame();
    ASSERT_EQ(ui->screenDrawList().size(), 1u);
    EXPECT_EQ(ui->screenDrawList().quads()[0].color, button->GetComponent<Button>()->pressedColor);
    pointer->Queue(outside, true);
    Frame();
    EXPECT_EQ(ui->screenDrawList().quads()[0].color, ColorRGBA::White());
    pointer->Queue(inside, true);
    Frame();
    EXPECT_EQ(ui->screenDrawList().quads()[0].color, button->GetComponent<Button>()->pressedColor);
    pointer->Queue(inside, false);
    Frame();
    EXPECT_EQ(ui->screenDrawList().quads()[0].color, ColorRGBA::White());
}

class JoystickTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        SetScreen(540, 960);  // half the reference: 0.5 pixels per canvas unit
        area = world.CreateObject("JoystickArea", canvasObject->transform());
        auto* r = area->AddComponent<UiRect>();
        r->SetAnchors({0, 0}, {1, 0.5f});
        // Without extra size the area is exactly what its anchors span, so its upper edge lies at
        // y = 480.
        r->sizeDelta = {};
        stick = area->AddComponent<FloatingJoystick>();
        stick->handleRange = 100.0f;  // 50 pixels
        bg = world.CreateObject("Background", area->transform());
        bg->AddComponent<UiRect>()->sizeDelta = {240, 240};
        // The background and the knob appear under the finger, so neither may be a raycast target,
        // or they could take presses meant for the area.
        bg->AddComponent<Image>()->raycastTarget = false;
        knob = world.CreateObject("Handle", bg->transform());
        knob->AddComponent<UiRect>()->sizeDelta = {100, 100};
        knob->AddComponent<Image>()->raycastTarget = false;
        stick->background = bg->GetComponent<UiRect>();
        stick->handle = knob->GetComponent<UiRect>();
        // Lays the area out once, so that a test's first press has something to hit.
        Frame();
    }
    GameObject* area = nullptr;
    FloatingJoystick* stick = nullptr;
    GameObject* bg = nullptr;
    GameObject* knob = nullptr;
};

TEST_F(JoystickTest, HiddenUntilTheFingerGoesDownInsideItsArea) {
    EXPECT_FALSE(stick->shown());
    EXPECT_TRUE(ui->screenDrawList().empty());
    // While the stick is hidden its parts cannot be found as controls either, although their
    // objects are still in the scene.
    EXPECT_FALSE(Input::LocateControl("Handle").has_value());
    pointer->Queue({100, 700}, true);  // above the area
    Frame();
    EXPECT_FALSE(stick->shown());
    pointer->Queue({100, 700}, false);
    Frame();

    pointer->Queue({200, 150}, true);
    Frame();
    EXPECT_TRUE(stick->shown());
    // The background is centred on the point where the finger went down, and the knob on the
    // background. The direction stays zero until the finger moves away from that point.
    ExpectRectNear(ScreenRect(bg), {200 - 60, 150 - 60, 120, 120});
    ExpectRectNear(ScreenRect(knob), {200 - 25, 150 - 25, 50, 50});
    EXPECT_EQ(ui->screenDrawList().size(), 2u);
    EXPECT_EQ(stick->Direction(), Vec2{});

    pointer->Queue({200, 150}, false);
    Frame();
    EXPECT_FALSE(stick->shown());
    EXPECT_TRUE(ui->screenDrawList().empty());
}

// The direction is the finger's movement divided by the 50 pixel range, shortened to length 1 when
// it would be longer. (30, 40) has length 50 and gives (0.6, 0.8); (300, 400) is ten times as far
// and gives the same. Shortening keeps the angle, which limiting x and y separately would not.
TEST_F(JoystickTest, DirectionFollowsTheFingerWithLengthAtMostOne) {
    struct Case {
        Vec2 move;  // pixels from where the finger went down
        Vec2 expected;
    };
    const Case cases[] = {
        {{25, 0}, {0.5f, 0}},       {{50, 0}, {1, 0}},         {{400, 0}, {1, 0}},
        {{0, -30}, {0, -0.6f}},     {{30, 40}, {0.6f, 0.8f}},  {{300, 400}, {0.6f, 0.8f}},
        {{-1000, 1}, {-1, 0.001f}}, {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << ", " << c.move.y);
        Vec2 start{270, 200};
        // Going down and moving take a frame each, because the first position becomes the point
        // the movement is measured from.
        pointer->Queue(start, true);
        Frame();
        pointer->Queue(start + c.move, true);
        Frame();
        Vec2 d = stick->Direction();
        // No tolerance here: rounding must not push the length above 1, so code that reads the
        // stick can rely on that limit.
        EXPECT_LE(d.Length(), 1.0f);
        EXPECT_NEAR(d.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-3f);
        // The knob sits at the clamped deflection from the background's centre.
        Vec2 knobOffset = ScreenRect(knob).center() - ScreenRect(bg).center();
        EXPECT_NEAR(knobOffset.x, d.x * 50, 1e-2f);
        EXPECT_NEAR(knobOffset.y, d.y * 50, 1e-2f);
        pointer->Queue(start + c.move, false);
        Frame();
        EXPECT_EQ(stick->Direction(), Vec2{});
    }
}

TEST_F(JoystickTest, AxisOptionsAndDeadZone) {
    // The finger moves by (30, 40), which would give (0.6, 0.8). With the horizontal option y is
    // exactly zero and x keeps its value.
    stick->axisOptions = JoystickAxis::Horizontal;
    pointer->Queue({270, 200}, true);
    Frame();
    pointer->Queue({300, 240}, true);
    Frame();
    EXPECT_NEAR(stick->Direction().x, 0.6f, 1e-4f);
    EXPECT_EQ(stick->Direction().y, 0.0f);
    pointer->Queue({300, 240}, false);
    Frame();

    stick->axisOptions = JoystickAxis::Both;
    stick->deadZone = 0.2f;
    pointer->Queue({270, 200}, true);
    Frame();
    pointer->Queue({275, 200}, true);  // 0.1 of full deflection
    Frame();
    EXPECT_EQ(stick->Direction(), Vec2{});
    pointer->Queue({290, 200}, true);
    Frame();
    // Past the dead zone the direction is not stretched to start from zero: 20 of 50 pixels give
    // 0.4, where rescaling the rest would give 0.25.
    EXPECT_NEAR(stick->Direction().x, 0.4f, 1e-4f);
}

// The dead zone is the least deflection that steers: at exactly its edge the stick steers.
TEST_F(JoystickTest, TheDeadZoneEdgeItselfSteers) {
    // Half of the 50 pixel range is 25, so 24 pixels (0.48) give nothing, while 25 and 26 give
    // their plain values 0.5 and 0.52. At 80 pixels the limit of 1 applies.
    struct Case {
        float pixels;  // to the right of where the finger went down; 50 pixels is full
        float direction;
    };
    const Case cases[] = {{0, 0}, {24, 0}, {25, 0.5f}, {26, 0.52f}, {50, 1}, {80, 1}};
    stick->deadZone = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        pointer->Queue({270, 200}, true);
        Frame();
        pointer->Queue({270 + c.pixels, 200}, true);
        Frame();
        EXPECT_NEAR(stick->Direction().x, c.direction, 1e-5f);
        EXPECT_EQ(stick->Direction().y, 0.0f);
        pointer->Queue({270 + c.pixels, 200}, false);
        Frame();
    }
}

// The button is a child of the joystick's area, so the press lies on both, and the button has to
// get it without the stick starting to hold.
TEST_F(JoystickTest, ButtonsOverTheAreaWinAndDeactivationReleases) {
    GameObject* pause = MakeButton("Pause", {0, 0}, {100, 100}, {100, 100}, area->transform());
    pause->GetComponent<UiRect>()->pivot = {0, 0};
    Frame();                         // the button is on screen
    pointer->Queue({75, 75}, true);  // on the button (50..100 pixels)
    Frame();
    EXPECT_FALSE(stick->held());
    EXPECT_TRUE(pause->GetComponent<Button>()->pressed());
    pointer->Queue({75, 75}, false);
    Frame();

    pointer->Queue({300, 200}, true);
    Frame();
    pointer->Queue({350, 200}, true);
    Frame();
    EXPECT_NEAR(stick->Direction().x, 1.0f, 1e-4f);
    area->SetActive(false);
    // Switching the area off lets go at once, so code that reads the direction before the next
    // frame already gets zero.
    EXPECT_EQ(stick->Direction(), Vec2{});
    Frame();
    area->SetActive(true);
    // The pointer is still down from before. Being held over an area that comes back is not a new
    // press, so the stick must stay hidden and centred.
    pointer->Queue({350, 200}, true);
    Frame();
    EXPECT_EQ(stick->Direction(), Vec2{});
    EXPECT_FALSE(stick->shown());
    EXPECT_EQ(ui->screenDrawList().size(), 1u);  // the pause button only
}

// A stick that feeds the axes steers whatever reads the arrow keys; one that does not
// leaves them alone, and letting go or switching the stick off hands the axes back.
TEST_F(JoystickTest, FeedsTheNamedAxesOnlyWhenAskedAndClearsThemOnRelease) {
    // First the same drag with feedsAxes left at its default: the stick moves but both axes have
    // to stay at zero.
    pointer->Queue({270, 200}, true);
    Frame();
    pointer->Queue({300, 240}, true);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    pointer->Queue({300, 240}, false);
    Frame();

    stick->feedsAxes = true;
    pointer->Queue({270, 200}, true);
    Frame();
    pointer->Queue({300, 240}, true);
    Frame();
    // The movement (30, 40) is 50 pixels long, so the axes get 0.6 and 0.8. The smoothed and the
    // raw reading both see the stick's value.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-4f);
    EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.8f, 1e-4f);
    pointer->Queue({300, 240}, false);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    pointer->Queue({270, 200}, true);
    Frame();
    // 60 pixels down is more than the range of 50, so the axis stops at -1.
    pointer->Queue({270, 140}, true);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), -1.0f, 1e-4f);
    area->SetActive(false);
    // No frame runs after the area is switched off, so the axis has to be cleared by the
    // deactivation itself and not by the next input step.
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

}  // namespace
}  // namespace bz
