/*
 * Mixes the enabled sources and short-lived one-shot voices through OpenAL, to a device or to
 * loopback buffers. The play state lives here and in the sources, not in OpenAL: Sync advances it
 * by the frame time, so sounds loop and end with no output open, and opening an output resumes
 * them where they are. Each Backend is one device with its context; there is none when silent, one
 * for a plain output, or one per bus for stems. A context must be current before OpenAL calls,
 * which BackendFor and Bind see to.
 */
#include "engine/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace bz {

namespace {

// Whether opening the default device can succeed. Without a sound card or a sound server,
// OpenAL Soft's ALSA backend fails, and ALSA prints its errors on stderr first; a machine
// like that (CI, a headless server) is known to be silent without asking.
bool MaySoundDeviceExist() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("ALSOFT_DRIVERS") || std::getenv("PULSE_SERVER")) return true;
    if (fs::exists("/dev/snd", ec)) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"))
        if (fs::exists(fs::path(run) / "pulse" / "native", ec)) return true;
    return false;
#endif
}

ALenum FormatOf(const AudioClip& clip) { return clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

}  // namespace

// The OpenAL side: a device and its context, the clips uploaded to it, and spare sources.
struct AudioSystem::Backend {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    struct Uploaded {
        ALuint buffer = 0;
        uint32_t revision = 0;  // of the clip's samples when uploaded
    };
    // Keyed by address. The list below shares ownership, so an address cannot be reused by a new
    // clip while its entry stands.
    std::map<const AudioClip*, Uploaded> buffers;
    // Copies of clips whose samples changed since; a source may still play one, so they go last.
    std::vector<ALuint> retired;
    std::vector<std::shared_ptr<AudioClip>> uploaded;  // keeps the keys of `buffers` alive
    std::vector<ALuint> spare;

    // Sources go first, because OpenAL refuses to delete a buffer that a source still holds. The
    // context is let go before it is destroyed, and destroyed before its device is closed.
    ~Backend() {
        Bind();
        for (ALuint s : spare) alDeleteSources(1, &s);
        for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.buffer);
        for (ALuint b : retired) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }

    // Several worlds may each have a context: make this one current before talking to it.
    void Bind() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Uploads a clip once per revision. When the revision has changed, the entry gets a new buffer
    // and the old one is retired; the clip is already in uploaded then, so it is not added again.
    ALuint Buffer(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end() && it->second.revision == clip->revision) return it->second.buffer;
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, FormatOf(*clip), clip->samples.data(),
                     static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        if (it != buffers.end()) {
            retired.push_back(it->second.buffer);
            it->second = {b, clip->revision};
            return b;
        }
        buffers.emplace(clip.get(), Uploaded{b, clip->revision});
        uploaded.push_back(clip);
        return b;
    }

    // Reuses a spare source if there is one. 0 means that no source could be made, and callers
    // then go on without sound.
    ALuint Acquire() {
        if (!spare.empty()) {
            ALuint s = spare.back();
            spare.pop_back();
            return s;
        }
        // Clears an earlier error, so the check below sees that of alGenSources alone.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        return alGetError() == AL_NO_ERROR ? s : 0;
    }

    // Detaching the buffer as well as stopping keeps a spare source from holding on to a clip's
    // samples.
    void Release(ALuint s) {
        if (!s) return;
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        spare.push_back(s);
    }

    // Starts clip on s at `offset` seconds, with the placement and levels given.
    void Start(ALuint s, const std::shared_ptr<AudioClip>& clip, bool loop, bool spatial, Vec3 position,
               float volume, float pitch, float minDistance, float maxDistance, double offset, float pan = 0.0f) {
        // The buffer of a playing source cannot be changed, so a reused source is stopped first.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        Place(s, spatial, position, minDistance, maxDistance, pan);
        // Panned 2D sounds sit at distance 1: keep them at full volume whatever the distances.
        if (!spatial) alSourcef(s, AL_REFERENCE_DISTANCE, std::max(minDistance, 1.0f));
        alSourcef(s, AL_GAIN, volume);
        alSourcef(s, AL_PITCH, pitch);
        if (offset > 0.0) alSourcef(s, AL_SEC_OFFSET, static_cast<float>(offset));
        alSourcePlay(s);
    }

    static void Place(ALuint s, bool spatial, Vec3 p, float minDistance, float maxDistance, float pan = 0.0f) {
        // Our world is left-handed (+z forward); OpenAL's is right-handed: z flips.
        alSourcei(s, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        if (spatial) {
            alSource3f(s, AL_POSITION, p.x, p.y, -p.z);
        } else if (pan != 0.0f) {
            // On a circle of radius 1 in front of the ears (OpenAL looks down -z), within
            // the reference distance, so panning changes no loudness.
            const float side = std::clamp(pan, -1.0f, 1.0f);
            // Pan 0.6 gives x = 0.6 and z = -0.8, at distance 1.
            alSource3f(s, AL_POSITION, side, 0.0f, -std::sqrt(1.0f - side * side));
        } else {
            alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        }
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(minDistance, 0.01f));
        alSourcef(s, AL_MAX_DISTANCE, std::max(maxDistance, minDistance));
    }
};

AudioSystem& AudioSystem::Of(World& world) {
    if (AudioSystem* a = world.FindSystem<AudioSystem>()) return *a;
    return *world.AddSystem<AudioSystem>(world);
}

AudioSystem::AudioSystem(World& world) : world_(world) {}

// Sources may outlive the system, so their pointers are cleared and their methods then skip it.
// Close still walks sources_ to release the handles.
AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) s->system_ = nullptr;
    Close();
}

// Null when silent. A single backend serves all buses; with one per bus, bus value 1 picks
// backends_[1]. The backend is made current, so OpenAL calls may follow at once.
AudioSystem::Backend* AudioSystem::BackendFor(AudioBus bus) const {
    if (backends_.empty()) return nullptr;
    const size_t i = backends_.size() == 1 ? 0 : static_cast<size_t>(bus);
    Backend* b = i < backends_.size() ? backends_[i].get() : backends_[0].get();
    b->Bind();
    return b;
}

// Releases the handles into the spare lists before the backends go, since a backend deletes just
// its spare sources. The playing flags and times stay, so a later output can take the sounds up
// again.
void AudioSystem::Close() {
    if (backends_.empty()) return;
    for (AudioSource* s : sources_)
        if (s->handle_) {
            BackendFor(s->bus)->Release(s->handle_);
            s->handle_ = 0;
        }
    for (Voice& v : voices_)
        if (v.handle) {
            BackendFor(AudioBus::Effects)->Release(v.handle);
            v.handle = 0;
        }
    backends_.clear();
    output_ = AudioOutput::Silent;
}

bool AudioSystem::OpenOutput(AudioOutput output) {
    Close();
    if (output == AudioOutput::Silent) return true;
    return OpenBackends(output, 1);
}

bool AudioSystem::OpenLoopbackBuses() {
    Close();
    return OpenBackends(AudioOutput::Loopback, kAudioBusCount);
}

// The callers have closed the old output. New backends gather in a local list, so a failure part
// way closes those already opened and leaves the system silent.
bool AudioSystem::OpenBackends(AudioOutput output, int count) {
    // OpenAL Soft's own log stays quiet unless a developer asks for it.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::vector<std::unique_ptr<Backend>> opened;
    for (int i = 0; i < count; ++i) {
        auto b = std::make_unique<Backend>();
        if (output == AudioOutput::Device) {
            if (!MaySoundDeviceExist()) return false;
            b->device = alcOpenDevice(nullptr);
            if (!b->device) return false;
            b->context = alcCreateContext(b->device, nullptr);
        } else {
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
            auto open =
                reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            b->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!open || !b->renderSamples) return false;
            b->device = open(nullptr);
            if (!b->device) return false;
            // Pairs of name and value, ended by 0. Stereo floats are what the render methods count
            // on: two floats a frame.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,            kLoopbackRate,   0};
            b->context = alcCreateContext(b->device, attributes);
        }
        if (!b->context) return false;  // the backend's destructor closes the device
        b->Bind();
        // Set for each context. With the default roll-off a source with minDistance 4 plays at 4 /
        // 8 = 0.5 of its gain at distance 8.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        opened.push_back(std::move(b));
    }
    // Put in place first, since the calls below work on backends_.
    backends_ = std::move(opened);
    output_ = output;
    ApplyMaster();
    SyncListener();
    // What was playing before goes on from where it is.
    for (AudioSource* s : sources_)
        if (s->playing_) StartSource(*s);
    for (Voice& v : voices_) {
        Backend* b = BackendFor(AudioBus::Effects);
        v.handle = b->Acquire();
        if (v.handle) {
            // remaining counts seconds of the clip, so a 2 second clip with 0.5 left resumes at
            // 1.5.
            const double played = v.clip->length() - v.remaining;
            b->Start(v.handle, v.clip, false, v.spatial, v.position, v.volume, v.pitch, oneShotMinDistance,
                     oneShotMaxDistance, played, v.pan);
        }
    }
    return true;
}

// Muting sets the gain to 0 and stops nothing, so sounds go on in time and masterVolume_ is kept
// for later.
void AudioSystem::ApplyMaster() {
    for (auto& b : backends_) {
        b->Bind();
        alListenerf(AL_GAIN, muted_ ? 0.0f : masterVolume_);
    }
}

void AudioSystem::SetMuted(bool muted) {
    muted_ = muted;
    ApplyMaster();
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    ApplyMaster();
}

// The voices are in the order they started, so the oldest are cut first. At 0 PlayOneShot refuses
// new ones.
void AudioSystem::SetMaxOneShotVoices(int voices) {
    maxOneShotVoices_ = std::max(voices, 0);
    while (static_cast<int>(voices_.size()) > maxOneShotVoices_) {
        StopVoice(voices_.front());
        voices_.erase(voices_.begin());
    }
}

// Leaves the voice in the list, for the caller to remove. Clearing the handle makes a second call
// do nothing.
void AudioSystem::StopVoice(Voice& v) {
    if (v.handle)
        if (Backend* b = BackendFor(AudioBus::Effects)) b->Release(v.handle);
    v.handle = 0;
}

// Returns true once the voice is in the list, even when no output is open or no source was free:
// Sync counts it down all the same.
bool AudioSystem::PlayOneShot(std::shared_ptr<AudioClip> clip, Vec3 position, float volume, float pitch,
                              bool spatial, float pan) {
    if (!clip || clip->samples.empty() || maxOneShotVoices_ <= 0) return false;
    if (!std::isfinite(volume) || volume <= 0.0f) return false;
    volume = std::min(volume, 1.0f);
    pitch = std::isfinite(pitch) ? std::clamp(pitch, AudioSource::kMinPitch, AudioSource::kMaxPitch) : 1.0f;
    // Panning is for 2D sounds; a placed one gets its side from its position.
    pan = std::isfinite(pan) && !spatial ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    if (static_cast<int>(voices_.size()) >= maxOneShotVoices_) {
        // The quietest voice gives way; among equals the oldest, which is the first found.
        auto victim = std::min_element(voices_.begin(), voices_.end(),
                                       [](const Voice& a, const Voice& b) { return a.volume < b.volume; });
        StopVoice(*victim);
        voices_.erase(victim);
    }
    Voice v;
    v.clip = std::move(clip);
    v.volume = volume;
    v.pitch = pitch;
    v.position = position;
    v.spatial = spatial;
    v.pan = pan;
    // In seconds of the clip, not of real time: Sync takes off frame time times pitch, so 1 second
    // at pitch 2 lasts half a second.
    v.remaining = v.clip->length();
    v.order = nextOrder_++;
    if (Backend* b = BackendFor(AudioBus::Effects)) {
        v.handle = b->Acquire();
        if (v.handle)
            b->Start(v.handle, v.clip, false, spatial, position, volume, pitch, oneShotMinDistance, oneShotMaxDistance,
                     0.0, pan);
    }
    // Called before the move below, while v still holds the clip. The callback gets the clamped
    // values.
    if (onOneShot) onOneShot({v.clip.get(), volume, pitch, spatial, position, pan});
    voices_.push_back(std::move(v));
    return true;
}

std::vector<AudioSystem::OneShot> AudioSystem::oneShots() const {
    std::vector<OneShot> out;
    for (const Voice& v : voices_) out.push_back({v.clip.get(), v.volume, v.pitch, v.spatial, v.position, v.pan});
    return out;
}

std::vector<const AudioClip*> AudioSystem::oneShotClips() const {
    std::vector<const AudioClip*> out;
    for (const Voice& v : voices_) out.push_back(v.clip.get());
    return out;
}

// The buffer is zeroed before the output is checked, so with frames above 0 it holds silence when
// false comes back. With one device per bus, the buses are added up here.
bool AudioSystem::RenderLoopback(float* out, int frames) {
    if (frames <= 0) return false;
    const size_t n = 2 * static_cast<size_t>(frames);
    std::fill(out, out + n, 0.0f);
    if (backends_.empty() || output_ != AudioOutput::Loopback) return false;
    if (backends_.size() == 1) {
        backends_[0]->Bind();
        backends_[0]->renderSamples(backends_[0]->device, out, frames);
        return true;
    }
    std::vector<float> bus(n);
    for (auto& b : backends_) {
        b->Bind();
        b->renderSamples(b->device, bus.data(), frames);
        for (size_t i = 0; i < n; ++i) out[i] += bus[i];
    }
    return true;
}

bool AudioSystem::RenderLoopbackBuses(float* const out[kAudioBusCount], int frames) {
    if (frames <= 0) return false;
    for (int i = 0; i < kAudioBusCount; ++i) std::fill(out[i], out[i] + 2 * static_cast<size_t>(frames), 0.0f);
    if (backends_.size() != static_cast<size_t>(kAudioBusCount) || output_ != AudioOutput::Loopback) return false;
    for (int i = 0; i < kAudioBusCount; ++i) {
        backends_[i]->Bind();
        backends_[i]->renderSamples(backends_[i]->device, out[i], frames);
    }
    return true;
}

void AudioSystem::Add(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
    source->system_ = this;
}

// The source is released before it leaves sources_, since Close looks for handles there.
void AudioSystem::Remove(AudioSource* source) {
    StopSource(*source);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
    source->system_ = nullptr;
}

void AudioSystem::Add(AudioListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void AudioSystem::Remove(AudioListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Starts from time_, so Play passes through here with 0 and a newly opened output with the time
// reached. Without a backend or a free source it returns, and the sound plays on by the clock
// alone.
void AudioSystem::StartSource(AudioSource& s) {
    Backend* b = BackendFor(s.bus);
    if (!b || !s.clip || s.clip->samples.empty()) return;
    if (!s.handle_) s.handle_ = b->Acquire();
    if (!s.handle_) return;
    const Vec3 p = s.transform()->position();
    b->Start(s.handle_, s.clip, s.loop, s.spatial, p, std::clamp(s.volume, 0.0f, 1.0f),
             std::clamp(s.pitch, AudioSource::kMinPitch, AudioSource::kMaxPitch), s.minDistance, s.maxDistance, s.time_);
}

void AudioSystem::StopSource(AudioSource& s) {
    if (s.handle_)
        if (Backend* b = BackendFor(s.bus)) b->Release(s.handle_);
    s.handle_ = 0;
}

// Changes a playing source without restarting it. Sync calls it each frame, which is how moved
// objects and fields set directly take effect.
void AudioSystem::UpdateSourceParameters(AudioSource& s) {
    if (!s.handle_) return;
    Backend* b = BackendFor(s.bus);
    if (!b) return;
    alSourcef(s.handle_, AL_GAIN, std::clamp(s.volume, 0.0f, 1.0f));
    alSourcef(s.handle_, AL_PITCH, std::clamp(s.pitch, AudioSource::kMinPitch, AudioSource::kMaxPitch));
    alSourcei(s.handle_, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    Backend::Place(s.handle_, s.spatial, s.transform()->position(), s.minDistance, s.maxDistance);
}

void AudioSystem::SyncListener() {
    // Without a listener the ears are at the origin, facing +z with +y up.
    Vec3 p{}, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    if (AudioListener* l = activeListener()) {
        Transform* t = l->transform();
        p = t->position();
        forward = t->forward();
        up = t->TransformDirection({0.0f, 1.0f, 0.0f});
    }
    // Forward, then up, each with z flipped like the positions: the default gives 0, 0, -1 and 0,
    // 1, 0.
    const ALfloat orientation[] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    for (auto& b : backends_) {
        b->Bind();
        alListener3f(AL_POSITION, p.x, p.y, -p.z);
        alListenerfv(AL_ORIENTATION, orientation);
    }
}

void AudioSystem::Sync(float frameSeconds) {
    // A negative or non-finite frame time counts as 0, so no clock runs backwards.
    const double dt = std::isfinite(frameSeconds) ? std::max(frameSeconds, 0.0f) : 0.0;
    SyncListener();
    for (AudioSource* s : sources_) {
        if (!s->playing_) continue;
        const double length = s->clip ? s->clip->length() : 0.0;
        s->time_ += dt * std::clamp(s->pitch, AudioSource::kMinPitch, AudioSource::kMaxPitch);
        if (length <= 0.0) {
            s->playing_ = false;
        } else if (s->loop) {
            // Keeps what ran past the end: in a 2 second clip 2.03 becomes 0.03.
            s->time_ = std::fmod(s->time_, length);
        } else if (s->time_ >= length) {
            s->playing_ = false;
        }
        // Covers a clip that was taken away, one without length and one that has ended.
        if (!s->playing_) {
            s->time_ = 0.0;
            StopSource(*s);
        } else {
            UpdateSourceParameters(*s);
        }
    }
    for (Voice& v : voices_) {
        v.remaining -= dt * v.pitch;
        // Stopped before the erase below, which would otherwise lose the handle.
        if (v.remaining <= 0.0) StopVoice(v);
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.remaining <= 0.0; }),
                  voices_.end());
}

void AudioSystem::Render() { Sync(Time::deltaTime); }

// The Audio functions act on the current world and make its system if needed. Without a world the
// setters do nothing, muted and PlayOneShot give false and masterVolume gives 1.
void Audio::SetMuted(bool muted) {
    if (World* w = World::current()) AudioSystem::Of(*w).SetMuted(muted);
}
bool Audio::muted() {
    World* w = World::current();
    return w && AudioSystem::Of(*w).muted();
}
void Audio::SetMasterVolume(float volume) {
    if (World* w = World::current()) AudioSystem::Of(*w).SetMasterVolume(volume);
}
float Audio::masterVolume() {
    World* w = World::current();
    return w ? AudioSystem::Of(*w).masterVolume() : 1.0f;
}
bool Audio::PlayOneShot(std::shared_ptr<AudioClip> clip, Vec3 position, float volume, float pitch, bool spatial,
                        float pan) {
    World* w = World::current();
    return w && AudioSystem::Of(*w).PlayOneShot(std::move(clip), position, volume, pitch, spatial, pan);
}

}  // namespace bz
