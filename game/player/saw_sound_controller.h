// The motor of one saw: keeps the saw's looping AudioSource (on the same object) revving
// with the saws' speed level, higher for a moment after each cut, and silent once the saw
// is lost (the motor dies down over dieSeconds). The pitch is basePitch × detune ×
// (1 + speedPitch × ln(speed level)) × (1 + sizePitch × ln(size level)), up to maxPitch,
// times cutPitch while cutting; it moves there smoothly. A longer saw is louder too: the
// source's volume × (1 + sizeVolume × ln(size level)), up to maxSizeVolume times.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/reflect_fwd.h"

namespace game {

class GameManager;
class PlayerMovementController;

class SawSoundController : public bz::Component {
public:
    float basePitch = 1.0f;
    float detune = 1.0f;         // a second saw a little apart keeps the pair from phasing
    float speedPitch = 0.25f;    // pitch gained per e-fold of the speed level
    float maxPitch = 2.2f;
    float cutPitch = 1.18f;      // factor while cutting
    float cutSeconds = 0.35f;    // how long one cut keeps the saw revved
    float pitchSmoothing = 8.0f;  // 1/s: how fast the pitch follows its target
    float dieSeconds = 0.8f;      // the motor's fade when the level is lost
    float sizePitch = -0.06f;     // pitch change per e-fold of the size level (a long saw drones lower)
    float sizeVolume = 0.2f;      // volume gained per e-fold of the size level
    float maxSizeVolume = 1.6f;   // the most the size raises the volume, times the source's own

    // The saw bit into something.
    void Rev();
    // The pitch the motor is heading for now.
    float TargetPitch() const;
    // The volume the size level gives the motor now.
    float TargetVolume() const;
    bool isCutting() const { return cutTimer_ > 0.0f; }

    static void Reflect(bz::TypeBuilder<SawSoundController>& t);

protected:
    void Start() override;
    void Update() override;

private:
    float SpeedLevel() const;
    float SizeLevel() const;

    bz::Ref<bz::AudioSource> source_;
    bz::Ref<PlayerMovementController> runner_;
    bz::Ref<GameManager> gameManager_;
    float startVolume_ = 1.0f;
    float cutTimer_ = 0.0f;
};

}  // namespace game
