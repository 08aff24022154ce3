#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

#include "engine/text/text_layout.h"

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

bool gBakeOnUse = false;

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot open the font file");
    const std::streamoff size = in.tellg();
    std::vector<unsigned char> data(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    if (size < 0 || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return fail("cannot read the font file");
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
    // The atlas's texels are made with the first glyph baked: a headless run draws none.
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

void Font::SetBakeOnUse(bool on) { gBakeOnUse = on; }
bool Font::bakeOnUse() { return gBakeOnUse; }

const GlyphInfo& Font::Glyph(char32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    GlyphInfo& g = it != glyphs_.end() ? it->second : Measure(codepoint);
    if (!g.baked && gBakeOnUse) Bake(g, codepoint);
    return g;
}

int Font::Prepare(std::string_view utf8) const {
    int baked = 0;
    for (char32_t c : DecodeUtf8(utf8)) {
        auto it = glyphs_.find(c);
        GlyphInfo& g = it != glyphs_.end() ? it->second : Measure(c);
        if (g.baked) continue;
        Bake(g, c);
        ++baked;
    }
    return baked;
}

// The glyph's metrics without rasterising it: the distance field's box is the glyph's
// bitmap box grown by the spread on every side (as stbtt_GetGlyphSDF makes it).
GlyphInfo& Font::Measure(char32_t codepoint) const {
    Impl& impl = *impl_;
    int glyph = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(codepoint));
    if (glyph == 0 && codepoint != 0xFFFD) {
        // Missing from the font: show the replacement character's box (or the .notdef glyph).
        // The copy is baked and re-copied with it (Bake of a missing codepoint bakes 0xFFFD).
        GlyphInfo copy = Measure(0xFFFD);
        return glyphs_[codepoint] = copy;
    }
    GlyphInfo g;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl.info, glyph, &advance, &lsb);
    g.advance = advance * impl.bakeScale;
    g.baked = true;
    if (!stbtt_IsGlyphEmpty(&impl.info, glyph)) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&impl.info, glyph, impl.bakeScale, impl.bakeScale, 0.0f, 0.0f, &x0, &y0, &x1,
                                        &y1);
        if (x1 > x0 && y1 > y0) {
            x0 -= kSdfSpread;
            y0 -= kSdfSpread;
            x1 += kSdfSpread;
            y1 += kSdfSpread;
            // The bitmap's rows run top-down; quads are y up.
            g.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
            g.size = {static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)};
            g.visible = true;
            g.baked = false;
        }
    }
    return glyphs_[codepoint] = g;
}

void Font::Bake(GlyphInfo& g, char32_t codepoint) const {
    Impl& impl = *impl_;
    if (g.baked) return;
    int glyph = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(codepoint));
    if (glyph == 0 && codepoint != 0xFFFD) {
        GlyphInfo& replacement = glyphs_.count(0xFFFD) ? glyphs_.at(0xFFFD) : Measure(0xFFFD);
        Bake(replacement, 0xFFFD);
        g = replacement;
        return;
    }
    g.baked = true;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&impl.info, impl.bakeScale, glyph, kSdfSpread, 128, 128.0f / kSdfSpread, &w, &h, &xoff, &yoff);
    bool placed = false;
    if (sdf && w > 0 && h > 0) {
        if (atlas_.pixels.empty()) atlas_.pixels.assign(static_cast<size_t>(atlas_.width) * atlas_.height, 0);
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
            g.offset = {static_cast<float>(xoff), static_cast<float>(-(yoff + h))};
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            g.uv0 = {impl.penX / W, (impl.penY + h) / H};
            g.uv1 = {(impl.penX + w) / W, impl.penY / H};
            impl.penX += w + 1;
            impl.rowHeight = std::max(impl.rowHeight, h);
            ++atlas_.version;
            placed = true;
        }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    g.visible = placed;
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
