// A TrueType font and its glyph atlas: signed distance fields baked with stb_truetype
// into one single-channel bitmap, so the same atlas draws crisp text at any size.
//
// Atlas: pixels row-major, row 0 first (upload as-is; v = 0 is row 0). Each texel holds
// the distance to the glyph's outline: 0.5 (128) on the edge, more inside, less outside,
// reaching 0 at kSdfSpread atlas pixels outside. Draw with linear filtering and
//   alpha = smoothstep(0.5 - w, 0.5 + w, texel)   with w = clamp(fwidth(texel) * 0.75, 0.01, 0.25)
// A font loads with its metrics only: layout (and so everything headless) never rasterises.
// Glyphs go into the atlas through Prepare (the renderer prepares a scene's texts when the
// scene loads, before its first frame), or on first use once some renderer in the process
// draws (Font::SetBakeOnUse); version() then changes, and the renderer re-uploads the bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/result.h"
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
    Vec2 uv0;               // texture coordinate at the quad's lower-left corner (once baked)
    Vec2 uv1;               // texture coordinate at the quad's upper-right corner (once baked)
    bool visible = false;   // false for spaces and glyphs the atlas has no room for
    bool baked = false;     // its distance field is in the atlas (always true when not visible)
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

    // Loads a .ttf file (metrics only; nothing is baked); the error names the file when it
    // is missing or not a font.
    static Result<std::shared_ptr<Font>> Load(const std::string& path);

    // Vertical metrics for text of pixel size `size` (size = ascent - descent).
    float Ascent(float size) const;     // baseline to top, positive
    float Descent(float size) const;    // baseline to bottom, negative
    float LineHeight(float size) const; // baseline to baseline

    // Glyph metrics at kBakeSize; scale by size / kBakeSize. Unknown codepoints give the
    // font's replacement glyph. Bakes the glyph only while SetBakeOnUse is on.
    const GlyphInfo& Glyph(char32_t codepoint) const;
    // Bakes every glyph of the UTF-8 text that is not in the atlas yet; the number baked.
    int Prepare(std::string_view utf8) const;
    // The glyphs a running game's changing texts show (digits, signs, ASCII letters): what
    // Prepare bakes for every font a scene uses, so counters never bake inside a frame.
    static constexpr std::string_view kCommonGlyphs =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~×…–—•";
    // On for the whole process once something draws text (Renderer::Init turns it on):
    // a glyph no Prepare covered is then baked when first laid out instead of showing blank.
    static void SetBakeOnUse(bool on);
    static bool bakeOnUse();
    // Kerning between two glyphs at text size `size`, usually negative or zero.
    float Kerning(char32_t left, char32_t right, float size) const;
    bool HasGlyph(char32_t codepoint) const;

    const FontAtlas& atlas() const { return atlas_; }

    // The baked glyphs and their part of the atlas as bytes, for a cache on disk: baking
    // a scene's glyphs costs a tenth of a second, reading them back a fraction of a millisecond.
    std::string SaveBakes() const;
    // Takes the glyphs of SaveBakes into a font that has baked nothing yet; false, with the
    // font left as it was, for bytes of another font file, of other bake settings, or damaged.
    bool LoadBakes(std::string_view bytes) const;

private:
    Font();
    struct Impl;
    GlyphInfo& Measure(char32_t codepoint) const;
    void Bake(GlyphInfo& g, char32_t codepoint) const;

    std::unique_ptr<Impl> impl_;
    mutable FontAtlas atlas_;
    mutable std::unordered_map<char32_t, GlyphInfo> glyphs_;
};

}  // namespace bz
