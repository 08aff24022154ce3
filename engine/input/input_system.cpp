/*
 * Runs one frame's input; sources apply in the order they were added, so a later one can override
 * an earlier one.
 */
#include "engine/input/input_system.h"

#include "engine/core/time.h"
#include "engine/input/input.h"

namespace bz {

InputSystem& InputSystem::Of(World& world) {
    if (InputSystem* s = world.FindSystem<InputSystem>()) return *s;
    return *world.AddSystem<InputSystem>();
}

void InputSystem::PollInput() {
    Input::BeginFrame();
    for (auto& source : sources_) source->Apply(Time::unscaledTime);
    Input::UpdateAxes(Time::unscaledDeltaTime);
}

}  // namespace bz
