/*
 * Builds two UI trees in code: a screen canvas full of demo controls, and a small health bar that
 * hangs in the world. File-local helpers create an object with its rect, position or stretch it,
 * then add an image or text and return the pointer so that the caller can adjust it further.
 * Controls are wired after their parts exist, as with the slider's fill and the joystick's two
 * pictures. The optional joystick pose comes last, because it reads pixel positions that depend on
 * the finished tree and a layout pass.
 */
#include "tests/support/demos/ui_demo.h"

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace bz {

namespace {

constexpr ColorRGBA kPanel = ColorRGBA::Hex(0x1B2233, 0.88f);
constexpr ColorRGBA kTrack = ColorRGBA::Hex(0x34405A);
constexpr ColorRGBA kAccent = ColorRGBA::Hex(0xFFC83D);
// Same hex as kPanel, so change both together if the button's label is to go on matching the
// panel.
constexpr ColorRGBA kInk = ColorRGBA::Hex(0x1B2233);
constexpr ColorRGBA kSoft = ColorRGBA::Hex(0xB8C4DA);

// Adds the rect at once, so callers can use GetComponent<UiRect>() on the result without a null
// check.
GameObject* MakeUi(World& world, const char* name, Transform* parent) {
    GameObject* go = world.CreateObject(name, parent);
    go->AddComponent<UiRect>();
    return go;
}

// A child at the parent's top centre, `top` canvas units below the top edge.
GameObject* TopRow(World& world, const char* name, Transform* parent, float top, Vec2 size) {
    GameObject* go = MakeUi(world, name, parent);
    auto* r = go->GetComponent<UiRect>();
    // Y grows upwards from the anchor, hence the minus. Rows are spaced by hand: the button starts
    // at 240 and is 140 tall, so it takes up the space to 380 and the next row starts at 400.
    r->Place({0.5f, 1.0f}, {0.0f, -top}, size);
    return go;
}

Image* AddImage(GameObject* go, ColorRGBA color, float radius) {
    auto* image = go->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = radius;
    return image;
}

Text* AddText(GameObject* go, std::string s, float size, ColorRGBA color, bool bold = false) {
    auto* t = go->AddComponent<Text>();
    t->SetText(std::move(s));
    t->fontSize = size;
    t->SetColor(color);
    t->bold = bold;
    return t;
}

GameObject* StretchedChild(World& world, const char* name, Transform* parent, float inset = 0.0f) {
    GameObject* go = MakeUi(world, name, parent);
    go->GetComponent<UiRect>()->Stretch(inset);
    return go;
}

}  // namespace

void BuildUiDemo(World& world, bool showJoystick) {
    GameObject* canvasGo = world.CreateObject("DemoCanvas");
    canvasGo->AddComponent<Canvas>();
    Transform* root = canvasGo->transform();

    GameObject* panel = MakeUi(world, "DemoPanel", root);
    panel->GetComponent<UiRect>()->Place({0.5f, 1.0f}, {0.0f, -110.0f}, {940.0f, 770.0f});
    // The backdrop takes no pointer hits; the controls on it do their own.
    AddImage(panel, kPanel, 44.0f)->raycastTarget = false;
    Transform* p = panel->transform();

    AddText(TopRow(world, "Title", p, 40.0f, {860.0f, 100.0f}), "Buzzline", 80.0f, ColorRGBA::White(), true);
    AddText(TopRow(world, "Subtitle", p, 140.0f, {860.0f, 60.0f}), "Tap the button, drag the stick…", 40.0f, kSoft);

    GameObject* button = TopRow(world, "PlayButton", p, 240.0f, {560.0f, 140.0f});
    // A radius of half the 140 height rounds the ends into semicircles.
    AddImage(button, kAccent, 70.0f);
    auto* b = button->AddComponent<Button>();
    AddText(StretchedChild(world, "Label", button->transform()), "PLAY", 64.0f, kInk, true);

    GameObject* count = TopRow(world, "TapCount", p, 400.0f, {860.0f, 60.0f});
    Text* countText = AddText(count, "Taps: 0", 44.0f, ColorRGBA::White());
    // The count must outlive this function, so the listener shares ownership of it. The label is
    // held by a Ref and checked on each tap: if it has been destroyed, the tap is still counted
    // but no text is touched.
    auto taps = std::make_shared<int>(0);
    Ref<Text> countRef = countText;
    b->AddListener([taps, countRef] {
        ++*taps;
        if (Text* t = countRef.get()) t->SetText("Taps: " + std::to_string(*taps));
    });

    GameObject* sliderGo = TopRow(world, "ProgressSlider", p, 500.0f, {800.0f, 44.0f});
    AddImage(sliderGo, kTrack, 22.0f);
    GameObject* fill = MakeUi(world, "Fill", sliderGo->transform());
    fill->GetComponent<UiRect>()->sizeDelta = {};
    AddImage(fill, ColorRGBA::Hex(0x4FC3F7), 22.0f);
    auto* slider = sliderGo->AddComponent<Slider>();
    // Set before SetValue, so the slider already has its fill when the value arrives.
    slider->fillRect = fill->GetComponent<UiRect>();
    slider->SetValue(0.6f);
    // Fixed text that does not follow the slider; keep it in step with the 0.6 above by hand.
    AddText(TopRow(world, "ProgressLabel", p, 556.0f, {800.0f, 50.0f}), "Level 3 – 60%", 36.0f, kSoft);

    GameObject* health = TopRow(world, "HealthBar", p, 650.0f, {800.0f, 64.0f});
    AddImage(health, kTrack, 14.0f);
    GameObject* healthFill = StretchedChild(world, "HealthFill", health->transform(), 6.0f);
    Image* hf = AddImage(healthFill, ColorRGBA::Hex(0x5BD46B), 9.0f);
    // Filled mode makes fillAmount decide how much of the image is drawn; 0.72 matches the fixed
    // "72 / 100" label.
    hf->type = ImageType::Filled;
    hf->fillAmount = 0.72f;
    AddText(StretchedChild(world, "HealthLabel", health->transform()), "72 / 100", 38.0f, ColorRGBA::White(), true)
        ->shadowColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.5f);

    GameObject* area = MakeUi(world, "JoystickArea", root);
    auto* areaRect = area->GetComponent<UiRect>();
    areaRect->SetAnchors({0.0f, 0.0f}, {1.0f, 0.45f});
    // With no extra size the rect is exactly its anchored area: full width, lowest 45% of the
    // height.
    areaRect->sizeDelta = {};
    auto* stick = area->AddComponent<FloatingJoystick>();
    stick->handleRange = 120.0f;
    GameObject* bg = MakeUi(world, "Background", area->transform());
    bg->GetComponent<UiRect>()->sizeDelta = {300.0f, 300.0f};
    AddImage(bg, ColorRGBA(1.0f, 1.0f, 1.0f, 0.22f), 150.0f)->raycastTarget = false;
    GameObject* knob = MakeUi(world, "Handle", bg->transform());
    knob->GetComponent<UiRect>()->sizeDelta = {150.0f, 150.0f};
    AddImage(knob, ColorRGBA(1.0f, 1.0f, 1.0f, 0.85f), 75.0f)->raycastTarget = false;
    stick->background = bg->GetComponent<UiRect>();
    stick->handle = knob->GetComponent<UiRect>();
    GameObject* hint = MakeUi(world, "JoystickHint", area->transform());
    hint->GetComponent<UiRect>()->Place({0.5f, 0.0f}, {0.0f, 60.0f}, {900.0f, 60.0f});
    AddText(hint, "Drag here to steer", 40.0f, ColorRGBA(1.0f, 1.0f, 1.0f, 0.6f));

    if (showJoystick) {
        UiSystem& ui = UiSystem::Of(world);
        // The rect and scale read below come from layout, which has to run first for objects
        // created just now.
        ui.Layout(Screen::width(), Screen::height());
        Rect r = areaRect->screenRect();
        Vec2 centre{r.center().x, r.y + r.height * 0.4f};
        float unit = areaRect->pixelScale().x;
        stick->PointerDown(centre);
        // The range is in canvas units and the pointer in pixels, hence the scale. At scale 1 the
        // drag is (66, 54), about 0.71 of the 120 range, so the knob stays short of its limit. No
        // release follows, which leaves the stick held.
        stick->PointerDrag(centre + Vec2{0.55f, 0.45f} * (stick->handleRange * unit));
    }
}

GameObject* BuildHealthBarDemo(World& world, Transform* parent, Vec3 localPosition, float fill) {
    GameObject* canvasGo = world.CreateObject("HpCanvas", parent);
    auto* canvas = canvasGo->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::WorldSpace;
    canvasGo->AddComponent<UiRect>()->sizeDelta = {200.0f, 28.0f};
    canvasGo->transform()->SetLocalPosition(localPosition);
    // Canvas units become world units here: 200 × 0.01 = 2 wide and 28 × 0.01 = 0.28 high.
    canvasGo->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});

    GameObject* back = StretchedChild(world, "Back", canvasGo->transform());
    AddImage(back, ColorRGBA::Hex(0x1B2233, 0.85f), 8.0f);
    // Sits under "Back", not directly under the canvas, so a lookup from the returned object has
    // to go down two levels.
    GameObject* f = StretchedChild(world, "Fill", back->transform(), 4.0f);
    Image* image = AddImage(f, ColorRGBA::Hex(0xE5484D), 5.0f);
    image->type = ImageType::Filled;
    image->fillAmount = fill;
    return canvasGo;
}

}  // namespace bz
