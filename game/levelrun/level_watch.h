// Watches the level from frame to frame for the tools around the game (the balance report,
// --one-level): when it started and ended, and how it ended. It reads only the managers'
// public state and adds "result" and "levelTime" to the run summary.
#pragma once

#include <string>

#include "engine/core/world.h"

namespace game {

class LevelWatch : public bz::WorldSystem {
public:
    // The world's watch, added (and its summary provider registered) on first use.
    static LevelWatch& Of(bz::World& world);
    explicit LevelWatch(bz::World& world) : world_(world) {}
    ~LevelWatch() override;

    // Notes a start or an end of the level seen at time `now` (seconds); PollInput does it
    // each frame, with the time at which the last frame ended.
    void Observe(double now);
    void PollInput() override;
    bz::SystemOrder order() const override { return bz::SystemOrder::Input; }
    // A new scene is a new level: the watch starts over.
    void OnSceneUnloaded() override;

    // True once the level of the current scene was won or lost.
    bool ended() const { return !result_.empty(); }
    // "won", "fell" (off the road), "cutDown" (saws cut below their minimum, or a lethal
    // obstacle), "killed" (health gone in the arena); "unfinished" while the level runs.
    std::string result() const { return ended() ? result_ : "unfinished"; }
    // Seconds from the start of the level to its end (or to now); 0 before it started.
    double levelTime() const;

private:
    bz::World& world_;
    double startTime_ = -1.0;
    double endTime_ = -1.0;
    std::string result_;
};

}  // namespace game
