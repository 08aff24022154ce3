// The fonts the game uses, by name ("DejaVuSans", "DejaVuSans-Bold"), loaded on first use
// from the system's DejaVu folder (fonts-dejavu-core) and shared.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/text/font.h"

namespace bz {

class FontLibrary {
public:
    static constexpr const char* kDefaultFont = "DejaVuSans";
    static constexpr const char* kDefaultBoldFont = "DejaVuSans-Bold";

    // The named font (file <name>.ttf in the font folder), or null when it cannot be loaded.
    // Fonts also go into the AssetRegistry under kind "font", so scene files can name them.
    static const Font* Get(std::string_view name);
    static std::shared_ptr<Font> GetShared(std::string_view name);
    // DejaVuSans or DejaVuSans-Bold; never null when fonts-dejavu-core is installed.
    static const Font* Default(bool bold = false);
    // Where fonts are looked for; default /usr/share/fonts/truetype/dejavu.
    static void SetFontDirectory(std::string dir);
    static const std::string& fontDirectory();

    // Where baked glyphs are kept between runs ("glyphs-<font>.bin"): a font loaded later
    // takes its saved glyphs from there. Empty (the default): nothing is kept.
    static void SetBakeCacheDirectory(std::filesystem::path dir);
    // Writes the glyphs of every loaded font that baked new ones since it was loaded or last
    // saved; the problem of the first file that could not be written, or empty.
    static std::string SaveBakes();
};

}  // namespace bz
