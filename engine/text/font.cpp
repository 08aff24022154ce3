/*
 * Turns a TrueType file into glyph metrics and, on demand, distance-field images packed into one
 * atlas. Load parses the file and its vertical metrics; Glyph and Prepare look a codepoint up in
 * glyphs_, where Measure first puts metrics without an image and Bake later adds the image and its
 * texture coordinates. SaveBakes writes the baked glyphs and used atlas rows as bytes, and
 * LoadBakes takes them into a font with an empty atlas, restoring the packer so that baking
 * continues after them. The caches are mutable, so even const calls change shared state and must
 * not overlap on several threads.
 */
#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

#include "engine/core/file_read.h"
#include "engine/text/text_layout.h"

namespace bz {

struct Font::Impl {
    // stb_truetype keeps a pointer into these bytes, so they must stay put as long as info is
    // used.
    std::vector<unsigned char> data;
    uint64_t dataHash = 0;  // of the font file, so saved bakes of another file are refused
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

// FNV-1a over 8-byte words (then the tail): enough to tell font files apart, and quick on
// a 700 kB file.
uint64_t HashBytes(const std::vector<unsigned char>& bytes) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The saved form: a header, the glyphs, then the atlas rows the glyphs use.
constexpr char kBakesMagic[8] = {'B', 'Z', 'G', 'L', 'Y', 'P', 'H', '1'};

// Written as raw memory: 48 bytes without padding, so field order and sizes are the format.
struct BakesHeader {
    char magic[8];
    uint64_t fontHash;
    float bakeSize;
    int32_t spread, atlasSize, penX, penY, rowHeight;
    uint32_t glyphCount, rows;
};

// Also raw memory, 44 bytes per glyph; LoadBakes relies on this size to check the total.
struct SavedGlyph {
    uint32_t codepoint;
    float advance, offsetX, offsetY, sizeX, sizeY, u0, v0, u1, v1;
    uint32_t visible;
};

template <class T>
void Append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
bool Take(std::string_view& in, T& value) {
    // Short input leaves both the view and the value untouched.
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

bool InUnitSquare(float u, float v) {
    // NaN fails these comparisons, so it counts as outside.
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
    auto fail = [&](const std::string& why) -> Result<std::shared_ptr<Font>> { return Error{path, "", "", why}; };
    // DejaVu Sans is 0.7 MB; a font with every script of the world stays under 32 MB.
    Result<std::string> bytes = ReadFileCapped(path, {32 * kMiB, "a font file"});
    if (!bytes) {
        const std::string& problem = bytes.error().problem;
        return fail(problem == "no such file" ? "cannot open the font file" : problem);
    }
    std::vector<unsigned char> data(bytes->begin(), bytes->end());
    *bytes = std::string();
    // stb_truetype is given no length, so a file too short for its header is refused before
    // parsing.
    if (data.size() < 12) return fail("not a TrueType font");

    std::shared_ptr<Font> font(new Font());
    Impl& impl = *font->impl_;
    impl.data = std::move(data);
    impl.dataHash = HashBytes(impl.data);
    int offset = stbtt_GetFontOffsetForIndex(impl.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) return fail("not a TrueType font");
    stbtt_GetFontVMetrics(&impl.info, &impl.ascent, &impl.descent, &impl.lineGap);
    // The difference is the divisor in the size calculations, so zero must not get through. With
    // descent negative, 1900 and -500 give 2400 and a bake scale of 0.02.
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

// With 1900 and -500 units, size 24 gives an ascent of 19 and a descent of -5, together 24.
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

// The reference survives later insertions, and Bake fills it in place, but a successful LoadBakes
// replaces the map and ends it.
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
    // 0xFFFD goes on even as glyph 0, which ends the recursion.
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
    // Blank glyphs have nothing to rasterise, so baked is cleared only when a real box is found.
    g.baked = true;
    if (!stbtt_IsGlyphEmpty(&impl.info, glyph)) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&impl.info, glyph, impl.bakeScale, impl.bakeScale, 0.0f, 0.0f, &x0, &y0, &x1,
                                        &y1);
        if (x1 > x0 && y1 > y0) {
            // A box of x 2 to 22 and y -36 to 0 becomes x -4 to 28 and y -42 to 6, so the offset
            // is (-4, -6) and the size 32 by 48.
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
        // Takes the texture coordinates too, so missing codepoints share the replacement's place
        // in the atlas.
        g = replacement;
        return;
    }
    // Set before rasterising, so a glyph that fails or finds no room is not retried at each use.
    g.baked = true;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The edge is 128 and the value falls by 128 / 6, about 21.3, per pixel: 3 pixels outside
    // gives 64 and 6 gives 0.
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&impl.info, impl.bakeScale, glyph, kSdfSpread, 128, 128.0f / kSdfSpread, &w, &h, &xoff, &yoff);
    bool placed = false;
    if (sdf && w > 0 && h > 0) {
        if (atlas_.pixels.empty()) atlas_.pixels.assign(static_cast<size_t>(atlas_.width) * atlas_.height, 0);
        // At penX 1000 a glyph 30 wide needs 1031 of 1024 texels, so a new row opens below the
        // tallest glyph. The spare texel between glyphs keeps linear filtering from blending
        // neighbours.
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
            // Rows grow downwards, so the quad's lower edge has the larger v: a 32 by 48 glyph at
            // pen (1, 1) spans v from 49/1024 down to 1/1024.
            g.uv0 = {impl.penX / W, (impl.penY + h) / H};
            g.uv1 = {(impl.penX + w) / W, impl.penY / H};
            impl.penX += w + 1;
            impl.rowHeight = std::max(impl.rowHeight, h);
            ++atlas_.version;
            placed = true;
        }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    // Without room the glyph draws nothing but keeps its advance, so text layout holds.
    g.visible = placed;
}

std::string Font::SaveBakes() const {
    const Impl& impl = *impl_;
    std::vector<std::pair<char32_t, const GlyphInfo*>> baked;
    for (const auto& [codepoint, g] : glyphs_)
        if (g.baked) baked.emplace_back(codepoint, &g);
    // Hash map order is unspecified; sorting makes equal contents give equal bytes.
    std::sort(baked.begin(), baked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A pen at row 1 with glyphs 48 tall gives 50 rows: blank edge, glyphs, blank gap. Later rows
    // are still zero and are left out.
    const int rows = atlas_.pixels.empty() ? 0 : std::min(impl.penY + impl.rowHeight + 1, atlas_.height);
    BakesHeader header{};
    std::memcpy(header.magic, kBakesMagic, sizeof kBakesMagic);
    header.fontHash = impl.dataHash;
    header.bakeSize = kBakeSize;
    header.spread = kSdfSpread;
    header.atlasSize = kAtlasSize;
    header.penX = impl.penX;
    header.penY = impl.penY;
    header.rowHeight = impl.rowHeight;
    header.glyphCount = static_cast<uint32_t>(baked.size());
    header.rows = static_cast<uint32_t>(rows);
    std::string out;
    out.reserve(sizeof header + baked.size() * sizeof(SavedGlyph) + static_cast<size_t>(rows) * atlas_.width);
    Append(out, header);
    for (const auto& [codepoint, g] : baked)
        Append(out, SavedGlyph{static_cast<uint32_t>(codepoint), g->advance, g->offset.x, g->offset.y, g->size.x,
                               g->size.y, g->uv0.x, g->uv0.y, g->uv1.x, g->uv1.y, g->visible ? 1u : 0u});
    out.append(reinterpret_cast<const char*>(atlas_.pixels.data()), static_cast<size_t>(rows) * atlas_.width);
    return out;
}

// Checks run on local copies, and the font is written after the last of them, so a refusal leaves
// it unchanged.
bool Font::LoadBakes(std::string_view in) const {
    Impl& impl = *impl_;
    if (!atlas_.pixels.empty()) return false;  // glyphs of this run are in the atlas already
    BakesHeader h{};
    if (!Take(in, h) || std::memcmp(h.magic, kBakesMagic, sizeof kBakesMagic) != 0) return false;
    if (h.fontHash != impl.dataHash || h.bakeSize != kBakeSize || h.spread != kSdfSpread || h.atlasSize != kAtlasSize)
        return false;
    // The row count must follow from the pen as SaveBakes computes it; 64-bit arithmetic keeps
    // damaged values from overflowing the sum.
    if (h.penX < 1 || h.penX > kAtlasSize || h.penY < 1 || h.rowHeight < 0 ||
        h.rows > static_cast<uint32_t>(kAtlasSize) ||
        std::min<int64_t>(static_cast<int64_t>(h.penY) + h.rowHeight + 1, kAtlasSize) != h.rows ||
        h.glyphCount > 0x10000)
        return false;
    // The exact size guarantees that Take in the loop below succeeds and that what remains is the
    // atlas rows.
    if (in.size() != static_cast<size_t>(h.glyphCount) * sizeof(SavedGlyph) + static_cast<size_t>(h.rows) * kAtlasSize)
        return false;
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    const float usedV = static_cast<float>(h.rows) / kAtlasSize;
    for (uint32_t i = 0; i < h.glyphCount; ++i) {
        SavedGlyph s{};
        Take(in, s);
        GlyphInfo g;
        g.advance = s.advance;
        g.offset = {s.offsetX, s.offsetY};
        g.size = {s.sizeX, s.sizeY};
        g.uv0 = {s.u0, s.v0};
        g.uv1 = {s.u1, s.v1};
        g.visible = s.visible == 1;
        g.baked = true;
        const bool finite = std::isfinite(g.advance) && std::isfinite(g.offset.x) && std::isfinite(g.offset.y) &&
                            std::isfinite(g.size.x) && std::isfinite(g.size.y);
        // A repeated codepoint fails emplace and refuses the whole input.
        if (!finite || s.visible > 1 || s.codepoint > 0x10FFFF || !glyphs.emplace(s.codepoint, g).second) return false;
        if (g.visible && (!InUnitSquare(g.uv0.x, g.uv0.y) || !InUnitSquare(g.uv1.x, g.uv1.y) || g.uv0.y > usedV))
            return false;
    }
    atlas_.pixels.assign(static_cast<size_t>(atlas_.width) * atlas_.height, 0);
    // The loop has consumed the glyph records, so the view now holds just the rows; those below
    // stay zero.
    std::memcpy(atlas_.pixels.data(), in.data(), in.size());
    ++atlas_.version;
    // Later bakes continue from here instead of overwriting loaded glyphs.
    impl.penX = h.penX;
    impl.penY = h.penY;
    impl.rowHeight = h.rowHeight;
    glyphs_ = std::move(glyphs);
    return true;
}

float Font::Kerning(char32_t left, char32_t right, float size) const {
    Impl& impl = *impl_;
    int a = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(left));
    int b = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(right));
    if (a == 0 || b == 0) return 0.0f;
    // Order matters: the left glyph in the high half keeps the pair 5, 7 apart from 7, 5.
    uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
    auto it = impl.kerning.find(key);
    float units;
    if (it != impl.kerning.end()) {
        units = it->second;
    } else {
        // Kept in font units so that one entry serves all text sizes.
        units = static_cast<float>(stbtt_GetGlyphKernAdvance(&impl.info, a, b));
        impl.kerning.emplace(key, units);
    }
    return units * size / static_cast<float>(impl.ascent - impl.descent);
}

}  // namespace bz
