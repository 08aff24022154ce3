#include "game/presentation/reward_text_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace game {

void RewardTextController::Reflect(bz::TypeBuilder<RewardTextController>& t) {
    t.Base<bz::Component>();
}

void RewardTextController::OnEnable() {
    if (!textLabel) {
        textLabel = GetComponent<bz::WorldText>();
        if (textLabel) initColor = textLabel->color;
    }
    // A reused text starts fully visible again.
    if (bz::WorldText* label = textLabel.get()) label->color = initColor;
    StartRoutine(Lift());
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
