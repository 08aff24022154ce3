// Lays copies of track pieces along a Bezier path on its first frame: the list of piece
// templates is laid `frequency` times in a row, evenly over the path (an open path gets a
// piece at each end, a looped one does not repeat its start), each copy a child of this
// object, turned like it and, with lookForward, along the path.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/spline/bezier_spline.h"

namespace game {

class TrackCreator : public bz::Component {
public:
    bz::Ref<bz::BezierSpline> bezierSpline;           // the path to lay pieces on
    int frequency = 1;                                // times the list of pieces is laid in a row
    bool lookForward = true;                          // turn each piece along the path
    std::vector<std::shared_ptr<bz::Template>> items;  // the piece templates, in laying order

    // The copies laid on the first frame, in order.
    const std::vector<bz::Ref<bz::Transform>>& laid() const { return laid_; }

    static void Reflect(bz::TypeBuilder<TrackCreator>& t);

protected:
    void Start() override;

private:
    std::vector<bz::Ref<bz::Transform>> laid_;
};

// Puts a piece on the path at t, turned like `frame` and, with lookForward, along the path
// with its up away from its parent's origin (so a track's pieces face outwards).
void PlaceOnPath(bz::Transform& piece, const bz::BezierSpline& path, float t, const bz::Transform& frame,
                 bool lookForward);

// The even spacing of n pieces as a fraction of the path: 1 / n on a looped path or for
// a single piece, else 1 / (n - 1) so that both ends get one. 0 when n is 0 or less.
float PieceStep(int n, bool loop);

}  // namespace game
