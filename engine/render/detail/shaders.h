// GLSL sources of the renderer. Written for "#version 330 core" in the subset that GLSL ES
// 3.00 shares (explicit locations, no uniform blocks), so a web build swaps the first line.
#pragma once

namespace bz::shaders {

extern const char* const kHeader;
// The same for OpenGL ES 3.0 (WebGL 2 in the browser), which wants every sampler's precision.
extern const char* const kHeaderEs;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kFxaaFragment;
extern const char* const kUpscaleFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace bz::shaders
