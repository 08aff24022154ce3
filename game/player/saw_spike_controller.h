// One tooth of a saw chain: runs along the blade's spline at the saws' speed level and
// wraps from the end back to the start, keeping its spacing to the other teeth.
#pragma once

#include <cstdint>

#include "engine/core/reflect_fwd.h"
#include "engine/spline/spline.h"

namespace game {

class PlayerMovementController;

class SawSpikeController : public bz::Component {
public:
    float initDistance = 0.0f;  // starting distance along the spline; the sower writes it

    void Init(float _initDistance) { initDistance = _initDistance; }

    // The sower hands this tooth out again: it starts over as a fresh copy would, reading
    // the spline on its next frame and not moving in this one.
    void Replaced();

    float rate() const { return rate_; }
    float splineLength() const { return splineLength_; }

    static void Reflect(bz::TypeBuilder<SawSpikeController>& t);

protected:
    void Start() override;
    void Update() override;

private:
    void MoveSpike();

    bz::Ref<bz::Spline> sawSpline;
    bz::Ref<PlayerMovementController> playerMovementController;
    float rate_ = 0.0f;          // distance travelled beyond initDistance, wrapped
    float splineLength_ = 0.0f;  // read once, on the first frame
    bool replaced_ = false;
    int64_t replacedFrame_ = 0;
};

}  // namespace game
