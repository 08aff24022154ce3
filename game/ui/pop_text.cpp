/*
 * Runs one short text animation on a HUD label. Pop sets the words, switches the object on and
 * starts Animate, a coroutine that sets size, colour and height anew each frame, then puts the
 * resting look back and hides the object. The resting values are read once by Measure, and every
 * frame is worked out from them rather than from the frame before, so a pop stopped halfway leaves
 * no drift for the next one.
 */
#include "game/ui/pop_text.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/ui/ui_rect.h"

namespace game {

void PopText::Reflect(bz::TypeBuilder<PopText>& t) {
    t.Base<bz::Component>()
        .Field("seconds", &PopText::seconds, bz::Range(0.05, 5, "s"))
        .Field("rise", &PopText::rise, bz::Unit("canvas units"))
        .Field("punch", &PopText::punch, bz::Range(1, 4, "×"))
        .Field("goodColor", &PopText::goodColor)
        .Field("badColor", &PopText::badColor);
}

void PopText::Measure() {
    // The text's size and place at rest, read before the first pop changes them.
    if (measured_) return;
    if (const bz::Text* text = GetComponent<bz::Text>()) {
        baseSize_ = text->fontSize;
        baseShadow_ = text->shadowColor;
    }
    if (const bz::UiRect* rect = GetComponent<bz::UiRect>()) basePosition_ = rect->anchoredPosition;
    measured_ = true;
}

void PopText::Pop(const std::string& value, bool good) {
    Measure();
    bz::Text* text = GetComponent<bz::Text>();
    if (!text) return;
    text->SetText(value);
    gameObject()->SetActive(true);
    // A stopped routine never reaches its closing lines, so the new one must not rely on the label
    // being back at rest.
    if (IsRunning(popCor_)) StopRoutine(popCor_);
    popCor_ = StartRoutine(Animate(good ? goodColor : badColor));
}

bz::Routine PopText::Animate(bz::ColorRGBA color) {
    bz::Text* text = GetComponent<bz::Text>();
    bz::UiRect* rect = GetComponent<bz::UiRect>();
    float t = 0.0f;
    while (t < 1.0f) {
        // Big at once, settling in the first third; rising all along; fading in the last 40 %.
        const float settle = t < 0.33f ? 1.0f - t / 0.33f : 0.0f;
        if (text) {
            // The square makes the size drop fast and then ease in. With punch 1.6, t = 0 gives
            // 1.6 times the base size, and t = 0.165 gives settle 0.5 and 1 + 0.6 * 0.25 = 1.15
            // times.
            text->fontSize = baseSize_ * (1.0f + (punch - 1.0f) * settle * settle);
            const float alpha = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
            text->SetColor(bz::ColorRGBA(color.r, color.g, color.b, color.a * alpha));
            text->shadowColor = bz::ColorRGBA(baseShadow_.r, baseShadow_.g, baseShadow_.b, baseShadow_.a * alpha);
        }
        if (rect) rect->anchoredPosition = {basePosition_.x, basePosition_.y + rise * t};
        co_await bz::NextFrame{};
        // Progress is a share of the whole pop: at 0.9 s and 60 frames a second each frame adds
        // about 0.0185.
        t += bz::Time::deltaTime / seconds;
    }
    if (text) {
        text->fontSize = baseSize_;
        text->shadowColor = baseShadow_;
    }
    if (rect) rect->anchoredPosition = basePosition_;
    gameObject()->SetActive(false);
}

}  // namespace game
