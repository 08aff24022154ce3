/*
 * Registers the three effect components with the reflection system, each under its own class name.
 */
#include "engine/fx/register.h"

#include "engine/core/reflect.h"
#include "engine/fx/camera_shake.h"
#include "engine/fx/particle_burst.h"

namespace bz {

void RegisterFxTypes() {
    RegisterType<ParticleBurst>("ParticleBurst");
    RegisterType<CameraShake>("CameraShake");
    RegisterType<ShakeOnEnable>("ShakeOnEnable");
}

}  // namespace bz
