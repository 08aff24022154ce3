/*
 * Keeps the play state of a sound and passes changes to the world's AudioSystem, which owns the
 * output. OnEnable joins the system, which sets system_; until then, and after OnDisable, Play
 * does nothing. The playing flag and time are set here and moved on by the system's Sync, so they
 * run without an open output too.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Base<Component>()
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume, Range(0, 1))
        .Field("pitch", &AudioSource::pitch, Range(kMinPitch, kMaxPitch))
        .Field("loop", &AudioSource::loop)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Field("spatial", &AudioSource::spatial)
        .Field("minDistance", &AudioSource::minDistance, Range(0.01, 1000, "units"))
        .Field("maxDistance", &AudioSource::maxDistance, Range(0.01, 10000, "units"))
        .Field("bus", &AudioSource::bus)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

void AudioSource::OnEnable() {
    if (World* w = world()) AudioSystem::Of(*w).Add(this);
    // After joining the system, because Play returns early without one.
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
    playing_ = false;
    time_ = 0.0;
    if (system_) system_->Remove(this);
}

void AudioSource::Play() {
    // A disabled source has no place in the mix; like its other hooks, it waits to be enabled.
    if (!system_ || !clip || clip->samples.empty()) return;
    playing_ = true;
    // Play on a sound already playing starts it again from the beginning.
    time_ = 0.0;
    system_->StartSource(*this);
}

void AudioSource::Stop() {
    playing_ = false;
    time_ = 0.0;
    if (system_) system_->StopSource(*this);
}

void AudioSource::SetVolume(float v) {
    // A value that is not finite leaves the old volume.
    volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : volume;
    if (system_) system_->UpdateSourceParameters(*this);
}

void AudioSource::SetPitch(float p) {
    pitch = std::isfinite(p) ? std::clamp(p, kMinPitch, kMaxPitch) : pitch;
    if (system_) system_->UpdateSourceParameters(*this);
}

}  // namespace bz
