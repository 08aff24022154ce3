#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

namespace bz {

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float bakeScale = 1.0f;  // font units to bake-size pixels
    int ascent = 0;          // font units
    int descent = 0;
    int lineGap = 0;
    // Shelf packer: glyphs go left to right in rows of the tallest glyph so far.
    int penX = 1;
    int penY = 1;
    int rowHeight = 0;
    std::unordered_map<uint64_t, float> kerning;  // glyph pair to font units
    GlyphInfo missing;                            // for codepoints the atlas cannot hold
};

namespace {

// What every font bakes at load; anything else is baked on first use.
constexpr char32_t kPreloaded[] = {0x2026, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x00D7, 0xFFFD};

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the font file");
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12) return fail("not a TrueType font");

    std::shared_ptr<Font> font(new Font());
    Impl& impl = *font->impl_;
    impl.data = std::move(data);
    int offset = stbtt_GetFontOffsetForIndex(impl.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) return fail("not a TrueType font");
    stbtt_GetFontVMetrics(&impl.info, &impl.ascent, &impl.descent, &impl.lineGap);
    if (impl.ascent - impl.descent <= 0) return fail("the font has no vertical metrics");
    impl.bakeScale = kBakeSize / static_cast<float>(impl.ascent - impl.descent);

    font->atlas_.width = kAtlasSize;
    font->atlas_.height = kAtlasSize;
    font->atlas_.pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    for (char32_t c = 32; c < 127; ++c) font->Glyph(c);
    for (char32_t c : kPreloaded) font->Glyph(c);
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    font->name = file.size() > 4 && file.ends_with(".ttf") ? file.substr(0, file.size() - 4) : file;
    return font;
}

float Font::Ascent(float size) const {
    return impl_->ascent * size / static_cast<float>(impl_->ascent - impl_->descent);
}

float Font::Descent(float size) const {
    return impl_->descent * size / static_cast<float>(impl_->ascent - impl_->descent);
}

float Font::LineHeight(float size) const {
    return (impl_->ascent - impl_->descent + impl_->lineGap) * size / static_cast<float>(impl_->ascent - impl_->descent);
}

bool Font::HasGlyph(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

const GlyphInfo& Font::Glyph(char32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    if (!Bake(codepoint)) return impl_->missing;
    return glyphs_.at(codepoint);
}

bool Font::Bake(char32_t codepoint) const {
    Impl& impl = *impl_;
    int glyph = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(codepoint));
    if (glyph == 0 && codepoint != 0xFFFD) {
        // Missing from the font: show the replacement character's box (or the .notdef glyph).
        const GlyphInfo& replacement = Glyph(0xFFFD);
        glyphs_[codepoint] = replacement;
        return true;
    }
    GlyphInfo g;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl.info, glyph, &advance, &lsb);
    g.advance = advance * impl.bakeScale;

    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = nullptr;
    if (!stbtt_IsGlyphEmpty(&impl.info, glyph))
        sdf = stbtt_GetGlyphSDF(&impl.info, impl.bakeScale, glyph, kSdfSpread, 128, 128.0f / kSdfSpread, &w, &h, &xoff,
                                &yoff);
    if (sdf && w > 0 && h > 0) {
        if (impl.penX + w + 1 > atlas_.width) {
            impl.penX = 1;
            impl.penY += impl.rowHeight + 1;
            impl.rowHeight = 0;
        }
        if (impl.penY + h + 1 <= atlas_.height && w + 2 <= atlas_.width) {
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    atlas_.pixels[static_cast<size_t>(impl.penY + row) * atlas_.width + impl.penX + col] =
                        sdf[row * w + col];
            float W = static_cast<float>(atlas_.width), H = static_cast<float>(atlas_.height);
            // The bitmap's rows run top-down; quads are y up.
            g.offset = {static_cast<float>(xoff), static_cast<float>(-(yoff + h))};
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            g.uv0 = {impl.penX / W, (impl.penY + h) / H};
            g.uv1 = {(impl.penX + w) / W, impl.penY / H};
            g.visible = true;
            impl.penX += w + 1;
            impl.rowHeight = std::max(impl.rowHeight, h);
            ++atlas_.version;
        }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    glyphs_[codepoint] = g;
    return true;
}

float Font::Kerning(char32_t left, char32_t right, float size) const {
    Impl& impl = *impl_;
    int a = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(left));
    int b = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(right));
    if (a == 0 || b == 0) return 0.0f;
    uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
    auto it = impl.kerning.find(key);
    float units;
    if (it != impl.kerning.end()) {
        units = it->second;
    } else {
        units = static_cast<float>(stbtt_GetGlyphKernAdvance(&impl.info, a, b));
        impl.kerning.emplace(key, units);
    }
    return units * size / static_cast<float>(impl.ascent - impl.descent);
}

}  // namespace bz
