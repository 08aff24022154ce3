#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/text/font.h"
#include "engine/text/font_library.h"

namespace bz {
namespace {

TEST(FontTest, LoadFailuresNameTheFile) {
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/Nope.ttf", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Nope.ttf"), std::string::npos) << error;

    auto junk = std::filesystem::temp_directory_path() / "bz_font_test_junk.ttf";
    {
        std::ofstream out(junk, std::ios::binary);
        out << "this is not a font, only some text that is long enough";
    }
    error.clear();
    EXPECT_EQ(Font::Load(junk.string(), &error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    std::filesystem::remove(junk);
}

TEST(FontTest, LibraryLoadsDefaultFontsOnceByName) {
    const Font* regular = FontLibrary::Get("DejaVuSans");
    const Font* bold = FontLibrary::Get("DejaVuSans-Bold");
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(regular, bold);
    EXPECT_EQ(FontLibrary::Get("DejaVuSans"), regular);
    EXPECT_EQ(FontLibrary::Default(), regular);
    EXPECT_EQ(FontLibrary::Default(true), bold);
    EXPECT_EQ(AssetRegistry::Get().Find<Font>("DejaVuSans").get(), regular);
    // Bold glyphs are wider.
    EXPECT_GT(bold->Glyph(U'm').advance, regular->Glyph(U'm').advance);
}

TEST(FontTest, LibraryRefusesUnknownNamesAndPaths) {
    EXPECT_EQ(FontLibrary::Get("NoSuchFont"), nullptr);
    EXPECT_EQ(FontLibrary::Get("../dejavu/DejaVuSans"), nullptr);
    EXPECT_EQ(FontLibrary::Get(""), nullptr);
}

TEST(FontTest, AtlasHoldsDistanceFieldsWhereGlyphsAre) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    const FontAtlas& atlas = font->atlas();
    ASSERT_EQ(atlas.width, Font::kAtlasSize);

    // The middle of an 'l' stem is inside the outline (> 0.5); the quad's corner is outside.
    font->Prepare("l ");
    ASSERT_EQ(atlas.pixels.size(), static_cast<size_t>(atlas.width) * atlas.height);
    const GlyphInfo& l = font->Glyph(U'l');
    ASSERT_TRUE(l.baked);
    ASSERT_TRUE(l.visible);
    auto texel = [&](float u, float v) {
        int x = static_cast<int>(u * atlas.width), y = static_cast<int>(v * atlas.height);
        return atlas.pixels[static_cast<size_t>(y) * atlas.width + x];
    };
    float uMid = (l.uv0.x + l.uv1.x) * 0.5f, vMid = (l.uv0.y + l.uv1.y) * 0.5f;
    EXPECT_GT(texel(uMid, vMid), 160);
    EXPECT_LT(texel(l.uv0.x, l.uv1.y), 32);
    // Rows run top-down: the lower-left corner's v is below (larger than) the upper-right's.
    EXPECT_GT(l.uv0.y, l.uv1.y);
    EXPECT_GT(l.size.y, l.size.x);

    EXPECT_FALSE(font->Glyph(U' ').visible);
    EXPECT_GT(font->Glyph(U' ').advance, 0.0f);
}

TEST(FontTest, GlyphsNeededLaterAreBakedAndBumpTheVersion) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    font->Prepare("…×éÜß");
    for (char32_t c : {U'…', U'×', U'é', U'Ü', U'ß'}) EXPECT_TRUE(font->Glyph(c).visible) << static_cast<int>(c);
    uint64_t before = font->atlas().version;
    ASSERT_TRUE(font->HasGlyph(U'Ω'));
    EXPECT_EQ(font->Prepare("Ω"), 1);
    EXPECT_TRUE(font->Glyph(U'Ω').visible);
    EXPECT_GT(font->atlas().version, before);
    uint64_t after = font->atlas().version;
    EXPECT_EQ(font->Prepare("Ω"), 0);
    font->Glyph(U'Ω');
    EXPECT_EQ(font->atlas().version, after);
}

// Loading and laying out rasterise nothing (headless runs never pay for glyphs); the
// metrics before baking are the baked glyph's, so text lays out the same either way.
TEST(FontTest, LoadingBakesNothingAndMetricsNeedNoBaking) {
    std::string error;
    auto font = Font::Load(FontLibrary::fontDirectory() + "/DejaVuSans.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->atlas().version, 0u);
    struct Before {
        char32_t c;
        GlyphInfo g;
    };
    std::vector<Before> before;
    for (char32_t c : std::u32string(U"gQ|,.+25×é"))  before.push_back({c, font->Glyph(c)});
    EXPECT_EQ(font->atlas().version, 0u);
    for (const Before& b : before) EXPECT_FALSE(b.g.baked) << static_cast<int>(b.c);
    EXPECT_EQ(font->Prepare("gQ|,.+25×é"), 10);
    EXPECT_GT(font->atlas().version, 0u);
    for (const Before& b : before) {
        const GlyphInfo& g = font->Glyph(b.c);
        EXPECT_TRUE(g.baked && g.visible) << static_cast<int>(b.c);
        EXPECT_EQ(g.size, b.g.size) << static_cast<int>(b.c);
        EXPECT_EQ(g.offset, b.g.offset) << static_cast<int>(b.c);
        EXPECT_EQ(g.advance, b.g.advance) << static_cast<int>(b.c);
    }
    // Once something draws, a glyph no one prepared is baked where it is first used.
    EXPECT_FALSE(font->Glyph(U'W').baked);
    Font::SetBakeOnUse(true);
    EXPECT_TRUE(font->Glyph(U'W').baked);
    EXPECT_TRUE(font->Glyph(U'V').baked);
    Font::SetBakeOnUse(false);
}

TEST(FontTest, CodepointsTheFontLacksDrawTheReplacementBox) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    char32_t privateUse = 0xE123;
    ASSERT_FALSE(font->HasGlyph(privateUse));
    font->Prepare("\uE123");
    const GlyphInfo& g = font->Glyph(privateUse);
    EXPECT_TRUE(g.baked);
    EXPECT_TRUE(g.visible);
    EXPECT_EQ(g.uv0, font->Glyph(0xFFFD).uv0);
}

TEST(FontTest, KerningPullsPairsTogether) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    EXPECT_LT(font->Kerning(U'A', U'V', 48.0f), 0.0f);
    EXPECT_FLOAT_EQ(font->Kerning(U'A', U'V', 96.0f), 2.0f * font->Kerning(U'A', U'V', 48.0f));
    EXPECT_EQ(font->Kerning(U'H', U'H', 48.0f), 0.0f);
}

}  // namespace
}  // namespace bz
