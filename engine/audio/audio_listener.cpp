/*
 * Adds the listener to its world's audio system when enabled and takes it out when disabled; the
 * removal looks the system up without creating one.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz {

void AudioListener::Reflect(TypeBuilder<AudioListener>& t) { t.Base<Component>(); }

void AudioListener::OnEnable() {
    if (World* w = world()) AudioSystem::Of(*w).Add(this);
}

void AudioListener::OnDisable() {
    if (World* w = world())
        if (AudioSystem* a = w->FindSystem<AudioSystem>()) a->Remove(this);
}

}  // namespace bz
