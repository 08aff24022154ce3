// Breakable scenery on the road. Its cut faces get a random inner material on its first
// frame; the first saw contact shows the slice effect and sets off a bomb at it (the
// slicing kit's breakable on the piece does the breaking). Later contacts do nothing.
// With fadePieces set, the pieces it breaks into shrink away after a while (the road
// generator's RemoveEnvironmentRF), so the physics of a long level does not pile up.
#pragma once

#include "engine/core/reflect_fwd.h"

namespace bz {
struct BreakEvent;
}

namespace game {

class EnvironmentRFController : public bz::Component {
public:
    bool isCut = false;
    bool fadePieces = true;  // hand every piece to RemoveEnvironmentRF

    void SetCutState(bool newState) { isCut = newState; }

    static void Reflect(bz::TypeBuilder<EnvironmentRFController>& t);

protected:
    void Start() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    void SetRandomInnerColor();
    static void FadePieces(const bz::BreakEvent& e);
    // Hands every piece to the camera's DebrisGuard, whatever fadePieces says.
    static void GuardPieces(const bz::BreakEvent& e);
};

}  // namespace game
