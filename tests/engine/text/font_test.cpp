/*
 * Exercises font loading, glyph metrics, baking of glyphs into the distance-field atlas and the
 * saving of baked glyphs. A font starts with an empty atlas; Prepare bakes the glyphs of a string
 * and returns how many were new, while atlas().version shows whether the pixels changed.
 * FontLibrary hands out the same font object for a name, so glyphs baked in it by one test are
 * still there for the next. Tests that need an untouched atlas call Font::Load, which gives them
 * an object of their own. Saved bakes travel from SaveBakes to LoadBakes, first directly and then
 * through the library's cache folder.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

// Load reports failure through its result, and message() is the path, a colon and the reason. The
// two cases differ in where loading stops: one file cannot be opened, the other opens but has the
// wrong content.
TEST(FontTest, LoadFailuresNameTheFile) {
    auto missing = Font::Load("/nonexistent/Nope.ttf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().file, "/nonexistent/Nope.ttf");
    EXPECT_EQ(missing.error().message(), "/nonexistent/Nope.ttf: cannot open the font file");

    auto junk = std::filesystem::temp_directory_path() / "bz_font_test_junk.ttf";
    {
        // The inner scope closes the stream, so the text is flushed to disk before Load reads the
        // file.
        std::ofstream out(junk, std::ios::binary);
        out << "this is not a font, only some text that is long enough";
    }
    auto notFont = Font::Load(junk.string());
    ASSERT_FALSE(notFont.ok());
    EXPECT_EQ(notFont.error().message(), junk.string() + ": not a TrueType font");
    std::filesystem::remove(junk);
}

// Lookups are compared by pointer: a second Get must return the cached object, and Default and the
// asset registry must lead to that same object instead of loading another copy.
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
    // Names are not paths: this one would lead back to a real file from a font folder called
    // dejavu, so it has to be refused for its form.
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
    // The pixel buffer stays empty until the first bake, so its size can be checked only after
    // Prepare.
    ASSERT_EQ(atlas.pixels.size(), static_cast<size_t>(atlas.width) * atlas.height);
    const GlyphInfo& l = font->Glyph(U'l');
    ASSERT_TRUE(l.baked);
    ASSERT_TRUE(l.visible);
    // Turns texture coordinates into a texel by cutting off the fraction. Texels are bytes, so the
    // outline at 0.5 lies near 128: 160 is clearly inside it and 32 clearly outside.
    auto texel = [&](float u, float v) {
        int x = static_cast<int>(u * atlas.width), y = static_cast<int>(v * atlas.height);
        return atlas.pixels[static_cast<size_t>(y) * atlas.width + x];
    };
    float uMid = (l.uv0.x + l.uv1.x) * 0.5f, vMid = (l.uv0.y + l.uv1.y) * 0.5f;
    EXPECT_GT(texel(uMid, vMid), 160);
    // uv0 is the lower-left corner and uv1 the upper-right, so uv0.x with uv1.y picks the quad's
    // top-left corner.
    EXPECT_LT(texel(l.uv0.x, l.uv1.y), 32);
    // Rows run top-down: the lower-left corner's v is below (larger than) the upper-right's.
    EXPECT_GT(l.uv0.y, l.uv1.y);
    EXPECT_GT(l.size.y, l.size.x);

    // A space has no outline and so no quad, but its advance must still move the pen.
    EXPECT_FALSE(font->Glyph(U' ').visible);
    EXPECT_GT(font->Glyph(U' ').advance, 0.0f);
}

TEST(FontTest, GlyphsNeededLaterAreBakedAndBumpTheVersion) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    // The count returned here is not checked, because the shared default font may already hold
    // some of these glyphs from an earlier test.
    font->Prepare("…×éÜß");
    for (char32_t c : {U'…', U'×', U'é', U'Ü', U'ß'}) EXPECT_TRUE(font->Glyph(c).visible) << static_cast<int>(c);
    uint64_t before = font->atlas().version;
    ASSERT_TRUE(font->HasGlyph(U'Ω'));
    // A result of 1 needs a glyph that no earlier test in the process has baked into the shared
    // font. Adding this letter to another test's text could make the result 0.
    EXPECT_EQ(font->Prepare("Ω"), 1);
    EXPECT_TRUE(font->Glyph(U'Ω').visible);
    EXPECT_GT(font->atlas().version, before);
    uint64_t after = font->atlas().version;
    EXPECT_EQ(font->Prepare("Ω"), 0);
    // Neither a repeated Prepare nor a lookup of a baked glyph may raise the version; otherwise
    // the atlas would look changed when its pixels are the same.
    font->Glyph(U'Ω');
    EXPECT_EQ(font->atlas().version, after);
}

// Loading and laying out rasterise nothing (headless runs never pay for glyphs); the
// metrics before baking are the baked glyph's, so text lays out the same either way.
TEST(FontTest, LoadingBakesNothingAndMetricsNeedNoBaking) {
    // Loads a private copy instead of asking the library, so version 0 holds whatever the other
    // tests have baked.
    auto loaded = Font::Load(FontLibrary::fontDirectory() + "/DejaVuSans.ttf");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message();
    std::shared_ptr<Font> font = *loaded;
    EXPECT_EQ(font->atlas().version, 0u);
    struct Before {
        char32_t c;
        // Held by value, so the comparison below uses the metrics from before baking, whatever
        // Prepare does to the font's own entries.
        GlyphInfo g;
    };
    std::vector<Before> before;
    for (char32_t c : std::u32string(U"gQ|,.+25×é"))  before.push_back({c, font->Glyph(c)});
    EXPECT_EQ(font->atlas().version, 0u);
    for (const Before& b : before) EXPECT_FALSE(b.g.baked) << static_cast<int>(b.c);
    // All ten characters are different and visible, so each one counts as a new bake.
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
    // The switch is static and applies to every font, so it is turned off again at the end to keep
    // later tests from baking by accident. W was already looked up unbaked and V was never looked
    // up; both must come back baked.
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
    // Equal texture coordinates mean that the missing codepoint uses the same place in the atlas
    // as U+FFFD, the replacement character.
    EXPECT_EQ(g.uv0, font->Glyph(0xFFFD).uv0);
}

TEST(FontTest, KerningPullsPairsTogether) {
    const Font* font = FontLibrary::Default();
    ASSERT_NE(font, nullptr);
    EXPECT_LT(font->Kerning(U'A', U'V', 48.0f), 0.0f);
    // Kerning is proportional to the font size: doubling 48 to 96 doubles the pull. A pair without
    // kerning gives exactly 0.
    EXPECT_FLOAT_EQ(font->Kerning(U'A', U'V', 96.0f), 2.0f * font->Kerning(U'A', U'V', 48.0f));
    EXPECT_EQ(font->Kerning(U'H', U'H', 48.0f), 0.0f);
}

// Saved bakes: a fresh copy of a font takes the glyphs another copy baked, pixel for pixel,
// and goes on packing after them.
const std::string kRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Both faces are read from fixed paths, so the tests below need the DejaVu fonts installed there.
const std::string kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontBakesTest, AFreshFontTakesSavedGlyphsAndPacksAfterThem) {
    // Font::Load gives two independent objects for one file, where the library would return the
    // same pointer twice. A failed load becomes null through value_or.
    auto baked = Font::Load(kRegularFile).value_or(nullptr);
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->Prepare("Hello, 123 $"), 9);  // a repeated letter and spaces cost nothing
    const std::string bytes = baked->SaveBakes();

    auto fresh = Font::Load(kRegularFile).value_or(nullptr);
    ASSERT_TRUE(fresh->LoadBakes(bytes));
    EXPECT_EQ(fresh->atlas().pixels, baked->atlas().pixels);
    EXPECT_GT(fresh->atlas().version, 0u) << "the renderer must upload the taken atlas";
    EXPECT_EQ(fresh->Prepare("Hello, 123 $"), 0) << "nothing left to bake";
    // The space is in the list because it is saved as baked although it is not visible and Prepare
    // does not count it.
    for (char32_t c : {U'H', U'e', U'1', U'$', U' '}) {
        const GlyphInfo& a = baked->Glyph(c);
        const GlyphInfo& b = fresh->Glyph(c);
        EXPECT_EQ(b.advance, a.advance);
        EXPECT_EQ(b.uv0.x, a.uv0.x);
        EXPECT_EQ(b.uv1.y, a.uv1.y);
        EXPECT_EQ(b.size.x, a.size.x);
        EXPECT_EQ(b.visible, a.visible);
        EXPECT_TRUE(b.baked);
    }
    // A glyph baked afterwards goes where the baked copy would have put it, over no other.
    ASSERT_EQ(fresh->Prepare("Z"), 1);
    // Both copies bake Z on their own. Equal coordinates and equal pixels show that the packing
    // position was restored along with the glyphs.
    ASSERT_EQ(baked->Prepare("Z"), 1);
    EXPECT_EQ(fresh->Glyph(U'Z').uv0.x, baked->Glyph(U'Z').uv0.x);
    EXPECT_EQ(fresh->Glyph(U'Z').uv1.y, baked->Glyph(U'Z').uv1.y);
    EXPECT_EQ(fresh->atlas().pixels, baked->atlas().pixels);
    // A font that has baked already keeps its own atlas.
    EXPECT_FALSE(fresh->LoadBakes(bytes));
}

TEST(FontBakesTest, BytesOfAnotherFontOrDamagedOnesAreRefusedAndChangeNothing) {
    auto regular = Font::Load(kRegularFile).value_or(nullptr);
    auto bold = Font::Load(kBoldFile).value_or(nullptr);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    regular->Prepare("Size x3");
    const std::string good = regular->SaveBakes();
    // Sizes in bytes of the saved header and of one glyph record; the cases below build their
    // offsets from them. A record starts with its codepoint, followed by the advance at 4, a
    // texture coordinate at 24 and the visible flag at 40. That coordinate in the second record is
    // therefore at 48 + 44 + 24 = 116. A change to the saved layout means changing these numbers
    // and offsets too.
    const size_t header = 48, glyph = 44;
    ASSERT_GT(good.size(), header + glyph);
    // Returns a copy of the good bytes with one value overwritten. The type of the value decides
    // how many bytes change, which is why the cases spell out int32_t or uint64_t. Nothing checks
    // the range, so the offset plus that size must stay within the data.
    auto with = [&](size_t at, auto value) {
        std::string b = good;
        std::memcpy(b.data() + at, &value, sizeof value);
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
    } kCases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, header - 1)},
        {"cut in the glyphs", good.substr(0, header + glyph + 3)},
        {"cut in the atlas", good.substr(0, good.size() - 1)},
        {"one byte too many", good + "x"},
        {"another magic", with(0, 'C')},
        {"another font file", with(8, uint64_t{42})},
        {"another bake size", with(16, 47.0f)},
        {"another spread", with(20, int32_t{5})},
        {"the pen outside the atlas", with(28, int32_t{5000})},
        {"rows that do not match the pen", with(44, uint32_t{1024})},
        {"a glyph count past the bytes", with(40, uint32_t{1000})},
        {"a codepoint past Unicode", with(header, uint32_t{0x110000})},
        {"a texture coordinate outside the atlas", with(header + glyph + 24, 1.5f)},  // the first glyph is a space
        {"a visible flag that is neither", with(header + 40, uint32_t{7})},
        {"an advance that is not a number", with(header + 4, std::numeric_limits<float>::quiet_NaN())},
    };
    for (const auto& c : kCases) {
        // Each case gets its own font: once a font has taken glyphs it refuses further bytes, so
        // one wrongly accepted case would hide the result of the later ones.
        auto fresh = Font::Load(kRegularFile).value_or(nullptr);
        EXPECT_FALSE(fresh->LoadBakes(c.bytes)) << c.what;
        EXPECT_TRUE(fresh->atlas().pixels.empty()) << c.what;
        EXPECT_EQ(fresh->atlas().version, 0u) << c.what;
        EXPECT_FALSE(fresh->Glyph(U'S').baked) << c.what;
    }
    // The bold font has baked nothing yet, so the refusal comes from the bytes and not from an
    // atlas already in use.
    EXPECT_FALSE(bold->LoadBakes(good)) << "bakes of the regular face do not fit the bold one";
    // The two glyph tables are read the same way: a duplicated codepoint is refused too.
    std::string twice = good;
    // Copies the four codepoint bytes of the first record over those of the second, so two records
    // claim the same character.
    std::memcpy(twice.data() + header + glyph, twice.data() + header, 4);
    EXPECT_FALSE(Font::Load(kRegularFile).value_or(nullptr)->LoadBakes(twice));
    // Shows that the refusals above come from the edits and not from a fault in the bytes they
    // started from.
    EXPECT_TRUE(Font::Load(kRegularFile).value_or(nullptr)->LoadBakes(good)) << "the unchanged bytes load";
}

// The library keeps what fonts baked in its cache folder and gives it to a font loaded later;
// a link planted in place of a cache file is not followed.
TEST(FontBakesTest, TheLibraryKeepsBakesBetweenLoads) {
    namespace fs = std::filesystem;
    testing::TempDir fonts, cache;
    // One font file under three names gives three library entries, so each Get below does a fresh
    // load instead of returning a cached font.
    for (const char* name : {"CacheA", "CacheB", "CacheC"})
        fs::copy_file(kRegularFile, fonts.path() / (std::string(name) + ".ttf"));
    // The folders are static settings of the library, so the old font folder is kept to be put
    // back at the end.
    const std::string oldDirectory = FontLibrary::fontDirectory();
    FontLibrary::SetFontDirectory(fonts.path().string());
    FontLibrary::SetBakeCacheDirectory(cache.path());

    const Font* a = FontLibrary::Get("CacheA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FontLibrary::SaveBakes(), "");
    EXPECT_FALSE(fs::exists(cache.path() / "glyphs-CacheA.bin")) << "nothing baked, nothing kept";
    a->Prepare("Level 7");
    EXPECT_EQ(FontLibrary::SaveBakes(), "");
    ASSERT_TRUE(fs::is_regular_file(cache.path() / "glyphs-CacheA.bin"));
    const auto written = fs::last_write_time(cache.path() / "glyphs-CacheA.bin");

    // The same font file under another name takes the kept glyphs.
    fs::copy_file(cache.path() / "glyphs-CacheA.bin", cache.path() / "glyphs-CacheB.bin");
    // The cache file has to be in place before this first Get, since a font takes kept glyphs when
    // it is loaded. The 0 from Prepare shows that they all came from the file.
    const Font* b = FontLibrary::Get("CacheB");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Prepare("Level 7"), 0);
    EXPECT_EQ(b->atlas().pixels, a->atlas().pixels);

    // The link points at bytes that CacheB has just accepted for the same font file, so only its
    // being a link can explain why CacheC starts empty. Prepare then bakes L, e, v, l and 7.
    fs::create_symlink(cache.path() / "glyphs-CacheA.bin", cache.path() / "glyphs-CacheC.bin");
    const Font* c = FontLibrary::Get("CacheC");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->atlas().pixels.empty());
    EXPECT_EQ(c->Prepare("Level 7"), 5);

    // Saving again writes only what changed: A did not.
    EXPECT_EQ(FontLibrary::SaveBakes(), "");
    // The unchanged time proves two things: A was not saved again, and saving C did not write
    // through the link into A's file.
    EXPECT_EQ(fs::last_write_time(cache.path() / "glyphs-CacheA.bin"), written);
    EXPECT_FALSE(fs::is_symlink(cache.path() / "glyphs-CacheC.bin"))
        << "the planted link is replaced, not written through";
    EXPECT_TRUE(fs::is_regular_file(cache.path() / "glyphs-CacheC.bin"));

    // A folder that cannot be written to is reported, and leaves nothing behind.
    FontLibrary::SetBakeCacheDirectory(cache.path() / "gone");
    // Bakes a glyph that is not saved yet, so that SaveBakes has something to write and runs into
    // the folder that does not exist.
    c->Prepare("Q");
    EXPECT_NE(FontLibrary::SaveBakes().find("cannot write " + (cache.path() / "gone").string()), std::string::npos);
    EXPECT_FALSE(fs::exists(cache.path() / "gone"));

    FontLibrary::SetBakeCacheDirectory({});
    FontLibrary::SetFontDirectory(oldDirectory);
}

}  // namespace
}  // namespace bz
