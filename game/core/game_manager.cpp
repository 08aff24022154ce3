#include "game/core/game_manager.h"

#include <cstdint>

#include "engine/core/reflect.h"
#include "engine/services/analytics.h"
#include "engine/services/settings.h"
#include "engine/services/vibration.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/player_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/haptics.h"
#include "game/ui/menu_manager.h"

namespace game {

void GameManager::Reflect(bz::TypeBuilder<GameManager>& t) {
    t.Base<bz::Component>()
        .Field("mainSceneId", &GameManager::mainSceneId, bz::Range(0, 1, "scene index"))
        .Field("deleteData", &GameManager::deleteData)
        .Field("gOUIDelay", &GameManager::gOUIDelay, bz::Range(0, 3, "s"))
        .Method("StartGame", &GameManager::StartGame)
        .Method("GameOver", static_cast<void (GameManager::*)()>(&GameManager::GameOver))
        .Method("GameFinished", &GameManager::GameFinished)
        .Method("PlayNextLevel", &GameManager::PlayNextLevel)
        .Method("ShowGOMenu", &GameManager::ShowGOMenu);
}

// The flag is static and Init runs once per process, so the value set here also holds for managers
// of later scenes.
void GameManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<GameManager>::Init();
}

void GameManager::Awake() {
    // Erasing comes before the read, so with deleteData set the level falls back to 1.
    if (deleteData) bz::Settings::DeleteAll();
    currentLevel = bz::Settings::GetInt(kLevelKey, 1);
    // Levels count from 1; a damaged or hand-edited file may hold less.
    if (currentLevel < 1) currentLevel = 1;
}

void GameManager::Start() {
    MenuManager::instance()->TogglePanel(PanelType::Menu, true);
    bz::Vibration::Init();
}

void GameManager::StartGame() {
    if (gameState_ != GameState::NotStarted) return;
    gameState_ = GameState::Started;
    MenuManager::instance()->TogglePanel(PanelType::GamePlay, true);
    bz::Analytics::LevelEvent(bz::LevelEventKind::Start, currentLevel);
}

void GameManager::GameOver() {
    GameOver(LossCause::Unknown);
}

void GameManager::GameOver(LossCause cause) {
    if (gameState_ != GameState::Started) return;
    gameState_ = GameState::GameOver;
    lossCause_ = cause;
    // The hint goes with the run, not gOUIDelay later with its panel.
    MenuManager::instance()->HideTutorials();
    GameAudio::Play(SoundType::Lose);
    Invoke("ShowGOMenu", gOUIDelay);
    bz::Analytics::LevelEvent(bz::LevelEventKind::Fail, currentLevel);
    EnemyManager::instance()->StopActiveCoroutines();
    // The runner falls or lies down: its saws fly off rather than hang where its hands were.
    PlayerManager::instance()->LoseChainsaws();
}

void GameManager::ShowGOMenu() {
    MenuManager::instance()->TogglePanel(PanelType::GameOver, true);
}

void GameManager::GameFinished() {
    if (gameState_ != GameState::Started) return;
    gameState_ = GameState::GameFinished;
    MenuManager::instance()->HideTutorials();
    GameAudio::Play(SoundType::Win);
    MenuManager::instance()->TogglePanel(PanelType::GameFinished, true);
    StartRoutine(Haptics::WinPattern());
    bz::Analytics::LevelEvent(bz::LevelEventKind::Complete, currentLevel);
    // A saved level number at the top of the range stays there instead of overflowing.
    if (currentLevel < INT32_MAX) currentLevel = currentLevel + 1;
    bz::Settings::SetInt(kLevelKey, currentLevel);
}

// Leaves the level number alone: after a loss the saved value is unchanged, so the reloaded scene
// plays the same level.
void GameManager::PlayNextLevel() {
    if (bz::World* w = world()) w->LoadScene(mainSceneId);
}

const char* GameStateName(GameState state) {
    switch (state) {
        case GameState::NotStarted:
            return "NotStarted";
        case GameState::Started:
            return "Started";
        case GameState::GameOver:
            return "GameOver";
        case GameState::GameFinished:
            return "GameFinished";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "NotStarted";
}

}  // namespace game
