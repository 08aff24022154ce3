/*
 * Gives each audio component class its string name, spelled like the class itself.
 */
#include "engine/audio/register.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"

namespace bz {

void RegisterAudioTypes() {
    RegisterType<AudioSource>("AudioSource");
    RegisterType<AudioListener>("AudioListener");
}

}  // namespace bz
