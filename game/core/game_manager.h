// The state of the level being played, the saved level number and the level's analytics
// events. Everything that runs only while the level is on asks gameState().
#pragma once

#include <cstdint>

#include "engine/core/reflect_fwd.h"
#include "game/core/mono_singleton.h"

namespace game {

enum class GameState : int32_t { NotStarted = 0, Started = 1, GameOver = 2, GameFinished = 3 };

// What ended a lost run, for the game-over panel's words.
enum class LossCause : int32_t {
    Unknown = 0,         // GameOver() without a cause (a control, a test)
    Fell = 1,            // off the road or out of the arena
    RedGate = 2,         // a red gate cut the saws below their minimum
    Obstacle = 3,        // an obstacle's hit cut the saws below their minimum
    LethalObstacle = 4,  // touched an obstacle that kills outright
    Health = 5,          // the arena's enemies wore the health down to 0
};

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
    // The same, remembering what ended the run (only the loss that takes effect counts).
    void GameOver(LossCause cause);
    LossCause lossCause() const { return lossCause_; }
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
    LossCause lossCause_ = LossCause::Unknown;
};

const char* GameStateName(GameState state);

}  // namespace game
