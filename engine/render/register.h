#pragma once

namespace bz {

// Registers the render module's components (MeshRenderer, SkinnedMeshRenderer, Camera,
// DirectionalLight, RenderEnvironment, WorldText) and enumerations; idempotent.
void RegisterRenderTypes();

// Puts the procedural meshes into the AssetRegistry (kind "mesh") under "Box", "Plane",
// "Sphere", "Cylinder", "Capsule", "Cone" and "Torus" at their default sizes, so scene
// files can name them; adds only the missing ones. RegisterRenderTypes calls it too.
void RegisterBuiltinMeshes();

}  // namespace bz
