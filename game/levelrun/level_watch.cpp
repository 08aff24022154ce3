/*
 * Follows one level by polling the game manager's state in the input step and keeping the first
 * start and the first end it sees. The end also fixes the result text, and a set result stops
 * further observation until a scene unload clears it. The run summary reads the same fields
 * through a callback.
 */
#include "game/levelrun/level_watch.h"

#include "engine/core/time.h"
#include "engine/services/run_summary.h"
#include "game/core/game_manager.h"
#include "game/player/player_movement_controller.h"

namespace game {

namespace {

constexpr const char* kSummaryName = "levelWatch";

}  // namespace

LevelWatch& LevelWatch::Of(bz::World& world) {
    if (LevelWatch* w = world.FindSystem<LevelWatch>()) return *w;
    LevelWatch* w = world.AddSystem<LevelWatch>(world);
    // The callback holds a bare pointer to the watch, so the destructor must remove it by the same
    // name.
    bz::RunSummary::AddProvider(kSummaryName, [w](nlohmann::json& summary) {
        summary["result"] = w->result();
        summary["levelTime"] = w->levelTime();
    });
    return *w;
}

LevelWatch::~LevelWatch() {
    bz::RunSummary::RemoveProvider(kSummaryName);
}

void LevelWatch::PollInput() {
    // The input step sees the state that the last frame left, at that frame's end.
    Observe(bz::Time::time - bz::Time::deltaTime);
}

void LevelWatch::Observe(double lastFrameEnd) {
    if (ended()) return;
    const GameManager* gm = world_.FindObjectOfType<GameManager>();
    if (!gm) return;
    const GameState state = gm->gameState();
    if (state == GameState::Started && startTime_ < 0.0) startTime_ = lastFrameEnd;
    if (state != GameState::GameOver && state != GameState::GameFinished) return;
    // An end seen without a start gives a level time of 0.
    if (startTime_ < 0.0) startTime_ = lastFrameEnd;
    endTime_ = lastFrameEnd;
    if (state == GameState::GameFinished) {
        result_ = "won";
        return;
    }
    const PlayerMovementController* runner = world_.FindObjectOfType<PlayerMovementController>();
    // Fighting is tested first, so a fighting runner below dieZone still counts as "killed".
    if (runner && runner->fighting)
        result_ = "killed";
    else if (runner && runner->transform()->position().y < runner->dieZone)
        result_ = "fell";
    else
        result_ = "cutDown";
}

void LevelWatch::OnSceneUnloaded() {
    startTime_ = endTime_ = -1.0;
    result_.clear();
}

double LevelWatch::levelTime() const {
    if (startTime_ < 0.0) return 0.0;
    // Started at 2.0 and ended at 14.5 gives 12.5; without an end, the current time stands in.
    return (endTime_ >= 0.0 ? endTime_ : bz::Time::time) - startTime_;
}

}  // namespace game
