// The fonts the game uses, by name ("DejaVuSans", "DejaVuSans-Bold"), loaded on first use
// from the system's DejaVu folder (fonts-dejavu-core) and shared.
#pragma once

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
};

}  // namespace bz
