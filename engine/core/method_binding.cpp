/*
 * Turns a stored type and method name into a call, looking everything up again on each Invoke.
 */
#include "engine/core/method_binding.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz {

bool MethodBinding::Invoke() const {
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) return false;
    const MethodInfo* m = type->FindMethod(method);
    if (!m) return false;
    Component* c = nullptr;
    // A destroyed target reads as none too, so it also leads to the world search.
    if (GameObject* go = target.get()) {
        c = detail::FindComponentByTypeName(go, typeName);
    } else if (World* w = World::current()) {
        c = w->FindObjectOfType(*type);
    }
    if (!c) return false;
    m->call(*c);
    return true;
}

}  // namespace bz
