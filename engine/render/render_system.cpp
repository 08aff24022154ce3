/*
 * Ties one world to its Renderer: it prepares the glyphs the world's texts need and draws each
 * frame at the size set here or taken from Screen. Init has to succeed before OnSceneLoaded or
 * Render does anything, as both ask the renderer whether it is initialized. Each preparation bakes
 * first and saves the bakes afterwards, and a failed save is only logged. The free functions at
 * the end reach the same renderer through the current world.
 */
#include "engine/render/render_system.h"

#include "engine/core/time.h"
#include <algorithm>
#include <vector>

#include "engine/render/world_text.h"
#include "engine/services/log.h"
#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace bz {

RenderSystem::RenderSystem(World& world) : world_(world) { UiSystem::Of(world); }

RenderSystem& RenderSystem::Of(World& world) {
    if (RenderSystem* s = world.FindSystem<RenderSystem>()) return *s;
    return *world.AddSystem<RenderSystem>(world);
}

namespace {

// Glyphs baked now (and on use since the last scene) are kept for the next start.
void PrepareAndKeepTexts(World& world) {
    RenderSystem::PrepareTexts(world);
    if (std::string problem = FontLibrary::SaveBakes(); !problem.empty())
        Log::Warning("glyphs not kept for the next start: " + problem);
}

}  // namespace

Result<void> RenderSystem::Init() {
    // A failure returns before any text is prepared, so no glyphs are baked for a renderer that
    // cannot draw.
    if (Result<void> ready = renderer_.Init(); !ready) return ready;
    PrepareAndKeepTexts(world_);
    return {};
}

void RenderSystem::OnSceneLoaded() {
    if (renderer_.initialized()) PrepareAndKeepTexts(world_);
}

int RenderSystem::PrepareTexts(World& world) {
    std::vector<const Font*> fonts;
    int baked = 0;
    auto prepare = [&](const Font* font, std::string_view text) {
        if (!font) return;
        // The list remembers the fonts met in this call, so the common glyphs are asked for once
        // per font and not once per text.
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) {
            fonts.push_back(font);
            baked += font->Prepare(Font::kCommonGlyphs);
        }
        baked += font->Prepare(text);
    };
    // Kept outside the loop so their storage is reused from one object to the next.
    std::vector<Text*> texts;
    std::vector<WorldText*> worldTexts;
    for (GameObject* go : world.AllObjects()) {
        texts.clear();
        worldTexts.clear();
        go->GetComponents(texts);
        go->GetComponents(worldTexts);
        for (Text* t : texts) prepare(t->font(), t->text());
        for (WorldText* t : worldTexts) prepare(t->font(), t->text);
    }
    return baked;
}

void RenderSystem::Render() {
    if (!drawing || !renderer_.initialized()) return;
    // Each side is chosen on its own: a fixed width can go with a height that follows the screen.
    int w = width > 0 ? width : Screen::width();
    int h = height > 0 ? height : Screen::height();
    UiSystem* ui = world_.FindSystem<UiSystem>();
    renderer_.RenderFrame(world_, w, h, ui ? &ui->screenDrawList() : nullptr, ui ? &ui->worldCanvases() : nullptr);
}

Result<void> RenderSystem::SaveScreenshot(const std::string& path) const {
    // The frame width stays 0 until the first RenderFrame sizes its targets.
    if (!renderer_.initialized() || renderer_.frameWidth() == 0) return Error{path, "", "", "nothing has been drawn yet"};
    std::string error;
    if (!Renderer::WritePng(path, renderer_.frameWidth(), renderer_.frameHeight(), renderer_.ReadPixels(), &error))
        return Error{"", "", "", error};
    return {};
}

void SetLowEndRendering(bool on) {
    // Setting the mode adds a render system to the world if it has none; the query below only
    // looks for one and answers false without it.
    if (World* w = World::current()) RenderSystem::Of(*w).renderer().lowEnd = on;
}

bool LowEndRendering() {
    World* w = World::current();
    RenderSystem* s = w ? w->FindSystem<RenderSystem>() : nullptr;
    return s && s->renderer().lowEnd;
}

}  // namespace bz
