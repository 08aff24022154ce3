/*
 * Spreads copies of templates over a path once, in Start, with two helpers that TrackDriver uses
 * too. PieceStep gives the spacing, a running index times that spacing gives the path position,
 * and PlaceOnPath poses the copy there. Copies are parented first, because their facing depends on
 * their local position.
 */
#include "game/periphery/track_creator.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace game {

void TrackCreator::Reflect(bz::TypeBuilder<TrackCreator>& t) {
    t.Base<bz::Component>()
        .Field("bezierSpline", &TrackCreator::bezierSpline)
        .Field("frequency", &TrackCreator::frequency, bz::Range(0, 10000, "passes"))
        .Field("lookForward", &TrackCreator::lookForward)
        .Field("items", &TrackCreator::items);
}

// Five pieces stand 0.25 apart on an open path (0 to 1) but 0.2 apart on a looped one (0 to 0.8).
float PieceStep(int n, bool loop) {
    if (n <= 0) return 0.0f;
    return loop || n == 1 ? 1.0f / static_cast<float>(n) : 1.0f / static_cast<float>(n - 1);
}

void PlaceOnPath(bz::Transform& piece, const bz::BezierSpline& path, float t, const bz::Transform& frame,
                 bool lookForward) {
    // The rotation must be set before LookAt: TransformDirection uses it to turn the piece's local
    // offset into the up direction.
    piece.SetRotation(frame.rotation());
    const bz::Vec3 point = path.GetPoint(t);
    piece.SetPosition(point);
    if (lookForward) piece.LookAt(point + path.GetDirection(t), piece.TransformDirection(piece.localPosition()));
}

void TrackCreator::Start() {
    const bz::BezierSpline* path = bezierSpline.get();
    if (frequency <= 0 || items.empty() || !path) return;
    const int n = frequency * static_cast<int>(items.size());
    const float step = PieceStep(n, path->loop);
    int b = 0;
    for (int pass = 0; pass < frequency; ++pass) {
        for (const std::shared_ptr<bz::Template>& item : items) {
            if (!item) continue;
            bz::GameObject* copy = world()->Instantiate(*item);
            if (!copy) continue;
            bz::Transform* piece = copy->transform();
            piece->SetParent(transform(), true);
            PlaceOnPath(*piece, *path, static_cast<float>(b) * step, *transform(), lookForward);
            laid_.push_back(piece);
            ++b;
        }
    }
}

}  // namespace game
