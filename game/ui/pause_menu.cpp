#include "game/ui/pause_menu.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/core/game_manager.h"
#include "game/ui/menu_manager.h"
#include "game/ui/settings_menu.h"

namespace game {

void PauseMenu::Reflect(bz::TypeBuilder<PauseMenu>& t) {
    t.Base<bz::Component>()
        .Field("pausePanel", &PauseMenu::pausePanel)
        .Field("pauseButton", &PauseMenu::pauseButton)
        .Method("PauseGame", &PauseMenu::PauseGame)
        .Method("ResumeGame", &PauseMenu::ResumeGame);
}

void PauseMenu::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<PauseMenu>::Init();
}

bool PauseMenu::CanPause() const {
    if (isPaused_) return false;
    const bz::GameObject* hud = MenuManager::instance()->gamePlayPanel.get();
    if (!hud || !hud->activeInHierarchy()) return false;
    const GameState state = GameManager::instance()->gameState();
    return state == GameState::NotStarted || state == GameState::Started;
}

void PauseMenu::PauseGame() {
    if (!CanPause()) return;
    isPaused_ = true;
    bz::Time::timeScale = 0.0f;
    if (bz::GameObject* panel = pausePanel.get()) panel->SetActive(true);
    if (bz::GameObject* button = pauseButton.get()) button->SetActive(false);
}

void PauseMenu::ResumeGame() {
    if (!isPaused_) return;
    isPaused_ = false;
    bz::Time::timeScale = 1.0f;
    // Settings opened from the pause panel close with it, never to hang over the run.
    SettingsMenu::instance()->CloseSettings();
    if (bz::GameObject* panel = pausePanel.get()) panel->SetActive(false);
    if (bz::GameObject* button = pauseButton.get()) button->SetActive(true);
}

void PauseMenu::Update() {
    // Only a loss of the focus pauses; getting it back leaves the choice to the player.
    const bool focused = bz::Application::isFocused();
    if (wasFocused_ && !focused) PauseGame();
    wasFocused_ = focused;
    if (bz::Input::GetKeyDown(bz::Key::Escape) || bz::Input::GetKeyDown(bz::Key::P)) {
        // The key backs out of the settings panel first, as its done control would.
        if (SettingsMenu* settings = SettingsMenu::instance(); settings->isOpen())
            settings->CloseSettings();
        else if (isPaused_)
            ResumeGame();
        else
            PauseGame();
    }
}

void PauseMenu::OnDisable() {
    // A scene load (replay from a menu) must not leave the next level frozen.
    if (isPaused_) bz::Time::timeScale = 1.0f;
    isPaused_ = false;
}

}  // namespace game
