// A small scene that shows the renderer's features: a lit road of boxes with shadows, a few
// coloured primitives, a gate with world-space "+25", and a looping particle burst.
#pragma once

namespace bz {

class World;

// Builds the demo into the world's current scene (returns nothing; cannot fail).
void BuildRenderDemo(World& world);

}  // namespace bz
