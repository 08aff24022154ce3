/*
 * Measures steering and fades a hint once there was enough of it. The first enable records the
 * original colours of the whole object tree, and each enable resets the drag and the alpha. Update
 * adds up pointer movement, then lowers the alpha, which Apply writes to the recorded parts.
 */
#include "game/ui/hint_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"

namespace game {

void HintFade::Reflect(bz::TypeBuilder<HintFade>& t) {
    t.Base<bz::Component>()
        .Field("dragShare", &HintFade::dragShare, bz::Range(0, 10, "screen widths"))
        .Field("fadeSeconds", &HintFade::fadeSeconds, bz::Range(0, 5, "s"));
}

void HintFade::Remember() {
    // Recorded once: a later pass could store faded colours, and the hint would not come back
    // whole.
    if (remembered_) return;
    remembered_ = true;
    std::vector<bz::GameObject*> stack = {gameObject()};
    while (!stack.empty()) {
        bz::GameObject* go = stack.back();
        stack.pop_back();
        for (bz::Transform* c : go->transform()->rawChildren()) stack.push_back(c->gameObject());
        if (bz::Image* image = go->GetComponent<bz::Image>()) parts_.push_back({image, image->color, {}});
        if (bz::Text* text = go->GetComponent<bz::Text>()) parts_.push_back({text, text->color(), text->shadowColor});
    }
}

void HintFade::Apply() {
    for (const Part& p : parts_) {
        bz::ColorRGBA c = p.color;
        // Scales the recorded alpha, not the current one, so fading does not compound: 0.8 at
        // alpha_ 0.5 gives 0.4.
        c.a *= alpha_;
        if (auto* image = dynamic_cast<bz::Image*>(p.part.get())) image->color = c;
        if (auto* text = dynamic_cast<bz::Text*>(p.part.get())) {
            text->SetColor(c);
            bz::ColorRGBA shadow = p.shadow;
            shadow.a *= alpha_;
            text->shadowColor = shadow;
        }
    }
}

void HintFade::OnEnable() {
    // Shown again (a new level, the menu's toggle): whole again, waiting for a new drag.
    Remember();
    dragged_ = 0.0f;
    alpha_ = 1.0f;
    wasDown_ = false;
    Apply();
}

void HintFade::Update() {
    if (GameManager::instance()->gameState() != GameState::Started) return;
    const bz::Vec3 p3 = bz::Input::mousePosition();
    const bz::Vec2 pointer{p3.x, p3.y};
    const bool down = bz::Input::GetMouseButton(0);
    // Needs the button down in two updates running, so a new press elsewhere adds no jump. Both
    // directions add up: on a screen 1000 wide, 100 right and 80 left make 0.18.
    if (down && wasDown_ && bz::Screen::width() > 0)
        dragged_ += std::fabs(pointer.x - lastPointer_.x) / static_cast<float>(bz::Screen::width());
    wasDown_ = down;
    lastPointer_ = pointer;
    if (!steered() || alpha_ <= 0.0f) return;
    // At fadeSeconds 0.4 a frame of 0.1 s takes off 0.25; zero hides the hint at once and avoids
    // the division.
    alpha_ = fadeSeconds > 0.0f ? std::max(0.0f, alpha_ - bz::Time::deltaTime / fadeSeconds) : 0.0f;
    Apply();
}

}  // namespace game
