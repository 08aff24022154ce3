#pragma once

namespace bz {

// Registers the render module's components (MeshRenderer, SkinnedMeshRenderer, Camera,
// DirectionalLight, RenderEnvironment, WorldText) and enumerations; idempotent.
void RegisterRenderTypes();

}  // namespace bz
