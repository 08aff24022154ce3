#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/text/font.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace bz {

// Local layout units to screen pixels (or canvas units): p * scale + offset.
struct UiSystem::Map {
    Vec2 scale{1.0f, 1.0f};
    Vec2 offset;

    Vec2 Apply(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    Rect Apply(const Rect& r) const {
        Vec2 a = Apply(r.min()), b = Apply(r.max());
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
};

struct UiSystem::State {
    // Everything that catches the pointer on screen canvases, in draw order.
    struct Target {
        Rect rect;
        Ref<GameObject> object;
    };
    std::vector<Target> targets;
    std::vector<Canvas*> screenCanvases, worldCanvases;
    Ref<Button> pressed;
    Ref<FloatingJoystick> joystick;
    // The safe part of the screen of the layout in progress, pixels (origin bottom-left).
    Rect safeScreen;
};

namespace {

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool Usable(const Component* c) { return c && !c->destroyed() && c->enabled(); }

// The part of parent (in local units that `map` takes to the screen) that lies inside the
// safe part of the screen, on the edges the SafeArea asks for.
Rect InsideSafeArea(const Rect& parent, const SafeArea& area, const Rect& safeScreen, Vec2 scale, Vec2 offset) {
    if (scale.x <= 0.0f || scale.y <= 0.0f) return parent;
    float x0 = parent.x, y0 = parent.y, x1 = parent.xMax(), y1 = parent.yMax();
    if (area.left) x0 = std::max(x0, (safeScreen.x - offset.x) / scale.x);
    if (area.right) x1 = std::min(x1, (safeScreen.xMax() - offset.x) / scale.x);
    if (area.bottom) y0 = std::max(y0, (safeScreen.y - offset.y) / scale.y);
    if (area.top) y1 = std::min(y1, (safeScreen.yMax() - offset.y) / scale.y);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool IsRootCanvas(const Canvas* c) {
    for (Transform* t = c->transform()->parent(); t; t = t->parent())
        if (const Canvas* outer = t->gameObject()->GetComponent<Canvas>(); outer && outer->enabled()) return false;
    return true;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world), state_(std::make_unique<State>()) {
    Input::SetControlLocator(world_, [this](std::string_view name) { return LocateControl(name); });
}

UiSystem::~UiSystem() { Input::SetControlLocator(world_, nullptr); }

UiSystem& UiSystem::Of(World& world) {
    if (UiSystem* ui = world.FindSystem<UiSystem>()) return *ui;
    // Input first: its step feeds the pointer that the UI's step reads in the same frame.
    InputSystem::Of(world);
    return *world.AddSystem<UiSystem>(world);
}

void UiSystem::PollInput() {
    // The pointer meets the controls as the last frame drew them (what the player saw); only
    // before the first layout of a scene or after a change of screen size is there none.
    if (!laidOut_ || laidOutWidth_ != Screen::width() || laidOutHeight_ != Screen::height())
        Layout(Screen::width(), Screen::height());
    HandlePointer();
}

void UiSystem::Render() { Layout(Screen::width(), Screen::height()); }

void UiSystem::OnSceneUnloaded() {
    state_->pressed.reset();
    state_->joystick.reset();
    state_->targets.clear();
    screen_.Clear();
    worldDraws_.clear();
    worldLists_.clear();
    laidOut_ = false;
}

void UiSystem::Layout(int screenWidth, int screenHeight) {
    ++layoutPass_;
    laidOut_ = true;
    laidOutWidth_ = screenWidth;
    laidOutHeight_ = screenHeight;
    screen_.Clear();
    worldDraws_.clear();
    state_->targets.clear();
    {
        // Insets larger than the screen leave an empty safe part, never a negative one.
        const ScreenInsets& in = Screen::safeInsets();
        const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
        const float left = std::clamp(static_cast<float>(in.left), 0.0f, w);
        const float bottom = std::clamp(static_cast<float>(in.bottom), 0.0f, h);
        const float right = std::clamp(w - static_cast<float>(in.right), left, w);
        const float top = std::clamp(h - static_cast<float>(in.top), bottom, h);
        state_->safeScreen = {left, bottom, right - left, top - bottom};
    }

    // Kept between frames so a steady frame allocates nothing.
    std::vector<Canvas*>& screenCanvases = state_->screenCanvases;
    std::vector<Canvas*>& worldCanvases = state_->worldCanvases;
    screenCanvases.clear();
    worldCanvases.clear();
    for (Canvas* c : Canvas::ActiveIn(world_)) {
        if (c->destroyed() || !c->isActiveAndEnabled() || !IsRootCanvas(c)) continue;
        (c->worldSpace() ? worldCanvases : screenCanvases).push_back(c);
    }
    // By sort order, ties in the order made (an insertion sort: a handful of canvases, and
    // unlike stable_sort it needs no buffer).
    for (size_t i = 1; i < screenCanvases.size(); ++i)
        for (size_t j = i; j > 0 && screenCanvases[j]->sortOrder < screenCanvases[j - 1]->sortOrder; --j)
            std::swap(screenCanvases[j], screenCanvases[j - 1]);

    for (Canvas* c : screenCanvases) {
        float sf = c->ScaleFactor(screenWidth, screenHeight);
        c->scaleFactor_ = sf;
        c->rootRect_ = {0.0f, 0.0f, static_cast<float>(screenWidth) / sf, static_cast<float>(screenHeight) / sf};
        Map m;
        m.scale = {sf, sf};
        Walk(c->gameObject(), c->rootRect_, m, c, screen_, true, true);
    }

    while (worldLists_.size() < worldCanvases.size()) worldLists_.push_back(std::make_unique<UiDrawList>());
    for (size_t i = 0; i < worldCanvases.size(); ++i) {
        Canvas* c = worldCanvases[i];
        UiDrawList& list = *worldLists_[i];
        list.Clear();
        Vec2 size{100.0f, 100.0f}, pivot{0.5f, 0.5f};
        if (const UiRect* r = c->GetComponent<UiRect>()) {
            size = r->sizeDelta;
            pivot = r->pivot;
        }
        c->scaleFactor_ = 1.0f;
        c->rootRect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        Walk(c->gameObject(), c->rootRect_, Map{}, c, list, false, true);
        worldDraws_.push_back({c->transform()->localToWorldMatrix(), &list, c->gameObject()->layer()});
    }
}

void UiSystem::Walk(GameObject* go, const Rect& parentRect, const Map& parentMap, Canvas* canvas, UiDrawList& list,
                    bool screen, bool isRoot) {
    UiRect* ur = go->GetComponent<UiRect>();
    if (ur && ur->destroyed()) ur = nullptr;
    Slider* slider = go->GetComponent<Slider>();
    if (Usable(slider)) slider->ApplyValue();

    Rect rect = parentRect;
    Map map = parentMap;
    if (!isRoot) {
        Rect within = parentRect;
        if (const SafeArea* safe = go->GetComponent<SafeArea>(); screen && Usable(safe))
            within = InsideSafeArea(parentRect, *safe, state_->safeScreen, parentMap.scale, parentMap.offset);
        rect = ur ? ur->ComputeIn(within) : within;
        Vec3 ls = go->transform()->localScale();
        if (ls.x != 1.0f || ls.y != 1.0f) {
            Vec2 pivot = ur ? ur->pivot : Vec2{0.5f, 0.5f};
            Vec2 p{rect.x + pivot.x * rect.width, rect.y + pivot.y * rect.height};
            // Scale about the pivot: child space p' = P + (p - P) * ls, then the parent's map.
            map.scale = {parentMap.scale.x * ls.x, parentMap.scale.y * ls.y};
            map.offset = {parentMap.offset.x + p.x * (1.0f - ls.x) * parentMap.scale.x,
                          parentMap.offset.y + p.y * (1.0f - ls.y) * parentMap.scale.y};
        }
    }
    Rect onScreen = map.Apply(rect);
    if (ur) {
        ur->rect_ = rect;
        ur->screenRect_ = onScreen;
        ur->pixelScale_ = {std::fabs(map.scale.x), std::fabs(map.scale.y)};
        ur->canvas_ = canvas;
        ur->layoutPass_ = layoutPass_;
    }

    Draw(go, onScreen, {std::fabs(map.scale.x), std::fabs(map.scale.y)}, list);

    if (screen) {
        const Image* image = go->GetComponent<Image>();
        bool catches = (Usable(image) && image->raycastTarget) || Usable(go->GetComponent<Button>()) ||
                       Usable(go->GetComponent<FloatingJoystick>());
        if (catches) state_->targets.push_back({onScreen, go});
    }

    // A floating joystick's background is drawn only while the finger holds the stick.
    const FloatingJoystick* stick = go->GetComponent<FloatingJoystick>();
    const UiRect* hiddenBackground = stick && !stick->shown() ? stick->background.get() : nullptr;
    for (Transform* child : go->transform()->rawChildren()) {
        GameObject* c = child->gameObject();
        if (c->destroyed() || !c->activeInHierarchy()) continue;
        if (hiddenBackground && hiddenBackground->gameObject() == c) continue;
        Walk(c, rect, map, canvas, list, screen, false);
    }
}

void UiSystem::Draw(GameObject* go, const Rect& r, Vec2 scale, UiDrawList& list) {
    if (scale.x <= 0.0f || scale.y <= 0.0f) return;  // scaled to nothing (a pop-in at its start)
    if (const Image* image = go->GetComponent<Image>(); Usable(image)) {
        ColorRGBA c = image->color;
        if (const Button* b = go->GetComponent<Button>(); Usable(b)) c = Multiply(c, b->Tint());
        Rect filled = image->FilledRect(r);
        if (c.a > 0.0f && filled.width > 0.0f && filled.height > 0.0f) {
            float radius = image->cornerRadius * std::min(scale.x, scale.y);
            radius = std::min(radius, 0.5f * std::min(filled.width, filled.height));
            list.AddRect(filled, c, std::max(radius, 0.0f));
        }
    }
    if (Text* text = go->GetComponent<Text>(); Usable(text) && !text->text().empty()) {
        const Font* font = text->font();
        if (!font) return;
        Vec2 canvasSize{r.width / scale.x, r.height / scale.y};
        float size = text->FittedSize(canvasSize) * scale.y;
        const TextLayout& layout = text->CachedLayout(*font, size, r);
        if (text->shadowColor.a > 0.0f) {
            Vec2 offset{text->shadowOffset.x * scale.x, text->shadowOffset.y * scale.y};
            for (const GlyphQuad& g : layout.glyphs) {
                Rect q = g.rect;
                q.x += offset.x;
                q.y += offset.y;
                list.AddGlyph(q, text->shadowColor, font, g.uv0, g.uv1);
            }
        }
        if (text->color().a > 0.0f)
            for (const GlyphQuad& g : layout.glyphs) list.AddGlyph(g.rect, text->color(), font, g.uv0, g.uv1);
    }
}

Component* UiSystem::HandlerAt(Vec2 p) const {
    const auto& targets = state_->targets;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (!it->rect.Contains(p)) continue;
        GameObject* go = it->object.get();
        // Laid out last frame; gone or hidden since (an end-of-frame routine) it catches nothing.
        if (!go || go->destroyed() || !go->activeInHierarchy()) continue;
        // The top-most target decides: its own or its nearest ancestor's control, else nothing.
        for (Transform* t = go->transform(); t; t = t->parent()) {
            GameObject* g = t->gameObject();
            if (Button* b = g->GetComponent<Button>(); Usable(b)) return b->interactable ? b : nullptr;
            if (FloatingJoystick* j = g->GetComponent<FloatingJoystick>(); Usable(j)) return j;
            if (g->GetComponent<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

Button* UiSystem::ButtonAt(Vec2 pixels) const { return dynamic_cast<Button*>(HandlerAt(pixels)); }

void UiSystem::HandlePointer() {
    State& s = *state_;
    Vec3 mouse = Input::mousePosition();
    Vec2 p{mouse.x, mouse.y};

    if (Input::GetMouseButtonDown(0)) {
        if (Button* old = s.pressed.get()) old->pressed_ = false;
        s.pressed.reset();
        if (FloatingJoystick* old = s.joystick.get()) old->PointerUp();
        s.joystick.reset();
        Component* handler = HandlerAt(p);
        if (auto* b = dynamic_cast<Button*>(handler)) {
            b->pressed_ = true;
            s.pressed = b;
        } else if (auto* j = dynamic_cast<FloatingJoystick*>(handler)) {
            j->PointerDown(p);
            s.joystick = j;
        }
    }

    // A held button shows as pressed only while the finger is over it.
    if (Button* b = s.pressed.get(); b && Input::GetMouseButton(0)) b->pressed_ = HandlerAt(p) == b;

    FloatingJoystick* joystick = s.joystick.get();
    if (joystick && !joystick->isActiveAndEnabled()) {
        s.joystick.reset();
        joystick = nullptr;
    }
    if (joystick && (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0))) joystick->PointerDrag(p);

    if (Input::GetMouseButtonUp(0)) {
        if (Button* b = s.pressed.get()) {
            b->pressed_ = false;
            // Still over this button, and still the one a press here would hit.
            if (b->isActiveAndEnabled() && b->interactable && HandlerAt(p) == b) b->Click();
        }
        s.pressed.reset();
        if (joystick) joystick->PointerUp();
        s.joystick.reset();
    }
}

std::optional<Vec2> UiSystem::LocateControl(std::string_view name) {
    Layout(Screen::width(), Screen::height());
    auto onScreen = [](const UiRect* r) -> std::optional<Vec2> {
        if (!r || !r->laidOut() || !r->canvas() || r->canvas()->worldSpace()) return std::nullopt;
        return r->screenRect().center();
    };
    bool isPath = name.find('/') != std::string_view::npos;
    if (!isPath)
        for (UiRect* r : world_.FindObjectsOfType<UiRect>())
            if (r->gameObject()->name() == name)
                if (auto centre = onScreen(r)) return centre;
    if (GameObject* go = world_.Find(name)) return onScreen(go->GetComponent<UiRect>());
    return std::nullopt;
}

}  // namespace bz
