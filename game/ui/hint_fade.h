// Lets a steering hint go once the player has shown they know: after the finger has dragged
// `dragShare` of the screen's width in all (while the level runs), the hint's pictures and
// words fade out over fadeSeconds of game time. The hint's object stays where it is, shown
// and hidden by the menu as before; only its colours fade, and come back when it is shown
// again.
#pragma once

#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace game {

class HintFade : public bz::Component {
public:
    float dragShare = 0.15f;   // of the screen's width, summed over the drags
    float fadeSeconds = 0.4f;

    float alpha() const { return alpha_; }  // 1 shown, 0 faded out
    bool steered() const { return dragged_ >= dragShare; }

    static void Reflect(bz::TypeBuilder<HintFade>& t);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Remember();
    void Apply();

    struct Part {
        bz::Ref<bz::Component> part;  // an Image or a Text
        bz::ColorRGBA color;
        bz::ColorRGBA shadow;  // a text's drop shadow, which would stay behind a faded text
    };
    std::vector<Part> parts_;
    bool remembered_ = false;
    float dragged_ = 0.0f;  // share of the screen's width dragged so far
    float alpha_ = 1.0f;
    bz::Vec2 lastPointer_;
    bool wasDown_ = false;
};

}  // namespace game
