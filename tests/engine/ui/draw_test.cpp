/*
 * Checks what the UI sends to be drawn: a test places objects, sets fields on their components,
 * runs a frame and compares the quads in the draw list. The list reflects a change only after the
 * next Frame, and its order is the drawing order, from back to front. Rects are in screen pixels
 * with y growing upwards, and lengths set on components are in canvas units, which a half-size
 * screen halves. The last test goes without the fixture: it steps a world of its own, feeds it
 * pointer input and also reads a canvas placed in the world.
 */
#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "tests/support/demos/ui_demo.h"
#include "tests/engine/ui/ui_fixture.h"

namespace bz {
namespace {

TEST_F(UiFixture, FillAmountsGiveTheFilledPartOfTheRect) {
    // 400 × 100 at x 340..740, y 910..1010 on the reference screen.
    GameObject* bar = Place("Bar", {0.5f, 0.5f}, {0, 0}, {400, 100});
    Image* image = bar->AddComponent<Image>();
    image->type = ImageType::Filled;
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Rect expected;  // width 0 or height 0: nothing drawn
    };
    // Origin 0 fills from the left or the bottom, origin 1 from the right or the top. A quarter
    // from the right starts at 340 + 400 × 0.75 = 640, and 0.3 from the top starts at 910 + 100 ×
    // 0.7 = 980.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 1.0f, {340, 910, 400, 100}},
        {FillMethod::Horizontal, 0, 0.25f, {340, 910, 100, 100}},
        {FillMethod::Horizontal, 1, 0.25f, {640, 910, 100, 100}},
        {FillMethod::Vertical, 0, 0.3f, {340, 910, 400, 30}},
        {FillMethod::Vertical, 1, 0.3f, {340, 980, 400, 30}},
        {FillMethod::Horizontal, 0, 1.7f, {340, 910, 400, 100}},  // clamped
        {FillMethod::Horizontal, 0, 0.0f, {340, 910, 0, 100}},
        {FillMethod::Horizontal, 0, -0.4f, {340, 910, 0, 100}},   // overkilled health reads empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        Frame();
        const auto& quads = ui->screenDrawList().quads();
        // An empty fill must add no quad at all, not one of zero size, so there is no quads[0] to
        // compare in these cases.
        if (c.expected.width == 0.0f || c.expected.height == 0.0f) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_EQ(quads.size(), 1u);
        ExpectRectNear(quads[0].rect, c.expected);
    }
    // A Simple image ignores the fill settings.
    image->type = ImageType::Simple;
    image->fillAmount = 0.5f;
    Frame();
    // With the type still Filled, an amount of 0.5 would have halved this rect.
    ExpectRectNear(ui->screenDrawList().quads()[0].rect, {340, 910, 400, 100});
}

TEST_F(UiFixture, CornerRadiusScalesWithTheCanvasAndIsClamped) {
    SetScreen(540, 960);
    GameObject* pill = Place("Pill", {0.5f, 0.5f}, {0, 0}, {400, 100});
    Image* image = pill->AddComponent<Image>();
    image->cornerRadius = 20.0f;
    Frame();
    // At 540 × 960 one canvas unit is half a pixel, so a radius of 20 becomes 10. The pill is then
    // 200 × 50 pixels, and the radius is limited to half the shorter side: 500 would be 250 but
    // ends as 25.
    EXPECT_FLOAT_EQ(ui->screenDrawList().quads()[0].cornerRadius, 10.0f);
    image->cornerRadius = 500.0f;
    Frame();
    EXPECT_FLOAT_EQ(ui->screenDrawList().quads()[0].cornerRadius, 25.0f);
}

TEST_F(UiFixture, SliderFillCoversItsValue) {
    GameObject* bar = Place("Slider", {0.5f, 0.5f}, {0, 0}, {800, 40});
    bar->AddComponent<Image>();
    GameObject* fill = world.CreateObject("Fill", bar->transform());
    // The fill gets no size of its own, so the expected rects follow from the slider's value and
    // the 800 × 40 bar alone.
    fill->AddComponent<UiRect>()->sizeDelta = {};
    fill->AddComponent<Image>()->color = ColorRGBA(0, 1, 0);
    auto* slider = bar->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<UiRect>();
    struct Case {
        SliderDirection direction;
        float value;
        Rect expected;
    };
    // The bar spans x 140..940, y 940..980.
    const Case cases[] = {
        {SliderDirection::LeftToRight, 0.25f, {140, 940, 200, 40}},
        {SliderDirection::LeftToRight, 1.0f, {140, 940, 800, 40}},
        {SliderDirection::LeftToRight, 2.0f, {140, 940, 800, 40}},
        {SliderDirection::RightToLeft, 0.25f, {740, 940, 200, 40}},
        {SliderDirection::BottomToTop, 0.5f, {140, 940, 800, 20}},
        {SliderDirection::TopToBottom, 0.5f, {140, 960, 800, 20}},
    };
    // Quad 0 is the bar and quad 1 the fill drawn over it. A quarter of 800 is 200, so from the
    // right the fill starts at 940 - 200 = 740; half of 40 from the top starts at 980 - 20 = 960.
    // A value of 2 fills the bar and no more.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.direction) << " " << c.value);
        slider->direction = c.direction;
        slider->SetValue(c.value);
        Frame();
        ASSERT_EQ(ui->screenDrawList().size(), 2u);
        ExpectRectNear(ui->screenDrawList().quads()[1].rect, c.expected);
    }
    slider->SetValue(0.0f);
    slider->direction = SliderDirection::LeftToRight;
    Frame();
    // At 0 the fill adds no quad, which leaves only the bar.
    EXPECT_EQ(ui->screenDrawList().size(), 1u);
}

TEST_F(UiFixture, DrawOrderFollowsHierarchyAndCanvasSortOrder) {
    GameObject* back = Place("Back", {0.5f, 0.5f}, {0, 0}, {400, 400});
    back->AddComponent<Image>()->color = ColorRGBA(1, 0, 0);
    GameObject* child = Place("Child", {0.5f, 0.5f}, {0, 0}, {100, 100}, back->transform());
    child->AddComponent<Image>()->color = ColorRGBA(0, 1, 0);
    GameObject* front = Place("Front", {0.5f, 0.5f}, {0, 0}, {200, 200});
    front->AddComponent<Image>()->color = ColorRGBA(0, 0, 1);
    GameObject* hud = world.CreateObject("Hud");
    // The lower sort order puts this whole canvas behind the fixture's, although it was created
    // last.
    hud->AddComponent<Canvas>()->sortOrder = -1;
    GameObject* hudImage = world.CreateObject("HudImage", hud->transform());
    hudImage->AddComponent<UiRect>()->Stretch();
    hudImage->AddComponent<Image>()->color = ColorRGBA(1, 1, 0);
    Frame();
    const auto& q = ui->screenDrawList().quads();
    ASSERT_EQ(q.size(), 4u);
    // Each image has its own colour, so the colours identify the quads: the canvas with order -1
    // first, then a parent before its child, then the later sibling.
    EXPECT_EQ(q[0].color, ColorRGBA(1, 1, 0));
    EXPECT_EQ(q[1].color, ColorRGBA(1, 0, 0));
    EXPECT_EQ(q[2].color, ColorRGBA(0, 1, 0));
    EXPECT_EQ(q[3].color, ColorRGBA(0, 0, 1));

    // Inactive objects and disabled components are not drawn; invisible colours add nothing.
    back->SetActive(false);
    // Each way of hiding is used once. Nothing is set on Child itself: it disappears because its
    // parent Back is inactive.
    front->GetComponent<Image>()->SetEnabled(false);
    hudImage->GetComponent<Image>()->color.a = 0.0f;
    Frame();
    EXPECT_TRUE(ui->screenDrawList().empty());
}

TEST_F(UiFixture, TextDrawsGlyphsInsideItsRectAtTheCanvasScale) {
    SetScreen(540, 960);
    GameObject* label = Place("Coins", {0.5f, 0.5f}, {0, 0}, {600, 120});
    Text* text = label->AddComponent<Text>();
    text->SetText("1250");
    text->fontSize = 80.0f;
    text->SetColor(ColorRGBA(1, 0.8f, 0));
    Frame();
    const auto& q = ui->screenDrawList().quads();
    ASSERT_EQ(q.size(), 4u);
    Rect box = ScreenRect(label);
    // Glyph quads reach past the ink by the distance-field spread, so they may stick out of the
    // text rect by that much. The spread is given at the bake size and is scaled to 40 pixels, the
    // font size of 80 at half scale; one more pixel allows for rounding.
    float margin = Font::kSdfSpread * 40.0f / Font::kBakeSize + 1.0f;
    for (const UiQuad& g : q) {
        EXPECT_TRUE(g.textured);
        EXPECT_NE(g.font, nullptr);
        EXPECT_EQ(g.color, ColorRGBA(1, 0.8f, 0));
        EXPECT_GE(g.rect.x, box.x - margin);
        EXPECT_LE(g.rect.yMax(), box.yMax() + margin);
    }
    // 80 reference pixels at half scale: digits are about 0.73 em tall.
    float inkHeight = q[0].rect.height - 2 * Font::kSdfSpread * 40.0f / Font::kBakeSize;
    // About 0.73 × 40 = 29 pixels are expected once the spread is taken off both ends. The wide
    // bounds catch a wrong scale without depending on the exact shape of a digit.
    EXPECT_GT(inkHeight, 20.0f);
    EXPECT_LT(inkHeight, 40.0f);
    // Measured now, because the next Frame changes the draw list that q refers to.
    float width = q.back().rect.xMax() - q.front().rect.x;

    text->SetText("1250 coins");
    Frame();
    // Nine quads for ten characters, since the space draws nothing.
    EXPECT_EQ(ui->screenDrawList().size(), 9u);
    EXPECT_GT(ui->screenDrawList().quads().back().rect.xMax() - ui->screenDrawList().quads().front().rect.x, width);

    text->bold = true;
    Frame();
    EXPECT_EQ(ui->screenDrawList().quads()[0].font, FontLibrary::Default(true));

    text->shadowColor = ColorRGBA(0, 0, 0, 0.5f);
    Frame();
    // The shadow draws every glyph a second time, 2 × 9 = 18, and the first quad has the shadow's
    // colour because shadows lie under the text.
    EXPECT_EQ(ui->screenDrawList().size(), 18u);
    EXPECT_EQ(ui->screenDrawList().quads()[0].color, ColorRGBA(0, 0, 0, 0.5f));

    // Scaled to nothing, as at the start of a pop-in: nothing is drawn.
    label->transform()->SetLocalScale({0, 0, 1});
    // A zero scale in x and y must drop the shadow quads as well as the text.
    Frame();
    EXPECT_TRUE(ui->screenDrawList().empty());
}

TEST_F(UiFixture, BestFitShrinksLongTextIntoItsRect) {
    GameObject* label = Place("Label", {0.5f, 0.5f}, {0, 0}, {300, 100});
    Text* text = label->AddComponent<Text>();
    text->SetText("A rather long line of text");
    text->fontSize = 80.0f;
    // Without bestFit the font size comes back unchanged, even though the text is too wide for the
    // rect.
    EXPECT_EQ(text->FittedSize({300, 100}), 80.0f);
    text->bestFit = true;
    float fitted = text->FittedSize({300, 100});
    EXPECT_LT(fitted, 80.0f);
    EXPECT_LE(MeasureText(*text->font(), text->text(), fitted).x, 300.0f + 1e-3f);
    text->minFontSize = 40.0f;
    // The minimum size stops the shrinking, and the result lands exactly on it.
    EXPECT_EQ(text->FittedSize({300, 100}), 40.0f);
}

TEST(UiDemoTest, BuildsEveryControlAndThePlayButtonCounts) {
    RegisterUiTypes();
    World world;
    world.MakeCurrent();
    Screen::SetSize(540, 960);
    BuildUiDemo(world);
    auto* feed = InputSystem::Of(world).AddSource<PointerFeed>();
    // The demo has to be stepped once before its draw list and its controls can be read.
    world.Step(1.0f / 60.0f);
    UiSystem& ui = UiSystem::Of(world);
    EXPECT_GT(ui.screenDrawList().size(), 50u);
    for (const char* name : {"PlayButton", "ProgressSlider", "HealthFill", "JoystickArea", "TapCount"})
        EXPECT_TRUE(Input::LocateControl(name).has_value()) << name;
    auto* stick = world.FindObjectOfType<FloatingJoystick>();
    ASSERT_NE(stick, nullptr);
    // No pointer event has been queued so far, so the demo itself shows the stick and holds it to
    // one side.
    EXPECT_TRUE(stick->shown());
    EXPECT_GT(stick->Direction().Length(), 0.5f);

    Vec2 play = *Input::LocateControl("PlayButton");
    // A tap is a press in one step and a release in the next. Each gets its own Step so that the
    // button sees both changes, and two taps must count as exactly two.
    for (int i = 0; i < 2; ++i) {
        feed->Queue(play, true);
        world.Step(1.0f / 60.0f);
        feed->Queue(play, false);
        world.Step(1.0f / 60.0f);
    }
    Text* count = world.Find("TapCount")->GetComponent<Text>();
    EXPECT_EQ(count->text(), "Taps: 2");

    // The world-space health bar: 200 × 28 canvas units at a hundredth of a unit each.
    GameObject* player = world.CreateObject("Player");
    player->transform()->SetPosition({0, 0, 10});
    BuildHealthBarDemo(world, player->transform(), {0, 2.2f, 0}, 0.5f);
    world.Step(1.0f / 60.0f);
    ASSERT_EQ(ui.worldCanvases().size(), 1u);
    const WorldCanvasDraw& bar = ui.worldCanvases()[0];
    ASSERT_EQ(bar.drawList->size(), 2u);
    // The width is in canvas units, not in pixels or world units. At a value of 0.5 it is 96, half
    // of 192 and not half of the full 200.
    EXPECT_NEAR(bar.drawList->quads()[1].rect.width, 96.0f, 1e-3f);
    // The canvas has its origin in its middle, so x = -100 is the left edge. At a hundredth of a
    // unit each that is -1 from the player's x of 0; y is the offset 2.2, and z is the player's
    // 10.
    Vec3 left = bar.canvasToWorld.MultiplyPoint3x4({-100, 0, 0});
    EXPECT_NEAR(left.x, -1.0f, 1e-5f);
    EXPECT_NEAR(left.y, 2.2f, 1e-5f);
    EXPECT_NEAR(left.z, 10.0f, 1e-5f);
}

}  // namespace
}  // namespace bz
