// A small UI built in code that shows every control, for the engine's demo scene.
#pragma once

#include "engine/math/vec.h"

namespace bz {

class GameObject;
class Transform;
class World;

// A screen canvas "DemoCanvas": a panel with a title, the button "PlayButton" (counts taps
// into "TapCount"), the slider "ProgressSlider" at 0.6, the filled image "HealthFill" at
// 0.72, and the floating joystick "JoystickArea" over the lower part of the screen. With
// showJoystick the stick starts out held and deflected, so a still picture shows it; the
// first touch in its area takes it over.
void BuildUiDemo(World& world, bool showJoystick = true);

// A world-space health bar (2 × 0.28 units, facing a camera that looks along +z) under
// parent at localPosition; its fill Image is on the child "Fill". Returns the canvas object.
GameObject* BuildHealthBarDemo(World& world, Transform* parent, Vec3 localPosition, float fill = 0.7f);

}  // namespace bz
