// The real level drawn on a GL context: every font the scene uses is ready before its first
// frame, so the first frame of a panel (the game-over panel, the pause and settings panels)
// bakes no glyph and cannot stall on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"
#include "level_harness.h"
#include "tests/support/gl_test.h"

namespace {

using level::Level;

class LevelFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = bz::test::OpenHiddenWindow(error);
        if (!window) BZ_GL_UNAVAILABLE("no GL context: " << error);
        render = &bz::RenderSystem::Of(level.world);
        ASSERT_EQ(render->Init().message(), "");
        ASSERT_EQ(level.Load(), "");
    }
    void TearDown() override {
        if (render && window) render->renderer().Release();
    }

    // Every Text under the canvas, the inactive panels' too.
    std::vector<bz::Text*> Texts() {
        std::vector<bz::Text*> out;
        level.world.Find("Canvas")->GetComponentsInChildren(out, true);
        return out;
    }

    std::unique_ptr<bz::GlWindow> window;
    Level level;
    bz::RenderSystem* render = nullptr;
};

TEST_F(LevelFontsTest, EveryTextOfTheSceneIsBakedBeforeTheFirstFrame) {
    const std::vector<bz::Text*> texts = Texts();
    ASSERT_GT(texts.size(), 20u);
    for (bz::Text* t : texts) {
        const bz::Font* font = t->font();
        ASSERT_TRUE(font) << t->gameObject()->name();
        // Prepare bakes what is missing and counts it: nothing may be missing.
        EXPECT_EQ(font->Prepare(t->text()), 0) << t->gameObject()->name() << ": \"" << t->text() << "\"";
    }
}

TEST_F(LevelFontsTest, TheFirstFrameOfEachPanelBakesNothing) {
    level.Step(2);
    std::vector<const bz::Font*> fonts;
    for (bz::Text* t : Texts())
        if (std::find(fonts.begin(), fonts.end(), t->font()) == fonts.end()) fonts.push_back(t->font());
    auto versions = [&] {
        std::vector<uint64_t> v;
        for (const bz::Font* f : fonts) v.push_back(f->atlas().version);
        return v;
    };
    const std::vector<uint64_t> before = versions();
    ASSERT_TRUE(level.Press("MenuPanel/SettingsButton"));
    ASSERT_TRUE(level.Press("DoneButton"));
    ASSERT_TRUE(level.StartLevel());
    ASSERT_TRUE(level.Press("PauseButton"));
    ASSERT_TRUE(level.Press("ResumeButton"));
    level.menu()->TogglePanel(game::PanelType::GameOver, true);
    level.Step();
    level.menu()->TogglePanel(game::PanelType::GameFinished, true);
    level.Step();
    EXPECT_EQ(versions(), before) << "a glyph was baked while a panel was first drawn";
}

}  // namespace
