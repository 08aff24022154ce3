// Runs a set of pieces around a Bezier path: every frame the progress moves by the speed
// and the pieces, spread evenly over the path from the progress on, are put in place.
#pragma once

#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/spline/bezier_spline.h"

namespace game {

class TrackDriver : public bz::Component {
public:
    bz::Ref<bz::BezierSpline> bezierSpline;    // the path the pieces run on
    bool lookForward = true;                   // turn each piece along the path
    float speed = 0.0f;                        // path fractions per second; 0 stands still
    std::vector<bz::Ref<bz::Transform>> items;  // the pieces, spread evenly over the path
    float progress = 1.0f;                     // 0..1: where along the path piece 0 stands

    static void Reflect(bz::TypeBuilder<TrackDriver>& t);

protected:
    void Update() override;
};

// Wraps a progress that has left [0, 1] back by its whole part (any number of laps in one
// frame); 1 itself and values inside stay as they are.
float WrapProgress(float p);

}  // namespace game
