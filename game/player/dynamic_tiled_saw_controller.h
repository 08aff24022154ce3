// One saw blade: a base piece whose local scale y is the blade's length (it carries the
// blade's collider; the bar it draws is a child of its own), a tip at the base's far end, and
// a spline along the blade whose tooth sower lays the chain. Animates
// its length (base scale, tip position and spline nodes together), flashes its colours in
// the colour of a change, requests the growth burst, sets the slicing kit's blade mode,
// and flies off without its teeth when the run is lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/spline/spline.h"
#include "game/core/game_types.h"
#include "game/player/blade_action.h"

namespace game {

// Where a spline node sits when the blade has length 0 (local y of position and handle).
struct SawNodeOffsets {
    float yPosOffset = 0.0f;
    float yDirOffset = 0.0f;
};

class DynamicTiledSawController : public bz::Component {
public:
    bz::Ref<bz::Transform> sawBaseTr;  // carries the slicing blade and a two-material renderer
    bz::Ref<bz::Transform> sawTipTr;   // carries a two-material renderer
    // The drawn bar under the base, with a two-material renderer and no collider; none: the
    // base draws the bar itself, and a punch leaves the bar's length alone.
    bz::Ref<bz::Transform> sawBarTr;
    float minLength = 1.0f;
    float maxLength = 10.0f;
    float scaleSpeed = 1.0f;  // a length animation takes 1 / scaleSpeed seconds
    float flashSpeed = 2.0f;  // a colour flash takes 1 / flashSpeed seconds
    bz::ColorRGBA defaultBladeColor;
    bz::ColorRGBA defaultStrokeColor;
    bz::ColorRGBA positiveScaleColor;            // flash of Add and Multiply
    bz::ColorRGBA negativeScaleColor;            // flash of Substract and Divide
    bz::Ref<bz::Spline> sawSpline;               // its object carries the ExampleSower
    std::vector<SawNodeOffsets> sawNodeOffsets;  // entry k belongs to spline node k + 1
    bool canSlice = true;                        // whether the blade may be switched to Demolish
    bz::Ref<bz::Transform> particleHolderTr;     // where the growth burst is attached

    static constexpr float tipOffset = 0.92f;       // base scale to tip distance
    static constexpr float kCutterPastTip = 0.34f;  // units the cutting collider reaches past the tip

    // Animates to newLength clamped to [minLength, maxLength], continuing from the current
    // scale; Add and Multiply also request the growth burst. Then flashes.
    void UpdateSawLength(float newLength, SignType signType);
    // Restarts the colour flash from the full flash colour.
    void FlashEffect(SignType signType);
    void SpeedScaleEffect();
    // Detaches the blade, throws base and tip, removes the teeth; the blade's object is
    // switched off 3 seconds later.
    void LoseSaw();
    bool isLost() const { return isLost_; }
    void SwitchBlade(BladeAction actionType);
    // The slicing blade cuts nothing from now on.
    void DeactivateBlade();

    bool isScaling() const { return IsRunning(scaleCor); }
    bool isFlashing() const { return IsRunning(flashCor); }
    bool isPunching() const { return IsRunning(punchCor); }
    // A change punches the drawn saw and springs back over punchSeconds, so that it reads at a
    // glance: the motor, the tip, the bar and the chain swell in thickness (a gain) or squash
    // (a loss), and the bar, the chain and the tip's place stretch or shrink in length. Only
    // drawn parts change: the base, its collider and the cutter keep the real length.
    float punchSeconds = 0.3f;
    float punchGrow = 1.45f;         // peak thickness of a gain
    float punchShrink = 0.7f;        // least thickness of a loss
    float punchLengthGrow = 1.25f;   // peak drawn length of a gain, times the real one
    float punchLengthShrink = 0.8f;  // least drawn length of a loss, times the real one
    // The drawn length over the real one: 1 at rest.
    float drawnStretch() const { return stretch_; }

    static void Reflect(bz::TypeBuilder<DynamicTiledSawController>& t);

private:
    bz::Routine ScaleSaw(float targetLength);
    bz::Routine SawFlash(SignType _signType);
    bz::Routine Punch(float thickness, float length);
    // The drawn parts at thickness and length factors (1, 1: at rest).
    void PunchPose(float thickness, float length);
    void StopPunch();
    void ApplyLength(float baseScaleY);
    // The tip at the far end of the drawn bar, for a base of local scale y baseScaleY.
    void PlaceTip(float baseScaleY);
    void Deactivate();
    bz::SliceBlade* Blade();
    void ColorMaterials(const bz::ColorRGBA& flash, float k);

    bz::RoutineHandle scaleCor;
    bz::RoutineHandle flashCor;
    bz::RoutineHandle punchCor;
    std::vector<std::pair<bz::Ref<bz::Transform>, bz::Vec3>> punchRest_;  // motor and tip at rest
    bool punchRestTaken_ = false;
    bz::Vec3 barRest_, chainRest_;  // the bar's and the chain's scales at rest
    float stretch_ = 1.0f;
    std::vector<std::shared_ptr<bz::Material>> bladeBaseMat;
    std::vector<std::shared_ptr<bz::Material>> bladeTipMat;
    bool materialsFetched_ = false;
    bz::Ref<bz::SliceBlade> rayfireBlade;
    bool bladeLookedUp_ = false;
    bool isLost_ = false;
};

}  // namespace game

namespace bz {

// In files: {"yPosOffset": a, "yDirOffset": b} or [yPosOffset, yDirOffset].
template <>
struct RecordReflection<game::SawNodeOffsets> {
    static constexpr const char* name = "SawNodeOffsets";
    static void Reflect(RecordBuilder<game::SawNodeOffsets>& r);
};

}  // namespace bz
