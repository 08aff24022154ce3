/*
 * Runs one reward text from activation to switch-off. OnEnable restores the colour and starts
 * Lift, which moves and fades the text frame by frame and ends by deactivating the object.
 * LateUpdate calls FitToScreen to turn and scale the text from its current position.
 */
#include "game/presentation/reward_text_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/canvas.h"

namespace game {

void RewardTextController::Reflect(bz::TypeBuilder<RewardTextController>& t) {
    t.Base<bz::Component>().Field("screenFontSize", &RewardTextController::screenFontSize,
                                  bz::Range(0, 1000, "canvas units"));
}

float RewardTextController::WorldHeightForPixels(const bz::Camera& cam, const bz::Vec3& position, float pixels,
                                                 int screenHeight) {
    // Guards the division by the screen height below.
    if (screenHeight <= 0) return 0.0f;
    float viewHeight = 2.0f * cam.orthographicSize;
    if (!cam.orthographic) {
        const bz::Transform* eye = cam.transform();
        // Depth along the view, not distance: text off the centre is drawn no smaller.
        const float depth = std::max(bz::Dot(position - eye->position(), eye->forward()), cam.nearClip);
        // Height of the view at that depth, with fieldOfView as the full vertical angle in
        // degrees.
        viewHeight = 2.0f * depth * std::tan(0.5f * cam.fieldOfView * bz::kDeg2Rad);
    }
    // An orthographic size of 5 shows 10 units, so 96 pixels of 1920 give 0.5 units.
    return pixels / static_cast<float>(screenHeight) * viewHeight;
}

float RewardTextController::HudPixelsPerUnit() {
    for (const bz::Canvas* c : bz::Canvas::active())
        if (!c->worldSpace()) return c->ScaleFactor(bz::Screen::width(), bz::Screen::height());
    return static_cast<float>(bz::Screen::height()) / 1920.0f;
}

void RewardTextController::FitToScreen() {
    bz::WorldText* label = textLabel.get();
    const bz::Camera* cam = bz::Camera::main();
    if (!label || !cam || screenFontSize <= 0.0f || label->fontSize <= 0.0f) return;
    bz::Transform* tr = transform();
    // Upright to the camera, as the HUD is: the lines lie in the object's x-y plane and
    // read along its +z.
    tr->SetRotation(cam->transform()->rotation());
    const float height =
        WorldHeightForPixels(*cam, tr->position(), screenFontSize * HudPixelsPerUnit(), bz::Screen::height());
    // The font size counts as the text's height at scale 1: a height of 0.5 with font size 2 gives
    // 0.25.
    const float s = height / label->fontSize;
    bz::Vec3 scale{s, s, s};
    if (const bz::Transform* parent = tr->parent()) {
        const bz::Vec3 p = parent->lossyScale();
        // Dividing by the parent's scale cancels it; with a zero component the plain scale stays,
        // as the division has no result.
        if (p.x != 0.0f && p.y != 0.0f && p.z != 0.0f) scale = {s / p.x, s / p.y, s / p.z};
    }
    tr->SetLocalScale(scale);
}

void RewardTextController::LateUpdate() {
    FitToScreen();
}

void RewardTextController::OnEnable() {
    if (!textLabel) {
        textLabel = GetComponent<bz::WorldText>();
        // Taken only while the handle is empty, so a faded colour is not mistaken for the
        // original.
        if (textLabel) initColor = textLabel->color;
    }
    // A reused text starts fully visible again.
    if (bz::WorldText* label = textLabel.get()) label->color = initColor;
    // Started after the colour is restored, because Lift fades from the label's present colour.
    StartRoutine(Lift());
    FitToScreen();
}

bz::Routine RewardTextController::Lift() {
    bz::Transform* tr = transform();
    const bz::Vec3 start = tr->position() + upOffset;
    const bz::Vec3 target = start + bz::Vec3{0.0f, 5.0f, 0.0f};
    const bz::ColorRGBA startColor = textLabel ? textLabel->color : initColor;
    bz::ColorRGBA fadedColor = startColor;
    fadedColor.a = 0.0f;
    float t = 0.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * liftSpeed;
        tr->SetPosition(bz::Slerp(start, target, t));
        // The last step can pass 1, hence the clamp. The fade eases in and out: 0.25 gives about
        // 0.16, 0.5 gives 0.5.
        const float s = bz::Clamp01(t);
        const float e = 3.0f * s * s - 2.0f * s * s * s;
        if (bz::WorldText* label = textLabel.get()) label->color = bz::Lerp(startColor, fadedColor, e);
        co_await bz::NextFrame{};
    }
    tr->SetPosition(target);
    if (bz::WorldText* label = textLabel.get()) label->color = fadedColor;
    gameObject()->SetActive(false);
}

}  // namespace game
