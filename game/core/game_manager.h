// The state of the level being played, the saved level number and the level's analytics
// events. Everything that runs only while the level is on asks gameState().
#pragma once

#include <cstdint>

#include "engine/core/reflect.h"
#include "game/core/mono_singleton.h"

namespace game {

enum class GameState : int32_t { NotStarted = 0, Started = 1, GameOver = 2, GameFinished = 3 };

class GameManager : public MonoSingleton<GameManager> {
public:
    static constexpr const char* kLevelKey = "key_lvl";

    int mainSceneId = 0;      // scene index loaded for the next level
    bool deleteData = false;  // erase every saved setting at creation
    float gOUIDelay = 1.5f;   // seconds between the loss and the game-over panel
    int currentLevel = 1;     // level being played, counted from 1

    GameState gameState() const { return gameState_; }

    // Begins the level: only from NotStarted, so a second call (the countdown ending after
    // the play control) reports nothing.
    void StartGame();
    // Ends the level as lost; only while Started. The game-over panel follows gOUIDelay later.
    void GameOver();
    // Ends the level as won; only while Started. Saves the next level number at once.
    void GameFinished();
    // Loads scene mainSceneId (at the end of the frame).
    void PlayNextLevel();

    void Init() override;

    static void Reflect(bz::TypeBuilder<GameManager>& t);

protected:
    // Own creation step: reads the level number (registration waits for instance()).
    void Awake() override;
    void Start() override;

private:
    // Reached only as the delayed call "ShowGOMenu".
    void ShowGOMenu();

    GameState gameState_ = GameState::NotStarted;
};

const char* GameStateName(GameState state);

}  // namespace game
