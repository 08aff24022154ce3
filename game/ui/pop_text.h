// A number that pops on the HUD where the player looks: a gate's "+25 Size" or an
// obstacle's "/2 Size". It punches in big, rises a little and fades, in `seconds` of game
// time (a pause holds it); a new pop starts over at once.
#pragma once

#include <string>

#include "engine/core/reflect_fwd.h"
#include "engine/core/routine.h"
#include "engine/math/color.h"
#include "engine/ui/text.h"

namespace game {

class PopText : public bz::Component {
public:
    float seconds = 0.9f;      // the whole pop
    float rise = 120.0f;       // canvas units it rises
    float punch = 1.6f;        // size at the start, as a multiple of the text's own size
    bz::ColorRGBA goodColor{0.26f, 0.83f, 0.57f, 1.0f};  // a blue gate's change
    bz::ColorRGBA badColor{1.0f, 0.24f, 0.43f, 1.0f};    // a red gate's or an obstacle's

    void Pop(const std::string& text, bool good);
    bool isPopping() const { return IsRunning(popCor_); }

    static void Reflect(bz::TypeBuilder<PopText>& t);

private:
    void Measure();

    bz::Routine Animate(bz::ColorRGBA color);

    bz::RoutineHandle popCor_;
    float baseSize_ = 0.0f;
    bz::ColorRGBA baseShadow_;  // the drop shadow fades with the words
    bz::Vec2 basePosition_;
    bool measured_ = false;
};

}  // namespace game
