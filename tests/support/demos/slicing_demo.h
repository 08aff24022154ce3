// The slicing kit's demo scene: a crate and a capsule on a floor, each cut in two by a
// blade the moment the scene is built, the halves drifting apart to show their inner faces.
#pragma once

namespace bz {

class World;

// Inner faces use this colour (for tests that look for them in the picture).
inline constexpr unsigned kSlicingDemoInnerHex = 0xff3d7f;

void BuildSlicingDemo(World& world);

}  // namespace bz
