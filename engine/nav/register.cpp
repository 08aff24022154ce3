#include "engine/nav/register.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace bz {

void RegisterNavTypes() {
    RegisterType<NavMeshSurface>("NavMeshSurface");
    RegisterType<NavMeshAgent>("NavMeshAgent");
}

}  // namespace bz
