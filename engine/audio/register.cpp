/*
 * Makes the audio bus enum and the two audio component classes known to the reflection registry
 * under the names given here, enum first.
 */
#include "engine/audio/register.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/reflect.h"

namespace bz {

void RegisterAudioTypes() {
    RegisterEnum<AudioBus>("AudioBus", {{"Effects", AudioBus::Effects}, {"Music", AudioBus::Music}, {"Loops", AudioBus::Loops}});
    RegisterType<AudioSource>("AudioSource");
    RegisterType<AudioListener>("AudioListener");
}

}  // namespace bz
