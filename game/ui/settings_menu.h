// The player's settings: sound, vibration, the battery saver (30 frames a second) and the
// low-end look (no shadows, no edge smoothing), each a switch on the settings panel that
// the gear on the menu (and the pause panel) opens. Every switch is kept in the saved
// settings and put into effect at scene load, before anything plays or draws.
#pragma once

#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/ui/image.h"
#include "game/core/mono_singleton.h"

namespace game {

class SettingsMenu : public MonoSingleton<SettingsMenu> {
public:
    static constexpr const char* kSoundKey = "key_sound";                 // 1 on (default), 0 off
    static constexpr const char* kHapticsKey = "key_haptics";             // 1 on (default), 0 off
    static constexpr const char* kBatterySaverKey = "key_battery_saver";  // 1: 30 frames a second
    static constexpr const char* kLowEndKey = "key_low_end";              // 1: no shadows, no FXAA
    static constexpr int kBatterySaverFrameRate = 30;

    bz::Ref<bz::GameObject> settingsPanel;
    // Each switch is a pill image whose first child is its knob: the knob sits right and
    // the pill takes onColor when the switch is on, left and offColor when off.
    bz::Ref<bz::Image> soundSwitch;
    bz::Ref<bz::Image> hapticsSwitch;
    bz::Ref<bz::Image> batterySaverSwitch;
    bz::Ref<bz::Image> lowEndSwitch;
    bz::ColorRGBA onColor{0.26f, 0.83f, 0.57f, 1.0f};
    bz::ColorRGBA offColor{0.55f, 0.52f, 0.70f, 1.0f};

    void OpenSettings();
    void CloseSettings();
    void ToggleSound();
    void ToggleHaptics();
    void ToggleBatterySaver();
    void ToggleLowEnd();

    static bool soundOn();
    static bool hapticsOn();
    static bool batterySaverOn();
    static bool lowEndOn();
    // Puts every saved switch into effect (vibration, frame-rate cap, sound, look).
    static void ApplySaved();

    bool isOpen() const;

    void Init() override;
    static void Reflect(bz::TypeBuilder<SettingsMenu>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void Flip(const char* key, int defaultValue);
    void ShowSwitches();
};

}  // namespace game
