// Pause: the pause control on the gameplay panel, Escape or P, or the window losing the
// focus (minimised, another window in front, the page hidden) stops game time while the
// level runs or counts down, and shows the pause panel; its resume control (or the same
// keys) lets the run go on exactly where it stood. Nothing of the run changes while paused:
// no physics step, no movement, no timer, no delayed call.
#pragma once

#include "engine/core/reflect_fwd.h"
#include "game/core/mono_singleton.h"

namespace game {

class PauseMenu : public MonoSingleton<PauseMenu> {
public:
    bz::Ref<bz::GameObject> pausePanel;
    bz::Ref<bz::GameObject> pauseButton;  // hidden while paused

    // Pauses only while the gameplay panel shows and the level counts down or runs.
    void PauseGame();
    void ResumeGame();
    bool isPaused() const { return isPaused_; }
    bool CanPause() const;

    void Init() override;
    static void Reflect(bz::TypeBuilder<PauseMenu>& t);

protected:
    void Update() override;
    void OnDisable() override;

private:
    bool isPaused_ = false;
    bool wasFocused_ = true;
};

}  // namespace game
