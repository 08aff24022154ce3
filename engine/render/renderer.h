// The OpenGL renderer: draws a world's cameras (sky, lit meshes with one shadowed sun,
// transparent meshes, particles, world text, world-space canvases), smooths edges, then
// draws the screen-space UI, all into offscreen targets; Present shows the result in the
// window. Needs a current OpenGL 3.3 core context; everything it calls also exists in
// OpenGL ES 3.0.
//
// Batching: every (mesh, submesh, shading) pair is one instanced draw per pass, with the
// colours of each renderer's own materials carried per instance, so a road of hundreds of
// tinted boxes costs a handful of draw calls; small meshes drawn alone (cut pieces) are
// joined in world space into one draw per shading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/ui/draw_list.h"

namespace bz {

class World;

struct RenderStats {
    int drawCalls = 0;     // glDraw* calls in the last frame (every pass)
    int meshBatches = 0;   // instanced mesh draws of the camera passes (shadow pass not counted)
    int instances = 0;     // mesh instances drawn (all passes)
    int triangles = 0;     // triangles drawn (all passes)
    int shadowCasters = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders; call once with the context current. The error says what failed.
    Result<void> Init();
    bool initialized() const;
    // Frees every GL object (call with the context still current); Init may follow.
    void Release();

    // Anti-aliasing: multisampling (0 or 1: off), else an FXAA pass when fxaa is set. On
    // Mesa's software rasteriser 4× multisampling costs about as much as the whole frame;
    // the FXAA pass (five texture reads a pixel) about a tenth of it.
    int msaaSamples = 0;
    bool fxaa = true;
    // The low-end mode, for slow devices: no shadows, no FXAA and no multisampling; the 3D
    // scene is drawn at lowEndScale of the frame's size and enlarged with a sharp filter,
    // while the screen-space UI stays at the full size (text keeps its edges).
    bool lowEnd = false;
    float lowEndScale = 2.0f / 3.0f;  // 0.25..1
    // The 3D scene's share of the frame's size (0.25..1, times lowEndScale in the low-end
    // mode), for a renderer that falls behind (RenderScaleGovernor); enlarged as in the
    // low-end mode, the screen-space UI at the full size.
    float sceneScale = 1.0f;
    // The frame's last full-screen pass (enlargement or FXAA) and the UI go straight into the
    // window's framebuffer, which must then have the frame's size; Present has nothing left to
    // copy. For the browser, where each full-screen copy at a high pixel ratio costs.
    bool drawToWindow = false;

    // Draws one frame of width × height pixels. The UI lists may be null.
    void RenderFrame(World& world, int width, int height, const UiDrawList* screenUi = nullptr,
                     const std::vector<WorldCanvasDraw>* worldCanvases = nullptr);
    // Waits until the GPU has finished every command given so far (benchmarks, captures).
    void Finish();
    // Copies the last frame to the window's framebuffer (of that size in pixels).
    void Present(int windowWidth, int windowHeight);
    // Binds the last frame's target for drawing over it (a tool's overlay, before Present
    // or ReadPixels), with the viewport at its size; false before any frame.
    bool BindOutputForOverlay();
    // The last frame's pixels, RGBA, top row first (as image files store them).
    std::vector<uint8_t> ReadPixels() const;
    int frameWidth() const;
    int frameHeight() const;
    const RenderStats& stats() const;

    // Writes RGBA pixels (top row first) as a PNG; false with error set on failure.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                         std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bz
