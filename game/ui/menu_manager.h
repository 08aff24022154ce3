// The level's screen-space UI: four panels of which one is visible at a time, the two
// tutorial hints, the fight counter with its slider, and the coin display. Switches the
// player between standing and running when the gameplay panel opens, and forwards the
// panels' control presses to the GameManager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/routine.h"
#include "engine/math/color.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/mono_singleton.h"
#include "game/ui/pop_text.h"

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
    // The menu's level and coin total.
    bz::Ref<PopText> popText;  // the HUD's pop number
    bz::Ref<bz::Text> menuLevelText;
    bz::Ref<bz::Text> menuCoinsText;
    // The loss panel: the cause in words and how far the level got.
    bz::Ref<bz::Text> lossHeadlineText;
    bz::Ref<bz::Text> lossDetailText;
    // The win panel: the level won, its stars and what they stand for, the coins the level
    // paid counting up into the total.
    bz::Ref<bz::Text> winTitleText;
    std::vector<bz::Ref<bz::Text>> winStars;  // left to right; the earned ones take starOnColor
    bz::Ref<bz::Text> winStarsDetailText;
    bz::Ref<bz::Text> winEarnedText;
    bz::Ref<bz::Text> winTotalText;
    bz::ColorRGBA starOnColor{1.0f, 0.82f, 0.25f, 1.0f};
    bz::ColorRGBA starOffColor{0.85f, 0.84f, 0.9f, 1.0f};
    float coinCountDelay = 0.4f;    // seconds from the win panel to the count's start
    float coinCountSeconds = 1.2f;  // seconds the count takes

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
    // A gate's or an obstacle's change in words on the HUD ("+25 Size", "/2 Size").
    void ShowPop(const std::string& text, bool good);
    // Fills the end panels from the level's state; TogglePanel does it as they open.
    void ShowLossReport();
    void ShowWinReport();
    // Pause panel: play this level again at once, or go back to the menu. Both load the
    // scene again, as the end panels' controls do.
    void RestartLevel();
    void BackToMenu();

    // The panel now visible, for the run summary: "Menu", "GamePlay", "GameOver",
    // "GameFinished", or empty when none is.
    std::string VisiblePanelName() const;

    void Init() override;

    static void Reflect(bz::TypeBuilder<MenuManager>& t);

protected:
    void Start() override;
    void Update() override;

private:
    bz::Routine CountCoins(int from, int earned);
    std::string Money(int amount) const;

    bz::Ref<bz::Text> enemiesLeftText;  // found on enemiesLeft at the first frame
    bz::RoutineHandle countCor_;
    int levelPlayed_ = 1;  // the scene's level, read at the first frame
    bool startAtOnce_ = false;
    static inline thread_local bool restartPending_ = false;
};

}  // namespace game
