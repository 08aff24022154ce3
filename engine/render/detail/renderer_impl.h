// The renderer's state behind Renderer (renderer.h), shared by its two halves:
// renderer_resources.cpp (shaders, targets, GPU copies of meshes and fonts, reading the frame
// back) and renderer_passes.cpp (what a frame draws, pass by pass). Only those include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/mat4.h"
#include "engine/render/detail/draw_items.h"
#include "engine/render/detail/gl.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace bz {

class Camera;
class Font;
class Mesh;
class World;

namespace detail {
inline constexpr int kMeshInstanceFloats = 37;  // model 16, normal matrix 9, colour 4, emission+smoothness 4, flags 4
inline constexpr int kMeshInstanceAttribs = 10;
}  // namespace detail

struct Renderer::Impl {
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        uint64_t revision = 0;
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
    };
    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> locs;
        GLint Loc(const char* name) {
            auto it = locs.find(name);
            if (it != locs.end()) return it->second;
            GLint l = glGetUniformLocation(id, name);
            locs.emplace(name, l);
            return l;
        }
    };
    // A batch of detail::MakeBatches with its GPU mesh and its place in the instance buffer,
    // or (joined >= 0, gpu null) the joined draw of that number: small meshes in world space.
    struct Batch {
        GpuMesh* gpu;
        uint32_t submesh;
        Shading shading;
        bool mirrored;
        size_t firstInstance;
        size_t count;
        int joined = -1;
    };
    // A per-frame buffer pair for joined geometry and the VAO that reads it (the instance
    // attributes off: their constant values are the identity).
    struct JoinedDraw {
        GLuint vao = 0, vbo = 0, ebo = 0;
        detail::JoinedGeometry geometry;
    };
    // Joined draws 0..2 are the camera passes' Lit, Unlit and Emissive; 3 is the shadow map's.
    static constexpr int kShadowJoined = 3;
    struct FontTexture {
        GLuint tex = 0;
        uint64_t version = ~0ull;
    };

    bool ready = false;
    Program mesh, shadow, sky, particle, quad, fxaa, upscale;
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadVbo = 0;      // unit corners (0..1) for UI, (-0.5..0.5) for particles
    GLuint particleVao = 0, particleCornerVbo = 0;
    GLuint instanceVbo = 0, shadowInstanceVbo = 0, particleVbo = 0, quadInstanceVbo = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    GLuint postFbo = 0, postColor = 0;
    GLuint outputFbo = 0;  // where the finished frame is (resolveFbo or postFbo)
    bool inWindow = false;  // the last frame's final pass wrote it into the window's framebuffer
    bool toWindow = false;  // this frame's final pass may write into the window's framebuffer
    bool fxaaOn = true;
    bool lowEnd = false;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    float shadowTexelWorld = 0.0f;  // world units per shadow-map texel
    int width = 0, height = 0, samples = 0;  // the output (frame) size
    int sceneWidth = 0, sceneHeight = 0;     // the 3D scene's size (smaller in the low-end mode)
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Font*, FontTexture> fonts;
    RenderStats stats;
    std::vector<detail::DrawItem> items;
    std::vector<detail::DrawBatch> runs;
    std::vector<Batch> batches;
    std::vector<float> instanceData;
    std::vector<float> quadData;
    JoinedDraw joined[kShadowJoined + 1];
    int64_t frameCounter = 0;

    bool Init(std::string* error);
    void Release();
    void EnsureTargets(int w, int h, int sceneW, int sceneH, int wantSamples);
    // Runs a full-screen pass of `program` reading `source` into postFbo.
    // A full-screen pass of program over source, into the post target or, when toWindow is
    // set, straight into the window's framebuffer.
    void PostPass(Program& program, GLuint source);
    void EnsureShadowMap(int size);
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& m);
    void SweepMeshes();
    GLuint FontTex(const Font* f);
    void BindMeshInstances(GpuMesh& g, GLuint vbo, size_t firstInstance);
    // Uploads the runs' meshes and fills instanceData and batches, in run order; `camera`
    // writes the colours, else (the shadow pass) only the matrices. Joinable runs go into the
    // joined draws (streamed here), each placed where its first run was.
    void PrepareBatches(bool camera);
    void Frame(World& world, int w, int h, const UiDrawList* ui, const std::vector<WorldCanvasDraw>* canvases);
    bool RenderShadows(World& world, const Camera& cam, float aspect, Mat4& lightViewProj);
    void DrawCamera(World& world, const Camera& cam, float aspect, bool shadowsOn, const Mat4& lightViewProj,
                    const std::vector<WorldCanvasDraw>* canvases);
    void DrawBatches(bool transparent);
    // One instanced draw of a batch from the given instance buffer (or its joined draw),
    // counted in stats.
    void DrawBatch(const Batch& b, GLuint vbo);
    void DrawParticles(World& world, const Camera& cam, const Mat4& viewProj);
    void DrawWorldTexts(World& world, const Camera& cam, const Mat4& viewProj);
    void DrawQuads(const std::vector<UiQuad>& quads, const Mat4& transform, float glyphThreshold = 0.5f);
    void AddQuad(const UiQuad& q, float threshold);
};

}  // namespace bz
