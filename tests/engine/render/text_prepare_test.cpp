// Glyphs are baked when a scene loads for drawing, never headless, and never left for the
// first frame that shows a panel.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/render/world_text.h"
#include "engine/text/font_library.h"
#include "engine/ui/text.h"

namespace bz {
namespace {

GameObject* AddText(World& w, const char* name, const char* text, bool active) {
    GameObject* go = w.CreateObject(name);
    go->AddComponent<Text>()->SetText(text);
    go->SetActive(active);
    return go;
}

TEST(TextPrepareTest, PreparingAWorldBakesEveryTextsGlyphsInactivePanelsToo) {
    World world;
    world.MakeCurrent();
    AddText(world, "GameOverPanel", "Ωmega", false);
    world.CreateObject("Label")->AddComponent<WorldText>()->text = "Ψ";
    const Font* regular = FontLibrary::Default();
    const Font* bold = FontLibrary::Default(true);
    ASSERT_TRUE(regular && bold);
    EXPECT_GT(RenderSystem::PrepareTexts(world), 0);
    EXPECT_TRUE(regular->Glyph(U'Ω').baked);
    EXPECT_TRUE(bold->Glyph(U'Ψ').baked);
    // Counters and rewards change their text at run time: their glyphs are ready too.
    for (char32_t c : std::u32string(U"0123456789$+,")) EXPECT_TRUE(regular->Glyph(c).baked) << static_cast<int>(c);
    EXPECT_EQ(RenderSystem::PrepareTexts(world), 0);
}

TEST(TextPrepareTest, AHeadlessSceneLoadBakesNothing) {
    World world;
    world.MakeCurrent();
    RenderSystem::Of(world);  // present, but no GL context: it never draws
    world.SetScenes({{"level", [](World& w) {
                          AddText(w, "Title", "Жук", true);
                          return std::string();
                      }}});
    ASSERT_EQ(world.LoadSceneNow(0), "");
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(FontLibrary::Default()->Glyph(U'Ж').baked);
}

}  // namespace
}  // namespace bz
