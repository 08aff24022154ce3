/*
 * Enters the navigation enum and component types in the reflection registry under string names,
 * which stay as they are if a C++ type is renamed.
 */
#include "engine/nav/register.h"

#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_prebaker.h"
#include "engine/nav/nav_mesh_surface.h"

namespace bz {

void RegisterNavTypes() {
    RegisterEnum<NavCollectObjects>("NavCollectObjects",
                                    {{"Volume", NavCollectObjects::Volume}, {"Children", NavCollectObjects::Children}});
    RegisterType<NavMeshSurface>("NavMeshSurface");
    RegisterType<NavMeshAgent>("NavMeshAgent");
    RegisterType<NavMeshPrebaker>("NavMeshPrebaker");
}

}  // namespace bz
