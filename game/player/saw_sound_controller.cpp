/*
 * Steers the pitch and volume of a looping source each frame from two levels, the runner's saw
 * speed and the player rig's scale. Start captures the source's own volume, which later scales
 * both the size gain and the final fade. Rev only arms a timer; Update counts it down and
 * TargetPitch reads it through isCutting. Once the state is GameOver the targets are ignored and
 * the motor winds down until the source stops.
 */
#include "game/player/saw_sound_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/core/game_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/game_audio.h"

namespace game {

void SawSoundController::Reflect(bz::TypeBuilder<SawSoundController>& t) {
    t.Base<bz::Component>()
        .Field("basePitch", &SawSoundController::basePitch, bz::Range(0.1, 4, "×"))
        .Field("detune", &SawSoundController::detune, bz::Range(0.5, 2, "×"))
        .Field("speedPitch", &SawSoundController::speedPitch, bz::Range(0, 2, "×"))
        .Field("maxPitch", &SawSoundController::maxPitch, bz::Range(0.1, 4, "×"))
        .Field("cutPitch", &SawSoundController::cutPitch, bz::Range(1, 2, "×"))
        .Field("cutSeconds", &SawSoundController::cutSeconds, bz::Range(0, 5, "s"))
        .Field("pitchSmoothing", &SawSoundController::pitchSmoothing, bz::Range(0, 100, "1/s"))
        .Field("dieSeconds", &SawSoundController::dieSeconds, bz::Range(0, 10, "s"))
        .Field("sizePitch", &SawSoundController::sizePitch, bz::Range(-1, 1, "×"))
        .Field("sizeVolume", &SawSoundController::sizeVolume, bz::Range(0, 2, "×"))
        .Field("maxSizeVolume", &SawSoundController::maxSizeVolume, bz::Range(1, 4, "×"))
        .Method("Rev", &SawSoundController::Rev);
}

void SawSoundController::Start() {
    source_ = GetComponent<bz::AudioSource>();
    runner_ = GetComponentInParent<PlayerMovementController>();
    gameManager_ = world()->FindObjectOfType<GameManager>();
    // The volume has to be read before Update first overwrites it. The pitch is set outright so
    // that the first frames do not glide in from the source's own pitch.
    if (bz::AudioSource* s = source_.get()) {
        startVolume_ = s->volume;
        s->SetPitch(TargetPitch());
    }
}

// Restarts the window instead of adding to it, so a burst of cuts leaves at most cutSeconds on the
// timer.
void SawSoundController::Rev() { cutTimer_ = cutSeconds; }

// The floor of 1 keeps the logarithm at zero or above: a lower level, or no runner, leaves the
// pitch unchanged.
float SawSoundController::SpeedLevel() const {
    const PlayerMovementController* r = runner_.get();
    return r ? std::max(r->sawSpeed(), 1.0f) : 1.0f;
}

float SawSoundController::SizeLevel() const {
    const PlayerManager* rig = PlayerManager::instance();
    return rig ? std::max(rig->scaleLevel, 1.0f) : 1.0f;
}

float SawSoundController::TargetVolume() const {
    return startVolume_ * std::min(1.0f + sizeVolume * std::log(SizeLevel()), maxSizeVolume);
}

// With the default factors, speed level 2 and size level 1, the pitch is 1 + 0.25 × 0.693 = 1.17.
// The floor of 0.25 keeps the size factor positive when sizePitch is negative and the saw very
// long.
float SawSoundController::TargetPitch() const {
    float p = basePitch * detune * (1.0f + speedPitch * std::log(SpeedLevel())) *
              std::max(1.0f + sizePitch * std::log(SizeLevel()), 0.25f);
    // The cap comes before the cut factor, so a cut is still heard at top speed: 2.2 × 1.18 = 2.6.
    p = std::min(p, maxPitch);
    if (isCutting()) p *= cutPitch;
    return p;
}

void SawSoundController::Update() {
    bz::AudioSource* s = source_.get();
    if (!s) return;
    const float dt = bz::Time::deltaTime;
    const GameManager* gm = gameManager_.get();
    if (gm && gm->gameState() == GameState::GameOver) {
        // The motor dies: down in pitch and volume, then off.
        if (!s->isPlaying()) return;
        // The share of the fade this frame covers; a dieSeconds of zero ends it in one frame. A
        // saw playing at 1.6 times startVolume_ takes 1.6 × dieSeconds to fall silent.
        const float step = dieSeconds > 0.0f ? dt / dieSeconds : 1.0f;
        s->SetVolume(s->volume - startVolume_ * step);
        s->SetPitch(s->pitch * (1.0f - 0.5f * step));
        if (s->volume <= 0.0f) s->Stop();
        return;
    }
    cutTimer_ = std::max(0.0f, cutTimer_ - dt);
    // Exponential approach: the same glide at any frame rate.
    const float k = 1.0f - std::exp(-pitchSmoothing * dt);
    s->SetPitch(s->pitch + (TargetPitch() - s->pitch) * k);
    // Stepping back at once when a one-shot wants the room, coming back smoothly.
    const float volume = TargetVolume() * GameAudio::DuckGain();
    s->SetVolume(volume < s->volume ? volume : s->volume + (volume - s->volume) * k);
}

}  // namespace game
