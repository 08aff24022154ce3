// The floating reward text of a kill: rises 5 units from 6 above where it was placed and
// fades out in one second, then switches its object off so the effect pool can reuse it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/render/world_text.h"

namespace game {

class RewardTextController : public bz::Component {
public:
    static void Reflect(bz::TypeBuilder<RewardTextController>& t);

protected:
    void OnEnable() override;

private:
    bz::Routine Lift();

    bz::Vec3 upOffset{0.0f, 6.0f, 0.0f};
    float liftSpeed = 1.0f;  // the lift lasts 1 / liftSpeed seconds
    bz::Ref<bz::WorldText> textLabel;
    bz::ColorRGBA initColor;  // the text's colour at the first activation
};

}  // namespace game
