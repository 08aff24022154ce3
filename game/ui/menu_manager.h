// The level's screen-space UI: four panels of which one is visible at a time, the two
// tutorial hints, the fight counter with its slider, and the coin display. Switches the
// player between standing and running when the gameplay panel opens, and forwards the
// panels' control presses to the GameManager.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/reflect.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/mono_singleton.h"

namespace game {

class PlayerMovementController;

enum class PanelType : int32_t { Menu = 0, GamePlay = 1, GameOver = 2, GameFinished = 3 };
enum class TutorialType : int32_t { Slide = 0, Infinite = 1 };

class MenuManager : public MonoSingleton<MenuManager> {
public:
    bz::Ref<bz::GameObject> menuPanel;
    bz::Ref<bz::GameObject> gamePlayPanel;
    bz::Ref<bz::GameObject> gameOverPanel;
    bz::Ref<bz::GameObject> gameFinishedPanel;
    bz::Ref<PlayerMovementController> playerController;
    bz::Ref<bz::FloatingJoystick> floatingJoystick;  // read by the runner at its first frame
    bz::Ref<bz::GameObject> slideTutorial;
    bz::Ref<bz::GameObject> infiniteTutorial;
    bz::Ref<bz::GameObject> enemiesUIHolder;  // the fight counter and slider
    bz::Ref<bz::GameObject> enemiesLeft;      // carries the counter's text
    bz::Ref<bz::Slider> enemyKillSlider;
    bz::Ref<bz::Text> coinsTMP;
    bz::Ref<bz::Text> levelText;  // the HUD's level badge: the level being played, set at the first frame

    // Shows (or hides) one panel; showing one hides the other three first. The gameplay
    // panel also switches the runner between its standing and running set-ups.
    void TogglePanel(PanelType panelType, bool show);
    void PlayGame();
    void NextLevel();
    void ReplayLevel();
    // Always shows the hint of the given type and hides the other; state does not matter.
    void ToggleTutorial(TutorialType tutorialType, bool state);
    // Hides both hints: a run that has ended (lost or won) shows no steering hint.
    void HideTutorials();
    void ToggleEnemiesLeftUI(bool newState);
    // "value/target" and the slider at value / target, never below a tenth.
    void UpdateEnemiesLeft(int value, int target);
    void UpdateCoinsUI(const std::string& value);

    // The panel now visible, for the run summary: "Menu", "GamePlay", "GameOver",
    // "GameFinished", or empty when none is.
    std::string VisiblePanelName() const;

    void Init() override;

    static void Reflect(bz::TypeBuilder<MenuManager>& t);

protected:
    void Start() override;

private:
    bz::Ref<bz::Text> enemiesLeftText;  // found on enemiesLeft at the first frame
};

}  // namespace game
