// A sound that an object plays: a clip with volume, pitch and loop, placed at the object
// (spatial) or heard the same everywhere (2D). Plays when enabled if playOnEnable is set
// and stops when disabled. Changing volume or pitch while it plays takes effect at once
// through SetVolume / SetPitch, or at the end of the frame for the fields set directly.
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace bz {

class AudioSystem;
enum class AudioBus : int32_t;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback rate: 2 is an octave up
    bool loop = false;
    bool playOnEnable = false;
    bool spatial = true;       // false: 2D, the same in both ears wherever the object is
    float minDistance = 4.0f;  // world units: full volume up to here, then it falls off
    float maxDistance = 60.0f;  // world units: no further fall-off beyond
    AudioBus bus{};             // the part of the mix it belongs to (Effects unless told)

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip (at pitch 1) where it plays now.
    double time() const { return time_; }
    void SetVolume(float v);
    void SetPitch(float p);

    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 4.0f;

    static void Reflect(TypeBuilder<AudioSource>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;
    unsigned handle_ = 0;  // device source while playing with an output
    bool playing_ = false;
    double time_ = 0.0;
};

}  // namespace bz
