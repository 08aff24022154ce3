// A TrueType font and its glyph atlas: signed distance fields baked with stb_truetype
// into one single-channel bitmap, so the same atlas draws crisp text at any size.
//
// Atlas: pixels row-major, row 0 first (upload as-is; v = 0 is row 0). Each texel holds
// the distance to the glyph's outline: 0.5 (128) on the edge, more inside, less outside,
// reaching 0 at kSdfSpread atlas pixels outside. Draw with linear filtering and
//   alpha = smoothstep(0.5 - w, 0.5 + w, texel)   with w = clamp(fwidth(texel) * 0.75, 0.01, 0.25)
// Glyphs missing from the atlas are added on first use; version() then changes, and the
// renderer re-uploads the bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.h"
#include "engine/math/vec.h"

namespace bz {

struct FontAtlas {
    std::vector<uint8_t> pixels;  // width * height, one byte per texel
    int width = 0;
    int height = 0;
    uint64_t version = 0;  // changes whenever pixels change
};

// Metrics of one glyph, in pixels of the atlas's bake size.
struct GlyphInfo {
    float advance = 0.0f;   // pen movement after the glyph
    Vec2 offset;            // quad's lower-left corner relative to the pen on the baseline
    Vec2 size;              // quad size (includes the distance field's spread)
    Vec2 uv0;               // texture coordinate at the quad's lower-left corner
    Vec2 uv1;               // texture coordinate at the quad's upper-right corner
    bool visible = false;   // false for spaces and glyphs the atlas has no room for
};

class Font : public Asset {
public:
    static constexpr const char* kAssetKind = "font";
    static constexpr int kAtlasSize = 1024;     // texels per side
    static constexpr float kBakeSize = 48.0f;   // pixel size the atlas is baked at
    static constexpr int kSdfSpread = 6;        // atlas pixels of distance field around each glyph

    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a .ttf file and bakes Latin-1 and the typographic extras ("…", dashes,
    // quotes, bullet). Null with error set when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);

    // Vertical metrics for text of pixel size `size` (size = ascent - descent).
    float Ascent(float size) const;     // baseline to top, positive
    float Descent(float size) const;    // baseline to bottom, negative
    float LineHeight(float size) const; // baseline to baseline

    // Glyph metrics at kBakeSize; scale by size / kBakeSize. Adds the glyph to the atlas when
    // the font has it and it is not baked yet; unknown codepoints give the font's missing glyph.
    const GlyphInfo& Glyph(char32_t codepoint) const;
    // Kerning between two glyphs at text size `size`, usually negative or zero.
    float Kerning(char32_t left, char32_t right, float size) const;
    bool HasGlyph(char32_t codepoint) const;

    const FontAtlas& atlas() const { return atlas_; }

private:
    Font();
    struct Impl;
    bool Bake(char32_t codepoint) const;

    std::unique_ptr<Impl> impl_;
    mutable FontAtlas atlas_;
    mutable std::unordered_map<char32_t, GlyphInfo> glyphs_;
};

}  // namespace bz
