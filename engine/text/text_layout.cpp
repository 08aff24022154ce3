/*
 * Turns UTF-8 text into positioned glyph quads. The text is decoded and stripped of control
 * characters by Printable, split into measured lines by BreakLines, and then LayoutText aligns
 * each line in the box and walks a pen along it, while MeasureText stops at the line widths.
 * Widths and pen steps both come from Font::Glyph and Font::Kerning, and the two must keep adding
 * them up alike or aligned lines drift. Asking for a glyph can also bake it when bake-on-use is
 * on.
 */
#include "engine/text/text_layout.h"

#include <algorithm>

#include "engine/text/font.h"

namespace bz {

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Checked before any continuation byte is read, so a sequence cut off at the end of the
        // text is not read past. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        bool ok = i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Only the first byte is skipped, so decoding resumes at the very next one; a cut-off E2
        // 82 yields two U+FFFD.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {

// Codepoints to lay out: tabs read as spaces, other control characters (a file's "\r") draw nothing.
std::u32string Printable(std::string_view text) {
    std::u32string cps = DecodeUtf8(text);
    for (char32_t& c : cps)
        if (c == U'\t') c = U' ';
    // Has to run after the tab replacement, since a tab is itself below 0x20. Newlines stay for
    // BreakLines to split on.
    std::erase_if(cps, [](char32_t c) { return (c < 0x20 && c != U'\n') || c == 0x7F; });
    return cps;
}

struct Line {
    size_t begin = 0;  // into the codepoints
    size_t end = 0;
    float width = 0.0f;
};

float Advance(const Font& font, char32_t c, float scale) { return font.Glyph(c).advance * scale; }

float RunWidth(const Font& font, const std::u32string& cps, size_t begin, size_t end, float size) {
    float scale = size / Font::kBakeSize;
    float w = 0.0f;
    for (size_t i = begin; i < end; ++i) {
        w += Advance(font, cps[i], scale);
        // Kerning counts only between two glyphs of the same run, never across a line break.
        if (i + 1 < end) w += font.Kerning(cps[i], cps[i + 1], size);
    }
    return w;
}

std::vector<Line> BreakLines(const Font& font, const std::u32string& cps, float size, bool wrap, float maxWidth) {
    std::vector<Line> lines;
    size_t start = 0;
    // The loop runs one past the end to close the last paragraph, so empty text gives one empty
    // line and a trailing newline adds another.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != U'\n') continue;
        // One paragraph [start, i): wrap greedily at spaces when asked.
        size_t lineStart = start;
        if (wrap && maxWidth > 0.0f) {
            size_t lastSpace = std::u32string::npos;
            for (size_t j = start; j < i; ++j) {
                if (cps[j] == U' ') lastSpace = j;
                // A line breaks at its last space once a non-space character passes maxWidth. With
                // characters 10 wide and a limit of 55, "aa bb cc" breaks at the first c: "aa bb"
                // is 50 wide, the space is dropped and "cc" follows. A word without a space before
                // it on the line is not split and may overflow.
                if (lastSpace != std::u32string::npos && lastSpace > lineStart &&
                    RunWidth(font, cps, lineStart, j + 1, size) > maxWidth && cps[j] != U' ') {
                    lines.push_back({lineStart, lastSpace, RunWidth(font, cps, lineStart, lastSpace, size)});
                    lineStart = lastSpace + 1;
                    lastSpace = std::u32string::npos;
                }
            }
        }
        lines.push_back({lineStart, i, RunWidth(font, cps, lineStart, i, size)});
        start = i + 1;
    }
    return lines;
}

}  // namespace

Vec2 MeasureText(const Font& font, std::string_view text, float size) {
    std::u32string cps = Printable(text);
    std::vector<Line> lines = BreakLines(font, cps, size, false, 0.0f);
    float w = 0.0f;
    for (const Line& l : lines) w = std::max(w, l.width);
    return {w, static_cast<float>(lines.size()) * font.LineHeight(size)};
}

TextLayout LayoutText(const Font& font, std::string_view text, float size, TextAlignment alignment, const Rect& box,
                      const TextLayoutOptions& options) {
    TextLayout out;
    if (size <= 0.0f) return out;
    std::u32string cps = Printable(text);
    std::vector<Line> lines = BreakLines(font, cps, size, options.wrap, box.width);
    out.lineCount = static_cast<int>(lines.size());

    float lineStep = font.LineHeight(size) * options.lineSpacing;
    float blockHeight = lineStep * static_cast<float>(lines.size());
    // Relies on the enumeration running row by row from 0: value 5 is column 2, row 1, so middle
    // right.
    int column = static_cast<int>(alignment) % 3;  // left, centre, right
    int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    // In a box from y 0 to 100, a block 40 high gets its top at 100, 70 or 40.
    float top = row == 0 ? box.yMax() : (row == 1 ? box.center().y + blockHeight * 0.5f : box.y + blockHeight);

    float scale = size / Font::kBakeSize;
    float minX = 0.0f, maxW = 0.0f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = column == 0 ? box.x : (column == 1 ? box.center().x - line.width * 0.5f : box.xMax() - line.width);
        if (li == 0 || x < minX) minX = x;
        maxW = std::max(maxW, x + line.width);
        float baseline = top - static_cast<float>(li) * lineStep - font.Ascent(size);
        for (size_t i = line.begin; i < line.end; ++i) {
            const GlyphInfo& g = font.Glyph(cps[i]);
            // Blank glyphs add no quad but still move the pen. Quads take the texture coordinates
            // the glyph has now, so glyphs need to be baked before a layout that will be drawn.
            if (g.visible) {
                GlyphQuad q;
                q.rect = {x + g.offset.x * scale, baseline + g.offset.y * scale, g.size.x * scale, g.size.y * scale};
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                out.glyphs.push_back(q);
            }
            x += g.advance * scale;
            if (i + 1 < line.end) x += font.Kerning(cps[i], cps[i + 1], size);
        }
    }
    out.bounds = {minX, top - blockHeight, maxW - minX, blockHeight};
    return out;
}

}  // namespace bz
