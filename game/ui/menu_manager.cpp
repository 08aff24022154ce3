/*
 * Turns calls from the game into active flags, texts and slider values on scene objects, and reads
 * back one thing, the name of the active panel. TogglePanel is the hub: it hides the other panels,
 * sets the runner up when gameplay is concerned, then switches the panel it was asked for. The
 * button methods hand their press straight to GameManager. Each scene reference is tested before
 * use, so one left empty loses just its own piece of the UI. The kill counter is written through a
 * text that Start looks up, so Start has to run before a count can appear.
 */
#include "game/ui/menu_manager.h"

#include <array>

#include "engine/math/mathf.h"
#include "engine/services/number_format.h"
#include "game/core/game_manager.h"
#include "game/player/player_movement_controller.h"

namespace game {

namespace {

void SetVisible(const bz::Ref<bz::GameObject>& panel, bool visible) {
    if (bz::GameObject* go = panel.get()) go->SetActive(visible);
}

}  // namespace

// enemiesLeftText is not registered, because Start derives it from enemiesLeft.
void MenuManager::Reflect(bz::TypeBuilder<MenuManager>& t) {
    t.Base<bz::Component>()
        .Field("menuPanel", &MenuManager::menuPanel)
        .Field("gamePlayPanel", &MenuManager::gamePlayPanel)
        .Field("gameOverPanel", &MenuManager::gameOverPanel)
        .Field("gameFinishedPanel", &MenuManager::gameFinishedPanel)
        .Field("playerController", &MenuManager::playerController)
        .Field("floatingJoystick", &MenuManager::floatingJoystick)
        .Field("slideTutorial", &MenuManager::slideTutorial)
        .Field("infiniteTutorial", &MenuManager::infiniteTutorial)
        .Field("enemiesUIHolder", &MenuManager::enemiesUIHolder)
        .Field("enemiesLeft", &MenuManager::enemiesLeft)
        .Field("enemyKillSlider", &MenuManager::enemyKillSlider)
        .Field("coinsTMP", &MenuManager::coinsTMP)
        .Field("levelText", &MenuManager::levelText)
        .Method("PlayGame", &MenuManager::PlayGame)
        .Method("NextLevel", &MenuManager::NextLevel)
        .Method("ReplayLevel", &MenuManager::ReplayLevel);
}

void MenuManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<MenuManager>::Init();
}

void MenuManager::Start() {
    if (bz::GameObject* go = enemiesLeft.get()) enemiesLeftText = go->GetComponent<bz::Text>();
    // This is the one place in the class that writes the badge, so a later change of currentLevel
    // does not show by itself.
    if (bz::Text* text = levelText.get()) text->SetText(std::to_string(GameManager::instance()->currentLevel));
}

void MenuManager::TogglePanel(PanelType panelType, bool show) {
    // One panel at a time: showing one hides the others.
    const std::array<const bz::Ref<bz::GameObject>*, 4> panels = {&menuPanel, &gamePlayPanel, &gameOverPanel,
                                                                  &gameFinishedPanel};
    // The enum value is the index into panels, so the array has to keep the order of PanelType. A
    // negative value turns into a huge size_t, so one comparison rejects both ends of the range
    // before anything is hidden.
    const auto shown = static_cast<size_t>(panelType);
    if (shown >= panels.size()) return;
    if (show)
        for (size_t i = 0; i < panels.size(); ++i)
            if (i != shown) SetVisible(*panels[i], false);
    // Runs only when GamePlay itself is named. Showing GameOver hides the gameplay panel in the
    // loop above but leaves the runner's phase and kinematic state as they were.
    if (panelType == PanelType::GamePlay) {
        // ToggleTutorial ignores its second argument, so this shows the slide hint in spite of the
        // false.
        if (show) ToggleTutorial(TutorialType::Slide, false);
        if (PlayerMovementController* player = playerController.get()) {
            player->RunnerPhase(show);
            player->KinematicState(!show);
        }
    }
    SetVisible(*panels[shown], show);
}

void MenuManager::PlayGame() {
    GameManager::instance()->StartGame();
}

void MenuManager::NextLevel() {
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::ReplayLevel() {
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::ToggleTutorial(TutorialType tutorialType, bool /*state*/) {
    switch (tutorialType) {
        case TutorialType::Infinite:
            SetVisible(slideTutorial, false);
            SetVisible(infiniteTutorial, true);
            break;
        case TutorialType::Slide:
            SetVisible(infiniteTutorial, false);
            SetVisible(slideTutorial, true);
            break;
    }
}

void MenuManager::HideTutorials() {
    SetVisible(slideTutorial, false);
    SetVisible(infiniteTutorial, false);
}

void MenuManager::ToggleEnemiesLeftUI(bool newState) {
    SetVisible(enemiesUIHolder, newState);
}

// For 3 of 12 the text is "3/12" and the slider 0.25; 0 of 12 still shows 0.1, and 15 of 12 is
// held at 1. The casts come before the division because whole-number division would give 0 for
// every count below the target.
void MenuManager::UpdateEnemiesLeft(int value, int target) {
    if (bz::Text* text = enemiesLeftText.get()) text->SetText(bz::FormatComposite("{0}/{1}", value, target));
    // An empty arena (target 0) shows the slider at its floor rather than dividing by zero.
    float fraction = target != 0 ? static_cast<float>(value) / static_cast<float>(target) : 0.0f;
    if (bz::Slider* slider = enemyKillSlider.get()) slider->SetValue(bz::Clamp(fraction, 0.1f, 1.0f));
}

void MenuManager::UpdateCoinsUI(const std::string& value) {
    if (bz::Text* text = coinsTMP.get()) text->SetText(value);
}

// If several panels are active, the order of these tests decides: gameplay over menu gives
// "GamePlay". activeInHierarchy also counts a panel under an inactive parent as hidden.
std::string MenuManager::VisiblePanelName() const {
    auto visible = [](const bz::Ref<bz::GameObject>& p) { return p.get() && p->activeInHierarchy(); };
    if (visible(gameOverPanel)) return "GameOver";
    if (visible(gameFinishedPanel)) return "GameFinished";
    if (visible(gamePlayPanel)) return "GamePlay";
    if (visible(menuPanel)) return "Menu";
    return {};
}

}  // namespace game
