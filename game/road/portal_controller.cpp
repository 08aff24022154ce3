/*
 * Draws a gate's change once, shows it as text and colour, and hands it to the saws when the
 * runner enters. Start fills multiplierType, signType and multiplier; the text, the tint and the
 * trigger then read these same fields, so what the gate shows is what it applies. Update watches
 * for the runner to pass the gate's root and then starts the routine that sinks and hides it. That
 * sinking depends on the controller's place in the hierarchy, which CheckDepth tests on the
 * template.
 */
#include "game/presentation/game_audio.h"
#include "engine/core/reflect.h"
#include "game/road/portal_controller.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/services/number_format.h"
#include "engine/services/random.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/road/portal_manager.h"
#include "game/presentation/haptics.h"
#include "game/ui/menu_manager.h"

namespace game {

void PortalController::Reflect(bz::TypeBuilder<PortalController>& t) {
    t.Base<bz::Component>()
        .Field("bluePortal", &PortalController::bluePortal)
        .Field("portalRenderers", &PortalController::portalRenderers)
        .Field("sizePortalColor", &PortalController::sizePortalColor)
        .Field("speedPortalColor", &PortalController::speedPortalColor)
        .Field("multiplyText", &PortalController::multiplyText)
        .Field("multiplierTypeText", &PortalController::multiplierTypeText)
        .Field("minAddition", &PortalController::minAddition, bz::Range(0, 1000, "levels"))
        .Field("maxAddition", &PortalController::maxAddition, bz::Range(0, 1000, "levels"))
        .Field("minMultiply", &PortalController::minMultiply, bz::Range(1, 100, "×"))
        .Field("maxMultiply", &PortalController::maxMultiply, bz::Range(1, 100, "×"))
        .Field("fadeSpeed", &PortalController::fadeSpeed, bz::Unit("1/s"))
        .PlacementCheck(&PortalController::CheckDepth);
}

std::string PortalController::CheckDepth(const PortalController& gate) {
    // The sinking moves the controller's grandparent, which must be the gate's own root.
    const bz::Transform* parent = gate.transform()->parent();
    // For root/Frame/Gate the parent is Frame, the grandparent is root, and root has no parent, so
    // the result is empty: no complaint. One level less leaves no grandparent, and one level more
    // gives the grandparent a parent of its own; both return the message.
    if (parent && parent->parent() && !parent->parent()->parent()) return {};
    return "must sit exactly two levels below the gate's root (root/Frame/Gate), or the sinking moves the wrong object";
}

// The order matters: the tint reads the type, and the value's range depends on the sign, so each
// must be drawn before it is used.
void PortalController::Start() {
    RandomMultiplierType();
    if (bluePortal) SetPortalColors();
    RandomMultiplierSign(bluePortal);
    RandomMultiplier();
    // A subtracting gate that drew 20 stores -20, while a dividing gate keeps its positive
    // divisor. ValueText drops the sign of the number, so the text still reads "-20" and not
    // "--20".
    if (signType == SignType::Substract) multiplier = -multiplier;
    EditText(multiplier);
}

void PortalController::RandomMultiplierType() {
    // A draw of exactly 0.8 already gives Speed; 0.79 gives Size.
    multiplierType = bz::Random::value() >= 0.8f ? MultiplierType::Speed : MultiplierType::Size;
}

void PortalController::RandomMultiplierSign(bool bluePortalState) {
    const bool first = bz::Random::value() < 0.5f;
    if (bluePortalState)
        signType = first ? SignType::Add : SignType::Multiply;
    else
        signType = first ? SignType::Substract : SignType::Divide;
}

// With the defaults an adding or subtracting gate draws 15 to 50, a multiplying or dividing one 2
// to 5. The draw is a whole number, so the text has no decimals.
void PortalController::RandomMultiplier() {
    const bool additive = signType == SignType::Add || signType == SignType::Substract;
    // The engine's integer draw leaves out its upper end: the maximum is reachable this way.
    const int value = additive ? bz::Random::Range(minAddition, maxAddition + 1)
                               : bz::Random::Range(minMultiply, maxMultiply + 1);
    multiplier = static_cast<float>(value);
}

std::string PortalController::ValueText(SignType sign, float value) {
    // Stays in use if sign holds none of the four named values.
    const char* symbol = "+";
    switch (sign) {
        case SignType::Add: symbol = "+"; break;
        case SignType::Substract: symbol = "-"; break;
        case SignType::Multiply: symbol = "x"; break;
        case SignType::Divide: symbol = "/"; break;
    }
    // The default number format: a whole number prints without a decimal part.
    return symbol + bz::FormatComposite("{0}", std::fabs(value));
}

void PortalController::EditText(float value) {
    if (bz::WorldText* text = multiplyText.get()) text->SetText(ValueText(signType, value));
    if (bz::WorldText* text = multiplierTypeText.get())
        text->SetText(multiplierType == MultiplierType::Speed ? "Speed" : "Size");
}

// Start calls this for blue gates alone, so a red gate keeps the colours of its template.
void PortalController::SetPortalColors() {
    const bz::ColorRGBA c = multiplierType == MultiplierType::Speed ? speedPortalColor : sizePortalColor;
    // A gate missing a renderer or a material keeps its template's look there.
    if (portalRenderers.size() > 0)
        if (bz::MeshRenderer* frame = portalRenderers[0].get())
            if (const auto& mats = frame->materials(); mats.size() > 1 && mats[1]) {
                mats[1]->color = c;
                mats[1]->SetColor("_EmissionColor", c);
            }
    if (portalRenderers.size() > 1)
        if (bz::MeshRenderer* panel = portalRenderers[1].get())
            if (const auto& mats = panel->materials(); !mats.empty() && mats[0]) {
                mats[0]->SetColor("_Color", c);
                // The panel's second colour is the first one with alpha 0, whatever alpha the
                // chosen colour has.
                mats[0]->SetColor("_Color2", bz::ColorRGBA(c.r, c.g, c.b, 0.0f));
            }
}

// Null when the controller has fewer than two ancestors; Update then leaves the gate standing.
// With a deeper nesting it would return an inner object instead of the root.
bz::Transform* PortalController::FadeRoot() const {
    bz::Transform* parent = transform()->parent();
    return parent ? parent->parent() : nullptr;
}

void PortalController::Update() {
    if (didFade) return;
    bz::Transform* root = FadeRoot();
    if (!root) return;
    // Compares the root's z and not the controller's, so an offset of the gate inside its template
    // does not shift the moment.
    if (root->position().z < PlayerMovementController::instance()->transform()->position().z) {
        // Set before the routine starts, so later frames return at the top and cannot start a
        // second sinking from a lower position.
        didFade = true;
        StartRoutine(FadePortalDown());
    }
}

bz::Routine PortalController::FadePortalDown() {
    co_await bz::WaitForSeconds{0.05f};
    // Looked up again because the routine resumes after a wait, and the hierarchy may have changed
    // since Update tested it.
    bz::Transform* root = FadeRoot();
    if (!root) co_return;
    const bz::Vec3 start = root->position();
    const bz::Vec3 target = start + bz::Vec3{0.0f, -5.0f, 0.0f};
    // Starting at 1 skips the loop, so a fadeSpeed of 0 or less goes straight to the target. At 3
    // the loop takes about a third of a second.
    float t = fadeSpeed > 0.0f ? 0.0f : 1.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * fadeSpeed;
        root->SetPosition(bz::Slerp(start, target, t));
        co_await bz::NextFrame{};
    }
    // The last step can carry t past 1, for example from 0.98 to 1.03, so the exact end position
    // is set here before the root is switched off.
    root->SetPosition(target);
    root->gameObject()->SetActive(false);
}

// Nothing here marks the gate as used, so each accepted entry counts and changes the saws again.
// The layer and game state tests come first, so that a rejected contact has no effect, sound or
// count.
void PortalController::OnTriggerEnter(bz::Collider& other) {
    if (other.gameObject()->layer() != Layers::player) return;
    // A dead or finished runner can still drift through a gate: only a live run changes.
    if (GameManager::instance()->gameState() != GameState::Started) return;
    bz::Transform* runner = other.transform();
    // The effects are optional, but the camera, portal, menu and player managers below are used
    // without a test and must exist while a run is on.
    if (EffectsManager* effects = EffectsManager::Instance()) {
        if (bluePortal)
            effects->RequestEffect(EffectType::BluePortalEffect, runner->position(), {-90.0f, 0.0f, 0.0f}, runner);
        else
            effects->RequestEffect(EffectType::RedPortalEffect, transform()->position() + bz::Vec3{0.0f, 2.0f, 0.0f},
                                   transform()->eulerAngles());
    }
    CameraController::instance()->FOVSpring(bluePortal);
    GameAudio::Play(bluePortal ? SoundType::GateBlue : SoundType::GateRed, runner->position());
    ++PortalManager::instance()->gatesPassed;
    // The change in words where the player looks, and a light tap for a good one (a red
    // gate's buzz comes with the saws' damage).
    MenuManager::instance()->ShowPop(ValueText(signType, multiplier) + (multiplierType == MultiplierType::Speed ? " Speed" : " Size"),
                                     bluePortal);
    if (bluePortal) Haptics::Tap();
    // The value goes on as stored, together with its sign type: a size gate showing "-20" calls
    // ResizeChainsaws with -20 and Substract.
    if (multiplierType == MultiplierType::Speed)
        PlayerManager::instance()->SpeedChainsaws(multiplier, signType);
    else
        PlayerManager::instance()->ResizeChainsaws(multiplier, signType);
}

}  // namespace game
