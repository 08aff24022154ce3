// Hooks the renderer into the frame: in the world's render step it draws every camera (in
// depth order), then the screen-space UI of the world's UiSystem. It draws only once a GL
// context is current and Init succeeded; without one (headless runs) Render does nothing.
#pragma once

#include <string>

#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace bz {

class RenderSystem : public WorldSystem {
public:
    // Makes sure the world's UiSystem exists first, so its draw lists are refreshed before
    // this system reads them in the same render step.
    explicit RenderSystem(World& world);

    // The world's render system, added on first use.
    static RenderSystem& Of(World& world);

    // Call with the GL context current; the error says what failed. Prepares the glyphs of
    // the scene's texts.
    Result<void> Init();
    SystemOrder order() const override { return SystemOrder::Render; }
    void Render() override;
    // Once drawing, bakes the glyphs every text of the new scene needs (inactive panels
    // too), so no frame stalls on baking; headless runs bake nothing.
    void OnSceneLoaded() override;
    // Bakes the glyphs of every Text and WorldText in the world, and Font::kCommonGlyphs of
    // each font they use. The number of glyphs baked.
    static int PrepareTexts(World& world);

    // Frame size in pixels; 0 follows Screen::width() / Screen::height().
    int width = 0;
    int height = 0;
    // False skips drawing (the screenshot path steps silently up to its frame).
    bool drawing = true;

    Renderer& renderer() { return renderer_; }
    // Writes the last drawn frame as a PNG; the error names the file.
    Result<void> SaveScreenshot(const std::string& path) const;

private:
    World& world_;
    Renderer renderer_;
};

// The renderer's low-end mode (Renderer::lowEnd: no shadows, no FXAA, a smaller 3D scene
// enlarged sharply) on the current world, for a settings panel; it lasts across scene loads.
void SetLowEndRendering(bool on);
bool LowEndRendering();

}  // namespace bz
