// UI text inside its object's UiRect, in the font named by `font` (bold picks the font's
// "-Bold" face). fontSize is in canvas units (reference pixels), from the lowest descender
// to the highest ascender; it scales with the canvas.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/text/text_layout.h"

namespace bz {

class Font;

class Text : public Component {
public:
    float fontSize = 48.0f;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    std::string fontName = "DejaVuSans";
    bool bold = false;
    bool wrap = false;          // break lines at spaces to fit the rectangle's width
    float lineSpacing = 1.0f;   // multiple of the font's line height
    bool bestFit = false;       // shrink (down to minFontSize) until the text fits the rectangle
    float minFontSize = 10.0f;
    ColorRGBA shadowColor = ColorRGBA::Clear();  // a drop shadow behind the text; alpha 0 draws none
    Vec2 shadowOffset{3.0f, -3.0f};              // canvas units

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    const ColorRGBA& color() const { return color_; }
    void SetColor(const ColorRGBA& c) { color_ = c; }

    // The face to draw with: fontName (plus "-Bold" when bold), else the default font.
    const Font* font() const;
    // The size the text is drawn at inside a rectangle of this size (bestFit applied).
    float FittedSize(Vec2 rectSize) const;

    static void Reflect(TypeBuilder<Text>& t);

private:
    friend class UiSystem;
    // The latest layout, reused while nothing it depends on changes.
    struct LayoutCache {
        std::string text;
        const Font* font = nullptr;
        uint64_t atlasVersion = 0;  // the glyphs' atlas places change when glyphs are baked
        float size = 0.0f;
        Rect box;
        TextAlignment alignment = TextAlignment::MiddleCenter;
        TextLayoutOptions options;
        TextLayout layout;
    };
    const TextLayout& CachedLayout(const Font& font, float size, const Rect& box);

    LayoutCache cache_;
    std::string text_;
    ColorRGBA color_ = ColorRGBA::White();
};

}  // namespace bz
