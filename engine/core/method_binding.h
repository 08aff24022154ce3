// A call to a component method by name, as set in scene files ("MenuManager.PlayGame"
// or "Canvas/Menu:MenuManager.PlayGame"); used by buttons and animation events.
#pragma once

#include <string>

#include "engine/core/ref.h"

namespace bz {

class GameObject;

struct MethodBinding {
    std::string typeName;
    std::string method;
    Ref<GameObject> target;  // none: the first active component of typeName in the scene

    bool empty() const { return typeName.empty(); }
    // Calls the method; false when no such component is found.
    bool Invoke() const;
};

}  // namespace bz
