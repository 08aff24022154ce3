// The floating reward text of a kill: rises 5 units from 6 above where it was placed and
// fades out in one second, then switches its object off so the effect pool can reuse it.
// Every frame it stands upright to the main camera and takes the size on screen of a HUD
// text of screenFontSize, so it reads the same from the run's close camera and from the
// fight's high one, wherever in its rise it is.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/render/camera.h"
#include "engine/render/world_text.h"

namespace game {

class RewardTextController : public bz::Component {
public:
    // Height on screen in the HUD's canvas units (reference pixels of its 1080 × 1920
    // layout), from the lowest descender to the highest ascender; 0 keeps the text's
    // own world size and facing.
    float screenFontSize = 64.0f;

    // World units of height that cam shows as `pixels` at `position` on a screen
    // screenHeight pixels tall.
    static float WorldHeightForPixels(const bz::Camera& cam, const bz::Vec3& position, float pixels, int screenHeight);
    // Screen pixels per HUD canvas unit: the first screen-space canvas's scale, else the
    // reference layout's height fitted to the screen's.
    static float HudPixelsPerUnit();

    static void Reflect(bz::TypeBuilder<RewardTextController>& t);

protected:
    void OnEnable() override;
    // After the frame's moves, before drawing: faces and sizes the text for the camera.
    void LateUpdate() override;

private:
    bz::Routine Lift();
    void FitToScreen();

    bz::Vec3 upOffset{0.0f, 6.0f, 0.0f};
    float liftSpeed = 1.0f;  // the lift lasts 1 / liftSpeed seconds
    bz::Ref<bz::WorldText> textLabel;
    bz::ColorRGBA initColor;  // the text's colour at the first activation
};

}  // namespace game
