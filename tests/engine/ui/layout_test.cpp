/*
 * Checks how the UI turns anchors, pivots, sizes and scales into screen rectangles. Pure rectangle
 * and scale arithmetic is tested without a world; the other tests build objects under the
 * fixture's canvas, run Frame or Layout, and then read the results stored in UiRect, the draw
 * lists or the control lookup. Changes to scale, activity or screen size therefore need another
 * pass before those stored rectangles reflect them. Further tests cover world-space canvases,
 * safe-area insets, and reading and writing designer fields as JSON through the type registry.
 */
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "tests/engine/ui/ui_fixture.h"

namespace bz {
namespace {

// The anchors pick an area of the parent, sizeDelta is added to that area's size, and the pivot
// says which point of the result sits at the anchor plus position. For the top-right case the
// anchor point is (1100, 450), the offset makes it (1090, 440), and subtracting the full 200 × 100
// gives (890, 340). For the inset case 1000 × 400 shrinks by (40, 20) to 960 × 380 and stays
// centred on (600, 250), so it starts at (120, 60).
TEST(UiRectTest, ComputeFollowsAnchorsPivotAndSizeDelta) {
    const Rect parent{100.0f, 50.0f, 1000.0f, 400.0f};
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect expected;
    };
    const Case cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {500, 200, 200, 100}},
        {"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {200, 100}, {530, 180, 200, 100}},
        {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {890, 340, 200, 100}},
        {"lower-left pivot at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100}, {600, 250, 200, 100}},
        {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {120, 60, 960, 380}},
        {"stretch across the top band", {0, 0.75f}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}, {100, 350, 1000, 100}},
        {"fill a quarter from the left", {0, 0}, {0.25f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 250, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRectNear(UiRect::Compute(parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta), c.expected);
    }
}

struct ScreenCase {
    int width, height;
    // 0 scales by the width ratio, 1 by the height ratio, and values between blend the two.
    float match;
    float scale;  // expected screen pixels per reference pixel
};

class CanvasScaleTest : public UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

// Offsets and sizes are in reference units, so each is multiplied by the scale, while the anchors
// follow the real screen size. The expected numbers hold only if Place puts the pivot at the
// anchor: on the 1080 × 2400 screen with scale 1.25, Corner's right edge is 20 units or 25 pixels
// from the side, so its left edge is at 1080 - 275 = 805.
TEST_P(CanvasScaleTest, AnchorsHoldAndTheReferenceScales) {
    const ScreenCase sc = GetParam();
    SetScreen(sc.width, sc.height);
    canvas->matchWidthOrHeight = sc.match;
    GameObject* corner = Place("Corner", {1, 1}, {-20, -20}, {200, 100});
    GameObject* bottomLeft = Place("BottomLeft", {0, 0}, {40, 40}, {100, 100});
    GameObject* centre = Place("Centre", {0.5f, 0.5f}, {0, 0}, {300, 150});
    GameObject* full = world.CreateObject("Full", canvasObject->transform());
    full->AddComponent<UiRect>()->Stretch(10.0f);
    Frame();

    float s = sc.scale;
    float w = static_cast<float>(sc.width), h = static_cast<float>(sc.height);
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-4f);
    ExpectRectNear(ScreenRect(corner), {w - 220 * s, h - 120 * s, 200 * s, 100 * s});
    ExpectRectNear(ScreenRect(bottomLeft), {40 * s, 40 * s, 100 * s, 100 * s});
    ExpectRectNear(ScreenRect(centre), {w / 2 - 150 * s, h / 2 - 75 * s, 300 * s, 150 * s});
    ExpectRectNear(ScreenRect(full), {10 * s, 10 * s, w - 20 * s, h - 20 * s});
}

// The last case tells a blend of logarithms from a plain average. The ratios are 1920/1080 = 16/9
// and 1080/1920 = 9/16, whose geometric mean is exactly 1, while their arithmetic mean would be
// about 1.17.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScreenCase{1080, 1920, 0.5f, 1.0f},      // the reference itself
                                           ScreenCase{540, 960, 0.5f, 0.5f},        // same shape, half size
                                           ScreenCase{1080, 2400, 0.0f, 1.0f},      // tall phone, by width
                                           ScreenCase{1080, 2400, 1.0f, 1.25f},     // tall phone, by height
                                           ScreenCase{1920, 1080, 0.0f, 16.0f / 9},  // landscape by width
                                           ScreenCase{1920, 1080, 1.0f, 0.5625f},   // landscape by height
                                           ScreenCase{1920, 1080, 0.5f, 1.0f}));    // landscape, halfway in log space

TEST_F(UiFixture, ChildrenLayOutInsideTheirParentAndItsScale) {
    GameObject* panel = Place("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* child = Place("Child", {1, 0}, {-10, 10}, {50, 20}, panel->transform());
    // With the pivot at the child's lower right, that corner lands 10 units in from the panel's
    // corner (740, 860), at (730, 870). Subtracting the width of 50 gives the left edge 680.
    child->GetComponent<UiRect>()->pivot = {1, 0};
    Frame();
    // Panel spans x 340..740, y 860..1060 on the 1080 × 1920 reference screen.
    ExpectRectNear(ScreenRect(child), {680, 870, 50, 20});

    // Scaling the panel by 2 about its centre doubles the panel and moves the child with it.
    panel->transform()->SetLocalScale({2, 2, 1});
    Frame();
    ExpectRectNear(ScreenRect(panel), {140, 760, 800, 400});
    // The child's offset inside the panel was (340, 10), from 680 - 340 and 870 - 860. It doubles
    // along with the child's size, and is measured from the scaled panel's new corner (140, 760).
    ExpectRectNear(ScreenRect(child), {140 + 2 * 340, 760 + 2 * 10, 100, 40});
    EXPECT_FLOAT_EQ(child->GetComponent<UiRect>()->pixelScale().x, 2.0f);
    // rect() leaves out the transform scale and keeps its earlier value; only screenRect and
    // pixelScale carry the scale.
    ExpectRectNear(child->GetComponent<UiRect>()->rect(), {680, 870, 50, 20});
}

// Group has a transform but no UiRect, so Child's lower-left anchor has to resolve against Panel.
// That puts it on the panel's corner, (340, 860).
TEST_F(UiFixture, ObjectsWithoutUiRectPassTheirParentsRectOn) {
    GameObject* panel = Place("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* group = world.CreateObject("Group", panel->transform());
    GameObject* child = Place("Child", {0, 0}, {0, 0}, {10, 10}, group->transform());
    Frame();
    ExpectRectNear(ScreenRect(child), {340, 860, 10, 10});
}

// laidOut tells whether the last layout reached the rectangle, so it has to go back to false and
// not keep the answer of an earlier frame.
TEST_F(UiFixture, InactiveBranchesAreNotLaidOut) {
    GameObject* panel = Place("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* child = Place("Child", {0, 0}, {0, 0}, {10, 10}, panel->transform());
    Frame();
    EXPECT_TRUE(child->GetComponent<UiRect>()->laidOut());
    panel->SetActive(false);
    Frame();
    EXPECT_FALSE(child->GetComponent<UiRect>()->laidOut());
    // The objects are made active again before the canvas component is switched off, so the
    // disabled canvas is the only thing that keeps the child out of the next layout.
    canvasObject->SetActive(true);
    panel->SetActive(true);
    canvas->SetEnabled(false);
    Frame();
    EXPECT_FALSE(child->GetComponent<UiRect>()->laidOut());
}

// One layout per frame: the input step hit-tests the last frame's layout (what was drawn),
// the render step lays out anew; only a new scene or screen size makes the input step lay out.
TEST_F(UiFixture, EachFrameLaysOutOnce) {
    Place("Panel", {0.5f, 0.5f}, {0, 0}, {200, 100});
    // This frame takes the extra layout that a new scene needs, so the count taken after it starts
    // from a steady state.
    Frame();
    uint64_t before = ui->layoutPass();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ui->layoutPass(), before + 5);
    SetScreen(540, 960);
    Frame();
    // Five steady frames add one pass each. The frame after the resize adds two, one in the input
    // step for the new size and one in the render step, which makes 5 + 2 = 7.
    EXPECT_EQ(ui->layoutPass(), before + 7);
}

TEST_F(UiFixture, LocateControlGivesTheCentreOfActiveControls) {
    GameObject* panel = Place("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* play = MakeButton("Play", {0, 0}, {100, 50}, {100, 60}, panel->transform());
    play->GetComponent<UiRect>()->pivot = {0, 0};
    SetScreen(540, 960);
    // No Frame call comes between the resize and this lookup, yet the answer must be in pixels of
    // the new 540 × 960 screen. The scale there is 0.5, so the expected centre is (245, 470).
    auto centre = Input::LocateControl("Play");
    ASSERT_TRUE(centre.has_value());
    // Panel's lower-left is at (170, 430) pixels; the button spans 100..200 × 50..110 reference units inside it.
    EXPECT_NEAR(centre->x, 170 + 150 * 0.5f, 1e-3f);
    EXPECT_NEAR(centre->y, 430 + 80 * 0.5f, 1e-3f);
    // A slash-separated path of object names from the canvas down finds the same control as its
    // bare name.
    auto byPath = Input::LocateControl("Canvas/Panel/Play");
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(*byPath, *centre);

    EXPECT_FALSE(Input::LocateControl("Nothing").has_value());
    // The lookup checks activity when it is called: the button disappears from it without another
    // frame.
    play->SetActive(false);
    EXPECT_FALSE(Input::LocateControl("Play").has_value());
}

// A world-space canvas takes its size from its own sizeDelta, not from the screen, and its
// rectangles are centred on the canvas origin. 200 × 40 spans -100..100 by -20..20, and the inset
// of 5 on each side leaves (-95, -15, 190, 30). The transform's scale of 0.01 does not enter these
// numbers; it appears only in canvasToWorld.
TEST_F(UiFixture, WorldSpaceCanvasIsLaidOutInCanvasUnits) {
    GameObject* hp = world.CreateObject("HpCanvas");
    auto* c = hp->AddComponent<Canvas>();
    c->renderMode = CanvasRenderMode::WorldSpace;
    hp->AddComponent<UiRect>()->sizeDelta = {200, 40};
    hp->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    hp->transform()->SetPosition({1, 2, 3});
    GameObject* fill = world.CreateObject("Fill", hp->transform());
    fill->AddComponent<UiRect>()->Stretch(5.0f);
    fill->AddComponent<Image>()->color = ColorRGBA(1, 0, 0);
    Frame();

    ExpectRectNear(ScreenRect(fill), {-95, -15, 190, 30});
    ASSERT_EQ(ui->worldCanvases().size(), 1u);
    const WorldCanvasDraw& d = ui->worldCanvases()[0];
    ASSERT_EQ(d.drawList->size(), 1u);
    ExpectRectNear(d.drawList->quads()[0].rect, {-95, -15, 190, 30});
    // The canvas's upper-right corner (100, 20) scales by 0.01 to (1, 0.2), and the position (1,
    // 2, 3) moves it to (2, 2.2, 3).
    Vec3 corner = d.canvasToWorld.MultiplyPoint3x4({100, 20, 0});
    EXPECT_NEAR(corner.x, 2.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 2.2f, 1e-5f);
    EXPECT_NEAR(corner.z, 3.0f, 1e-5f);
    // Not part of the screen's list, and not hit by the pointer.
    EXPECT_TRUE(ui->screenDrawList().empty());
    // Drawn by the cameras that draw the canvas object's layer.
    EXPECT_EQ(d.layer, 0);
    hp->SetLayer(5);
    // The layer is copied into the draw entry when a frame builds it, so the change is checked on
    // a freshly fetched entry after another frame.
    Frame();
    ASSERT_EQ(ui->worldCanvases().size(), 1u);
    EXPECT_EQ(ui->worldCanvases()[0].layer, 5);
}

// A scale on a panel and another on its child multiply (a pop-in inside a growing panel):
// each level's scale goes to everything below it.
TEST_F(UiFixture, NestedScalesMultiplyDownTheTree) {
    // Everything is centred on (540, 960), so scaling changes the size but never moves the centre.
    // With 2 and then 3 the grandchild grows sixfold to 120 × 60 and starts at (540 - 60, 960 -
    // 30) = (480, 930). With 0.5 and then 2 the factors cancel out.
    struct Case {
        Vec2 panelScale, childScale;
        Rect grandchild;  // on screen
        float pixelScale;
    };
    // The panel spans x 340..740, y 860..1060; the child is its centre 200 × 100, the
    // grandchild the child's centre 20 × 10.
    const Case cases[] = {
        {{1, 1}, {1, 1}, {530, 955, 20, 10}, 1.0f},
        {{2, 2}, {1, 1}, {520, 950, 40, 20}, 2.0f},
        {{1, 1}, {2, 2}, {520, 950, 40, 20}, 2.0f},
        {{2, 2}, {3, 3}, {480, 930, 120, 60}, 6.0f},
        {{0.5f, 0.5f}, {2, 2}, {530, 955, 20, 10}, 1.0f},
    };
    GameObject* panel = Place("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* child = Place("Child", {0.5f, 0.5f}, {0, 0}, {200, 100}, panel->transform());
    GameObject* grandchild = Place("Grandchild", {0.5f, 0.5f}, {0, 0}, {20, 10}, child->transform());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panelScale.x << " then " << c.childScale.x);
        // Setting the scale replaces the previous case's value, so the cases can share the same
        // three objects and do not depend on their order.
        panel->transform()->SetLocalScale({c.panelScale.x, c.panelScale.y, 1});
        child->transform()->SetLocalScale({c.childScale.x, c.childScale.y, 1});
        Frame();
        ExpectRectNear(ScreenRect(grandchild), c.grandchild);
        EXPECT_FLOAT_EQ(grandchild->GetComponent<UiRect>()->pixelScale().x, c.pixelScale);
    }
}

// A load context that finds no object and no asset. It is enough for reading fields whose values
// name neither.
class NullContext : public LoadContext {
public:
    GameObject* FindObject(std::string_view) override { return nullptr; }
    std::shared_ptr<Asset> FindAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
};

// Each value goes through the field's reader and back out of its writer, and must come back equal.
// The fractions used, such as 0.25 and 0.5, are exact in binary, so storing them as floats loses
// nothing, and the JSON library compares integers and floats by value, so 120 equals 120.0.
TEST_F(UiFixture, SceneFilesCanSetTheDesignerFields) {
    struct Case {
        const char* type;
        const char* field;
        nlohmann::json value;
    };
    // A braced list of numbers becomes a JSON array, and the single braced string for onClick
    // becomes an array with one element. Enum fields are given by the names of their values.
    const Case cases[] = {
        {"Canvas", "renderMode", "WorldSpace"},       {"Canvas", "matchWidthOrHeight", 1.0},
        {"UiRect", "anchorMin", {0, 0.5}},            {"UiRect", "sizeDelta", {300, 120}},
        {"Image", "fillMethod", "Vertical"},          {"Image", "imageType", "Filled"},
        {"Image", "fillAmount", 0.25},                {"Image", "color", {1, 0, 0, 1}},
        {"Text", "text", "0/6"},                      {"Text", "alignment", "UpperRight"},
        {"Text", "fontSize", 72},                     {"Text", "bold", true},
        {"Slider", "value", 0.5},                     {"Slider", "direction", "BottomToTop"},
        {"Button", "onClick", {"Button.Click"}}, {"FloatingJoystick", "handleRange", 120},
    };
    NullContext ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const TypeInfo* type = TypeRegistry::Get().Find(c.type);
        // These checks stop the test at an unknown type or field name, because the pointers are
        // used right after them.
        ASSERT_NE(type, nullptr);
        const FieldInfo* f = type->FindField(c.field);
        ASSERT_NE(f, nullptr);
        GameObject* go = world.CreateObject("Target");
        Component* comp = go->AddComponent(*type);
        // read reports a problem as text, so an empty string means the value was accepted.
        EXPECT_EQ(f->read(*comp, c.value, ctx), "");
        EXPECT_EQ(f->write(*comp), c.value);
    }
    // Designer ranges hold.
    const FieldInfo* fill = TypeRegistry::Get().Find("Image")->FindField("fillAmount");
    GameObject* go = world.CreateObject("Target");
    // 1.5 lies outside the range of fillAmount, so the reader has to answer with an error text.
    EXPECT_NE(fill->read(*go->AddComponent<Image>(), 1.5, ctx), "");
}

}  // namespace
}  // namespace bz

namespace bz {
namespace {

// Expand uses the smaller of the width and height ratios, so neither side of the screen shows less
// than the 1080 × 1920 reference. For 1536 × 2048 the ratios are about 1.42 and 1.07; the height
// wins, and the width then holds 1536 / 1.0667 = 1440 units.
TEST(CanvasExpandTest, TheWholeReferenceAlwaysFits) {
    struct Case {
        int w, h;
        float scale;
    };
    const Case cases[] = {
        {1080, 1920, 1.0f},
        {540, 960, 0.5f},
        {1080, 2340, 1.0f},  // taller: more room below
        {1536, 2048, 2048.0f / 1920.0f},
        {1920, 1080, 1080.0f / 1920.0f},  // wider: more room at the sides
    };
    Canvas canvas;
    canvas.screenMatchMode = CanvasScaleMode::Expand;
    for (const Case& c : cases) {
        const float s = canvas.ScaleFactor(c.w, c.h);
        EXPECT_NEAR(s, c.scale, 1e-5f) << c.w << "x" << c.h;
        // Dividing pixels by the scale gives the room in canvas units. The small allowance absorbs
        // float rounding on the side that fits exactly.
        EXPECT_GE(c.w / s, 1080.0f - 1e-2f) << c.w << "x" << c.h;
        EXPECT_GE(c.h / s, 1920.0f - 1e-2f) << c.w << "x" << c.h;
    }
}

using SafeAreaTest = UiFixture;

TEST_F(SafeAreaTest, APanelStopsAtTheInsetsOnTheEdgesItAsksFor) {
    canvas->matchWidthOrHeight = 0.0f;
    SetScreen(540, 960);  // half the reference: a pixel is two canvas units
    // The order is top, right, bottom, left, in screen pixels and not canvas units. The stretched
    // panel becomes 540 - 20 - 10 = 510 wide and 960 - 40 - 90 = 830 high, with its lower left at
    // (20, 40).
    Screen::SetSafeInsets({90, 10, 40, 20});
    GameObject* panel = world.CreateObject("Panel", canvasObject->transform());
    panel->AddComponent<UiRect>()->Stretch();
    SafeArea* safe = panel->AddComponent<SafeArea>();
    // 100 units are 50 pixels here, so the corner's box ends at the safe area's upper right, (530,
    // 870), and starts at (480, 820).
    GameObject* corner = Place("Corner", {1.0f, 1.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, panel->transform());
    Layout();
    EXPECT_EQ(panel->GetComponent<UiRect>()->screenRect(), (Rect{20.0f, 40.0f, 510.0f, 830.0f}));
    EXPECT_EQ(corner->GetComponent<UiRect>()->screenRect(), (Rect{480.0f, 820.0f, 50.0f, 50.0f}))
        << "children lay out inside the safe part";

    // An edge that is switched off reaches the screen's border again: the width is 540 - 10 = 530
    // and the height 960 - 40 = 920.
    safe->top = false;
    safe->left = false;
    Layout();
    EXPECT_EQ(panel->GetComponent<UiRect>()->screenRect(), (Rect{0.0f, 40.0f, 530.0f, 920.0f}));

    Screen::SetSafeInsets({900, 0, 900, 0});  // more than the screen: nothing left, nothing negative
    safe->top = true;
    Layout();
    const Rect r = panel->GetComponent<UiRect>()->screenRect();
    EXPECT_GE(r.width, 0.0f);
    EXPECT_EQ(r.height, 0.0f);
}

// This counts on the fixture starting without insets, since the test sets none itself.
TEST_F(SafeAreaTest, WithoutInsetsNothingMoves) {
    GameObject* panel = world.CreateObject("Panel", canvasObject->transform());
    panel->AddComponent<UiRect>()->Stretch();
    panel->AddComponent<SafeArea>();
    Layout();
    EXPECT_EQ(panel->GetComponent<UiRect>()->screenRect(), (Rect{0.0f, 0.0f, 1080.0f, 1920.0f}));
}

}  // namespace
}  // namespace bz
