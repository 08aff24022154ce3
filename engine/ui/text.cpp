#include "engine/ui/text.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/text/font.h"
#include "engine/text/font_library.h"

namespace bz {

const Font* Text::font() const {
    std::string name = fontName;
    // A name that already ends in the suffix does not get it twice.
    if (bold && !name.ends_with("-Bold")) name += "-Bold";
    if (const Font* f = FontLibrary::Get(name)) return f;
    return FontLibrary::Default(bold);
}

float Text::FittedSize(Vec2 rectSize) const {
    if (!bestFit) return fontSize;
    const Font* f = font();
    if (!f || text_.empty()) return fontSize;
    Vec2 measured = MeasureText(*f, text_, fontSize);
    float fit = 1.0f;
    // Wrapped text is broken to fit the width, so only unwrapped text shrinks for it.
    if (!wrap && measured.x > rectSize.x && measured.x > 0.0f) fit = std::min(fit, rectSize.x / measured.x);
    // MeasureText takes no line spacing, so it is applied here.
    float height = measured.y * lineSpacing;
    // The tighter limit wins: size 48 measuring 400 × 60 in a 200 × 50 rectangle gives 0.5 and
    // 0.83, so 24.
    if (height > rectSize.y && height > 0.0f) fit = std::min(fit, rectSize.y / height);
    // The minimum beats the fit, so long text can still overflow.
    return std::max(minFontSize, fontSize * fit);
}

const TextLayout& Text::CachedLayout(const Font& f, float size, const Rect& box) {
    TextLayoutOptions options;
    options.wrap = wrap;
    options.lineSpacing = lineSpacing;
    LayoutCache& c = cache_;
    // The quads hold atlas coordinates, so a new atlas version makes them stale even when the text
    // is unchanged.
    bool same = c.font == &f && c.atlasVersion == f.atlas().version && c.size == size && c.box == box && c.alignment == alignment &&
                c.options.wrap == options.wrap && c.options.lineSpacing == options.lineSpacing &&
                c.text == text_;
    if (!same) {
        c.layout = LayoutText(f, text_, size, alignment, box, options);
        c.text = text_;
        c.font = &f;
        // Read after the layout, so that glyphs baked during it would not force another rebuild
        // next time.
        c.atlasVersion = f.atlas().version;
        c.size = size;
        c.box = box;
        c.alignment = alignment;
        c.options = options;
    }
    // This refers into the cache, and the next rebuild overwrites it.
    return c.layout;
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Base<Component>()
        .Field("text", &Text::text_)
        .Field("color", &Text::color_)
        .Field("fontSize", &Text::fontSize, Range(1, 1000, "canvas units"))
        .Field("alignment", &Text::alignment)
        .Field("font", &Text::fontName)
        .Field("bold", &Text::bold)
        .Field("wrap", &Text::wrap)
        .Field("lineSpacing", &Text::lineSpacing, Range(0.1, 10))
        .Field("bestFit", &Text::bestFit)
        .Field("minFontSize", &Text::minFontSize, Range(1, 1000, "canvas units"))
        .Field("shadowColor", &Text::shadowColor)
        .Field("shadowOffset", &Text::shadowOffset);
}

}  // namespace bz
