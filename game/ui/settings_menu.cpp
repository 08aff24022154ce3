/*
 * Holds four on/off settings and draws them as switches. The saved settings are the one place the
 * values live: a toggle goes through Flip, which stores the opposite value, and then ApplySaved
 * hands all four to the engine and ShowSwitches repaints the pills, both reading the settings
 * afresh. Awake applies the values and Start draws them, so the engine is set up before the panel
 * is ever opened.
 */
#include "game/ui/settings_menu.h"

#include "engine/audio/audio_system.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/render/render_system.h"
#include "engine/services/settings.h"
#include "engine/services/vibration.h"
#include "engine/ui/ui_rect.h"

namespace game {

namespace {

// On puts anchors and pivot at 1 with an offset of -10, so the knob's right edge lies 10 units
// inside the pill's right end; off mirrors this at the left. A missing pill is skipped, and a pill
// without children is only recoloured.
void ShowSwitch(bz::Image* pill, bool on, const bz::ColorRGBA& onColor, const bz::ColorRGBA& offColor) {
    if (!pill) return;
    pill->color = on ? onColor : offColor;
    bz::Transform* tr = pill->transform();
    if (tr->childCount() == 0) return;
    if (bz::UiRect* knob = tr->GetChild(0)->gameObject()->GetComponent<bz::UiRect>()) {
        const float side = on ? 1.0f : 0.0f;
        knob->anchorMin = {side, 0.5f};
        knob->anchorMax = {side, 0.5f};
        knob->pivot = {side, 0.5f};
        knob->anchoredPosition = {on ? -10.0f : 10.0f, 0.0f};
    }
}

}  // namespace

void SettingsMenu::Reflect(bz::TypeBuilder<SettingsMenu>& t) {
    t.Base<bz::Component>()
        .Field("settingsPanel", &SettingsMenu::settingsPanel)
        .Field("soundSwitch", &SettingsMenu::soundSwitch)
        .Field("hapticsSwitch", &SettingsMenu::hapticsSwitch)
        .Field("batterySaverSwitch", &SettingsMenu::batterySaverSwitch)
        .Field("lowEndSwitch", &SettingsMenu::lowEndSwitch)
        .Field("onColor", &SettingsMenu::onColor)
        .Field("offColor", &SettingsMenu::offColor)
        .Method("OpenSettings", &SettingsMenu::OpenSettings)
        .Method("CloseSettings", &SettingsMenu::CloseSettings)
        .Method("ToggleSound", &SettingsMenu::ToggleSound)
        .Method("ToggleHaptics", &SettingsMenu::ToggleHaptics)
        .Method("ToggleBatterySaver", &SettingsMenu::ToggleBatterySaver)
        .Method("ToggleLowEnd", &SettingsMenu::ToggleLowEnd);
}

void SettingsMenu::Init() {
    // Set ahead of the base Init, so the value is already in place when that runs.
    persistOnSceneLoad = false;
    MonoSingleton<SettingsMenu>::Init();
}

void SettingsMenu::Awake() {
    MonoSingleton<SettingsMenu>::Awake();
    ApplySaved();
}

void SettingsMenu::Start() {
    ShowSwitches();
}

// A key that was never saved reads as 1, so sound is on until the player turns it off.
bool SettingsMenu::soundOn() {
    return bz::Settings::GetInt(kSoundKey, 1) != 0;
}
bool SettingsMenu::hapticsOn() {
    return bz::Settings::GetInt(kHapticsKey, 1) != 0;
}
bool SettingsMenu::batterySaverOn() {
    return bz::Settings::GetInt(kBatterySaverKey, 0) != 0;
}
bool SettingsMenu::lowEndOn() {
    return bz::Settings::GetInt(kLowEndKey, 0) != 0;
}

void SettingsMenu::ApplySaved() {
    // --mute opens no sound device at all, so unmuting here cannot make a muted run heard.
    bz::Audio::SetMuted(!soundOn());
    bz::Vibration::SetEnabled(hapticsOn());
    bz::Application::SetTargetFrameRate(batterySaverOn() ? kBatterySaverFrameRate : 0);
    // Only a change reaches the renderer, so a headless run that never draws gets none.
    if (lowEndOn() != bz::LowEndRendering()) bz::SetLowEndRendering(lowEndOn());
}

// Also false when the panel itself is active but a parent of it is not, and when no panel is
// assigned.
bool SettingsMenu::isOpen() const {
    const bz::GameObject* panel = settingsPanel.get();
    return panel && panel->activeInHierarchy();
}

void SettingsMenu::OpenSettings() {
    // Repainted before the panel appears, so it never shows with stale switches.
    ShowSwitches();
    if (bz::GameObject* panel = settingsPanel.get()) panel->SetActive(true);
}

void SettingsMenu::CloseSettings() {
    if (bz::GameObject* panel = settingsPanel.get()) panel->SetActive(false);
}

// The default must be the one the matching getter uses. With the battery saver never saved, a
// default of 0 stores 1 and turns it on; a default of 1 would store 0, and the first press would
// change nothing.
void SettingsMenu::Flip(const char* key, int defaultValue) {
    bz::Settings::SetInt(key, bz::Settings::GetInt(key, defaultValue) != 0 ? 0 : 1);
    ApplySaved();
    ShowSwitches();
}

void SettingsMenu::ToggleSound() {
    Flip(kSoundKey, 1);
}
void SettingsMenu::ToggleHaptics() {
    Flip(kHapticsKey, 1);
}
void SettingsMenu::ToggleBatterySaver() {
    Flip(kBatterySaverKey, 0);
}
void SettingsMenu::ToggleLowEnd() {
    Flip(kLowEndKey, 0);
}

void SettingsMenu::ShowSwitches() {
    ShowSwitch(soundSwitch.get(), soundOn(), onColor, offColor);
    ShowSwitch(hapticsSwitch.get(), hapticsOn(), onColor, offColor);
    ShowSwitch(batterySaverSwitch.get(), batterySaverOn(), onColor, offColor);
    ShowSwitch(lowEndSwitch.get(), lowEndOn(), onColor, offColor);
}

}  // namespace game
