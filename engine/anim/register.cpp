/*
 * Makes Animator known to the reflection registry under the name "Animator".
 */
#include "engine/anim/register.h"

#include "engine/anim/animator.h"

namespace bz {

void RegisterAnimTypes() { RegisterType<Animator>("Animator"); }

}  // namespace bz
