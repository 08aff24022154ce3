/*
 * Measures and lays out short strings in the default font, and decodes UTF-8, checking mostly
 * relations between results (three times the size, two widths plus kerning) so that few glyph
 * metrics are written down. The fixture fetches the shared font before each test that uses it.
 * Boxes and bounds are rectangles with y growing upward, so upper text sits against the box's
 * yMax.
 */
#include <gtest/gtest.h>

#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"

namespace bz {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = FontLibrary::Default();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can
        // dereference font without checking it.
        ASSERT_NE(font, nullptr) << "fonts-dejavu-core is not installed";
    }
    const Font* font = nullptr;
};

TEST_F(TextLayoutTest, MeasureGrowsWithTextAndSize) {
    float previous = 0.0f;
    for (const char* s : {"1", "12", "123", "123/456", "123/456 coins!"}) {
        float w = MeasureText(*font, s, 40.0f).x;
        EXPECT_GT(w, previous) << s;
        previous = w;
    }
    Vec2 small = MeasureText(*font, "Level 12", 20.0f);
    Vec2 big = MeasureText(*font, "Level 12", 60.0f);
    // 60 / 20 = 3: widths scale linearly with the size, with no rounding of glyphs to whole
    // pixels.
    EXPECT_NEAR(big.x, 3.0f * small.x, 0.01f);
    EXPECT_NEAR(big.y, 3.0f * small.y, 0.01f);
    EXPECT_EQ(MeasureText(*font, "", 40.0f).x, 0.0f);
}

TEST_F(TextLayoutTest, MeasureUsesKerning) {
    float a = MeasureText(*font, "A", 50.0f).x;
    float v = MeasureText(*font, "V", 50.0f).x;
    float av = MeasureText(*font, "AV", 50.0f).x;
    EXPECT_LT(av, a + v - 1.0f);
    // Kerning for this pair is negative, so it is added, not subtracted.
    EXPECT_NEAR(av, a + v + font->Kerning(U'A', U'V', 50.0f), 1e-3f);
}

TEST_F(TextLayoutTest, MeasureCountsLines) {
    Vec2 one = MeasureText(*font, "Tap to play", 40.0f);
    Vec2 two = MeasureText(*font, "Tap to\nplay", 40.0f);
    EXPECT_NEAR(one.y, font->LineHeight(40.0f), 1e-3f);
    EXPECT_NEAR(two.y, 2.0f * one.y, 1e-3f);
    // The block is as wide as its widest line, not the sum of its lines.
    EXPECT_LT(two.x, one.x);
    EXPECT_NEAR(font->Ascent(40.0f) - font->Descent(40.0f), 40.0f, 1e-3f);
    // Windows line ends and tabs from a file.
    EXPECT_EQ(MeasureText(*font, "Tap to\r\nplay", 40.0f), two);
    // A tab advances like a single space, not to a tab stop.
    EXPECT_EQ(MeasureText(*font, "a\tb", 40.0f), MeasureText(*font, "a b", 40.0f));
    EXPECT_EQ(LayoutText(*font, "\r\x01", 40.0f, TextAlignment::UpperLeft, {}).glyphs.size(), 0u);
}

struct AlignCase {
    TextAlignment alignment;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 upper, 1 middle, 2 lower
};

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheBox) {
    const Rect box{100.0f, 200.0f, 600.0f, 300.0f};
    const AlignCase cases[] = {
        {TextAlignment::UpperLeft, 0, 0},   {TextAlignment::UpperCenter, 1, 0}, {TextAlignment::UpperRight, 2, 0},
        {TextAlignment::MiddleLeft, 0, 1},  {TextAlignment::MiddleCenter, 1, 1}, {TextAlignment::MiddleRight, 2, 1},
        {TextAlignment::LowerLeft, 0, 2},   {TextAlignment::LowerCenter, 1, 2}, {TextAlignment::LowerRight, 2, 2},
    };
    Vec2 size = MeasureText(*font, "Score: 1234", 50.0f);
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        TextLayout t = LayoutText(*font, "Score: 1234", 50.0f, c.alignment, box);
        EXPECT_NEAR(t.bounds.width, size.x, 1e-3f);
        EXPECT_NEAR(t.bounds.height, size.y, 1e-3f);
        // The box runs from 100 to 700 in x and from 200 to 500 in y. Middle-centre text is
        // centred on (400, 350); upper text starts at 500 minus its height, because a rectangle's
        // y is its lower edge.
        float expectX = c.column == 0 ? box.x : (c.column == 1 ? box.center().x - size.x / 2 : box.xMax() - size.x);
        float expectY = c.row == 0 ? box.yMax() - size.y : (c.row == 1 ? box.center().y - size.y / 2 : box.y);
        EXPECT_NEAR(t.bounds.x, expectX, 1e-3f);
        EXPECT_NEAR(t.bounds.y, expectY, 1e-3f);
        // Glyph ink stays inside the laid-out block, give or take the distance field's margin.
        float margin = Font::kSdfSpread * 50.0f / Font::kBakeSize + 1.0f;
        for (const GlyphQuad& q : t.glyphs) {
            EXPECT_GE(q.rect.x, t.bounds.x - margin);
            EXPECT_LE(q.rect.xMax(), t.bounds.xMax() + margin);
            EXPECT_GE(q.rect.y, t.bounds.y - margin);
            EXPECT_LE(q.rect.yMax(), t.bounds.yMax() + margin);
        }
    }
}

TEST_F(TextLayoutTest, QuadsOnlyForInkAndInReadingOrder) {
    // Laying out bakes nothing by itself, so the glyphs are baked first to give the texture
    // coordinates checked below.
    font->Prepare("+25 x 3");
    // The box is far smaller than the text; it serves as an anchor and clips nothing.
    TextLayout t = LayoutText(*font, "+25 x 3", 64.0f, TextAlignment::MiddleCenter, {-1, -1, 2, 2});
    EXPECT_EQ(t.glyphs.size(), 5u);  // spaces draw nothing
    for (size_t i = 1; i < t.glyphs.size(); ++i) EXPECT_GT(t.glyphs[i].rect.x, t.glyphs[i - 1].rect.x);
    for (const GlyphQuad& q : t.glyphs) {
        EXPECT_GT(q.rect.width, 0.0f);
        EXPECT_GE(q.uv0.x, 0.0f);
        EXPECT_LE(q.uv1.x, 1.0f);
        EXPECT_LT(q.uv0.x, q.uv1.x);
    }
    EXPECT_TRUE(LayoutText(*font, "   ", 64.0f, TextAlignment::UpperLeft, {}).glyphs.empty());
    EXPECT_TRUE(LayoutText(*font, "abc", 0.0f, TextAlignment::UpperLeft, {}).glyphs.empty());
}

TEST_F(TextLayoutTest, WorldUnitsWorkLikePixels) {
    // World-space text: size 1 unit, box centred on the origin.
    TextLayout t = LayoutText(*font, "+25", 1.0f, TextAlignment::MiddleCenter, {0, 0, 0, 0});
    EXPECT_NEAR(t.bounds.center().x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.bounds.center().y, 0.0f, 1e-4f);
    EXPECT_NEAR(t.bounds.height, font->LineHeight(1.0f), 1e-4f);
}

TEST_F(TextLayoutTest, WrapBreaksAtSpacesToFitTheWidth) {
    const char* text = "Collect coins to unlock new skins for your runner";
    // Wide enough for the first three words with one unit to spare, so rounding cannot push the
    // third one down.
    float width = MeasureText(*font, "Collect coins to", 40.0f).x + 1.0f;
    TextLayoutOptions wrap;
    wrap.wrap = true;
    TextLayout t = LayoutText(*font, text, 40.0f, TextAlignment::UpperLeft, {0, 0, width, 400}, wrap);
    EXPECT_GE(t.lineCount, 3);
    EXPECT_LE(t.bounds.width, width);
    TextLayout unwrapped = LayoutText(*font, text, 40.0f, TextAlignment::UpperLeft, {0, 0, width, 400});
    EXPECT_EQ(unwrapped.lineCount, 1);
    // A word longer than the box stays whole on its own line.
    TextLayout longWord = LayoutText(*font, "a Supercalifragilistic b", 40.0f, TextAlignment::UpperLeft,
                                     {0, 0, 60, 400}, wrap);
    EXPECT_EQ(longWord.lineCount, 3);
    // 1 + 20 + 1 letters; the spaces at the breaks draw nothing.
    EXPECT_EQ(longWord.glyphs.size(), 22u);
}

TEST(Utf8Test, DecodesAndReplacesInvalidBytes) {
    EXPECT_EQ(DecodeUtf8("A\xC3\xA9\xE2\x80\xA6"), std::u32string(U"Aé…"));
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), std::u32string(U"\U0001F600"));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape. The decoder replaces the bad byte and carries on with the next one.
    EXPECT_EQ(DecodeUtf8("a\xFF" "b"), std::u32string(U"a\uFFFDb"));
    EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string(U"\uFFFD"));                  // cut short at the end
    // A malformed sequence like these gives one U+FFFD per byte: two for this pair and three for
    // the surrogate below.
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));        // overlong '/'
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));  // surrogate
    EXPECT_EQ(DecodeUtf8(""), std::u32string());
}

}  // namespace
}  // namespace bz
