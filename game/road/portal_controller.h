// One gate. On its first frame it draws its type (80 % size, 20 % speed), its sign (blue:
// add or multiply; red: subtract or divide) and its value, shows them, and tints a blue
// gate by its type. A player-layer entry applies the change to the saw rig, every time;
// once the runner is past the gate's root (the controller's grandparent), it sinks 5 units
// and hides.
#pragma once

#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/world_text.h"
#include "game/core/game_types.h"

namespace game {

class PortalController : public bz::Component {
public:
    bool bluePortal = false;
    std::vector<bz::Ref<bz::MeshRenderer>> portalRenderers;  // 0: frame (tint on material 1), 1: panel
    bz::ColorRGBA sizePortalColor;
    bz::ColorRGBA speedPortalColor;
    MultiplierType multiplierType = MultiplierType::Size;
    SignType signType = SignType::Add;
    float multiplier = 0.0f;  // negative for Substract
    bz::Ref<bz::WorldText> multiplyText;
    bz::Ref<bz::WorldText> multiplierTypeText;
    int minAddition = 15;
    int maxAddition = 50;
    int minMultiply = 2;
    int maxMultiply = 5;
    bool didFade = false;
    float fadeSpeed = 3.0f;  // 1/seconds; 0 or less sinks at once

    MultiplierType GetMultiplierType() const { return multiplierType; }
    float GetMultiplier() const { return multiplier; }

    // The text the gate shows for a value: "+25", "-40", "x3", "/2".
    static std::string ValueText(SignType sign, float value);

    static void Reflect(bz::TypeBuilder<PortalController>& t);
    // --validate: the controller two levels below its template's root.
    static std::string CheckDepth(const PortalController& gate);

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    void RandomMultiplierType();
    void RandomMultiplierSign(bool bluePortalState);
    void RandomMultiplier();
    void SetPortalColors();
    void EditText(float value);
    bz::Transform* FadeRoot() const;
    bz::Routine FadePortalDown();
};

}  // namespace game
