// Measuring and laying out a line or a paragraph of UTF-8 text into glyph quads, for UI
// text (screen pixels) and world-space text (world units): the quads come out in the
// units of `size` and of the box, y up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/text/rect.h"

namespace bz {

class Font;

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct GlyphQuad {
    Rect rect;  // in the box's units, y up
    Vec2 uv0;   // atlas coordinate at rect's lower-left corner
    Vec2 uv1;   // atlas coordinate at rect's upper-right corner
};

struct TextLayoutOptions {
    bool wrap = false;         // break lines at spaces to fit the box's width
    float lineSpacing = 1.0f;  // multiple of the font's line height
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    Rect bounds;         // the laid-out lines (advance widths by line height), in box units
    int lineCount = 0;
};

// Width (widest line) and height (lines × line height) of the text at pixel size `size`.
// "\n" breaks lines, a tab counts as a space, other control characters are skipped; invalid
// UTF-8 bytes count as U+FFFD.
Vec2 MeasureText(const Font& font, std::string_view text, float size);

// Places the text inside the box by alignment; text larger than the box overflows it
// around the aligned edge (centre, top, ...), it is never clipped.
TextLayout LayoutText(const Font& font, std::string_view text, float size, TextAlignment alignment, const Rect& box,
                      const TextLayoutOptions& options = {});

// Decodes UTF-8 into codepoints (U+FFFD for each invalid byte).
std::u32string DecodeUtf8(std::string_view text);

}  // namespace bz
