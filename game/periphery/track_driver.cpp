/*
 * Moves one shared progress value along a path and places each piece at a fixed offset from it.
 * Other code steers it through speed, whose sign gives the direction; at speed 0 the pieces are
 * left where they are.
 */
#include "game/periphery/track_driver.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/periphery/track_creator.h"

namespace game {

void TrackDriver::Reflect(bz::TypeBuilder<TrackDriver>& t) {
    t.Base<bz::Component>()
        .Field("bezierSpline", &TrackDriver::bezierSpline)
        .Field("lookForward", &TrackDriver::lookForward)
        .Field("speed", &TrackDriver::speed, bz::Unit("paths/s"))
        .Field("items", &TrackDriver::items)
        .Field("progress", &TrackDriver::progress, bz::Range(0, 1, "of the path"));
}

// Rounding down also handles running backwards: 2.3 becomes 0.3 and -0.25 becomes 0.75.
float WrapProgress(float p) {
    // One subtraction is not enough once speed times the frame time passes a whole lap.
    if (p > 1.0f || p < 0.0f) p -= std::floor(p);
    return p;
}

void TrackDriver::Update() {
    if (speed == 0.0f) return;
    progress = WrapProgress(progress + bz::Time::deltaTime * speed);
    const int n = static_cast<int>(items.size());
    const bz::BezierSpline* path = bezierSpline.get();
    if (n == 0 || !path) return;
    const float step = PieceStep(n, path->loop);
    for (int i = 0; i < n; ++i) {
        bz::Transform* piece = items[static_cast<size_t>(i)].get();
        if (!piece) continue;
        // Progress and offset are each at most 1, so one subtraction is enough here: progress 0.75
        // with offset 0.5 gives 1.25, then 0.25.
        float p = progress + step * static_cast<float>(i);
        if (p > 1.0f) p -= 1.0f;
        if (p < 0.0f) p += 1.0f;
        PlaceOnPath(*piece, *path, p, *transform(), lookForward);
    }
}

}  // namespace game
