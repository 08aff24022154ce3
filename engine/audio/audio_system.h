// The world's sound: one output (a sound device, OpenAL Soft's loopback device for tests,
// or none), the master volume and mute, the one-shot voices, and the per-frame sync of
// listener and sources. Without an output everything still keeps time (a source plays, a
// clip ends, a voice is dropped), so game code behaves the same whether it is heard or not.
//
// Place in the frame: sources and voices are synced in the rendering step (after
// LateUpdate), so they play from where their objects ended the frame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/world.h"
#include "engine/math/vec.h"

namespace bz {

class AudioListener;
class AudioSource;

enum class AudioOutput {
    Silent,    // nothing is opened: headless runs, tests, --mute
    Device,    // the machine's default sound device; silent when there is none
    Loopback,  // OpenAL Soft's loopback device, mixed on demand by RenderLoopback (tests)
};

// Which part of the mix a sound belongs to. The loopback output can mix each apart (stems),
// so that a tool hears the music, the looping sources and the one-shots one by one.
enum class AudioBus : int32_t {
    Effects = 0,  // one-shots, and sources not told otherwise
    Music = 1,
    Loops = 2,  // engines, motors, ambience: long looping sources
};
inline constexpr int kAudioBusCount = 3;

class AudioSystem : public WorldSystem {
public:
    static constexpr int kLoopbackRate = 48000;  // frames per second of RenderLoopback
    static constexpr int kDefaultOneShotVoices = 16;

    // The world's audio system, made (silent) on first use.
    static AudioSystem& Of(World& world);

    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Closes the current output and opens another; playing sources carry on where they are.
    // A missing device is not an error: the system stays silent and this returns false.
    bool OpenOutput(AudioOutput output);
    // The loopback output with one device per bus, so that RenderLoopbackBuses mixes each
    // bus apart; RenderLoopback then gives their sum.
    bool OpenLoopbackBuses();
    bool separateBuses() const { return backends_.size() > 1; }
    // What is open now (Silent when a device was asked for and none was there).
    AudioOutput output() const { return output_; }

    // Master switch and volume (0..1) over everything this world plays.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // Plays a clip once, at a world position (spatial) or straight to the ears. When all
    // voices are busy, the quietest one (the oldest of equals) gives way. False when
    // nothing was started (no clip, volume 0 or no voices at all). A voice rings to its
    // end through a scene load (the click of the button that reloads the level). pan
    // (-1 left .. 1 right) places a sound that is not spatial between the ears.
    bool PlayOneShot(std::shared_ptr<AudioClip> clip, Vec3 position, float volume = 1.0f, float pitch = 1.0f,
                     bool spatial = true, float pan = 0.0f);
    // World units: how spatial one-shots fall off with distance, as a source's min and
    // max distance do.
    float oneShotMinDistance = 4.0f;
    float oneShotMaxDistance = 60.0f;
    void SetMaxOneShotVoices(int voices);
    int maxOneShotVoices() const { return maxOneShotVoices_; }
    int activeOneShots() const { return static_cast<int>(voices_.size()); }
    // The voices now sounding, oldest first (for tests).
    struct OneShot {
        const AudioClip* clip = nullptr;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool spatial = true;
        Vec3 position;
        float pan = 0.0f;  // -1 left .. 1 right, for sounds straight to the ears
    };
    std::vector<OneShot> oneShots() const;
    std::vector<const AudioClip*> oneShotClips() const;

    // Mixes the next `frames` frames of stereo float samples into out (2 * frames floats).
    // False (and out zeroed) unless the loopback output is open.
    bool RenderLoopback(float* out, int frames);
    // With OpenLoopbackBuses: each bus's next `frames` frames into out[bus] (2 * frames
    // floats each). False (and every out zeroed) otherwise.
    bool RenderLoopbackBuses(float* const out[kAudioBusCount], int frames);

    // Called for every one-shot that starts (sound tools log them beside a rendered mix).
    std::function<void(const OneShot&)> onOneShot;

    // Brings listener, sources and voices up to date with the frame just run.
    void Sync(float frameSeconds);

    SystemOrder order() const override { return SystemOrder::Audio; }
    void Render() override;

    // Bookkeeping of the components (they call these themselves).
    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void Add(AudioListener* listener);
    void Remove(AudioListener* listener);
    void StartSource(AudioSource& source);
    void StopSource(AudioSource& source);
    void UpdateSourceParameters(AudioSource& source);
    // The listener that hears the world: the first enabled one, or none (then the ears
    // are at the origin, looking along +z).
    AudioListener* activeListener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

private:
    struct Backend;
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        unsigned handle = 0;  // device source, 0 when silent
        float volume = 1.0f;
        float pitch = 1.0f;
        Vec3 position;
        bool spatial = true;
        float pan = 0.0f;
        double remaining = 0.0;  // seconds
        uint64_t order = 0;
    };

    bool OpenBackends(AudioOutput output, int count);
    Backend* BackendFor(AudioBus bus) const;
    void Close();
    void ApplyMaster();
    void SyncListener();
    void StopVoice(Voice& v);

    World& world_;
    std::vector<std::unique_ptr<Backend>> backends_;  // one, or one per bus
    AudioOutput output_ = AudioOutput::Silent;
    bool muted_ = false;
    float masterVolume_ = 1.0f;
    int maxOneShotVoices_ = kDefaultOneShotVoices;
    uint64_t nextOrder_ = 1;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<Voice> voices_;
};

// The master switch of the current world, for game code and the settings panel.
struct Audio {
    static void SetMuted(bool muted);
    static bool muted();
    static void SetMasterVolume(float volume);
    static float masterVolume();
    static bool PlayOneShot(std::shared_ptr<AudioClip> clip, Vec3 position, float volume = 1.0f, float pitch = 1.0f,
                            bool spatial = true, float pan = 0.0f);
};

}  // namespace bz
