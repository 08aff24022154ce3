#include "engine/text/font_library.h"

#include <map>

namespace bz {

namespace {

struct Library {
    std::string directory = "/usr/share/fonts/truetype/dejavu";
    // A failed load is remembered as null so a missing font is not retried every frame.
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace

std::shared_ptr<Font> FontLibrary::GetShared(std::string_view name) {
    Library& lib = TheLibrary();
    auto it = lib.fonts.find(name);
    if (it != lib.fonts.end()) return it->second;
    std::shared_ptr<Font> font;
    if (!name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos)
        font = Font::Load(lib.directory + "/" + std::string(name) + ".ttf");
    if (font) {
        font->name = std::string(name);
        AssetRegistry::Get().Add<Font>(font);
    }
    lib.fonts.emplace(std::string(name), font);
    return font;
}

const Font* FontLibrary::Get(std::string_view name) { return GetShared(name).get(); }

const Font* FontLibrary::Default(bool bold) { return Get(bold ? kDefaultBoldFont : kDefaultFont); }

void FontLibrary::SetFontDirectory(std::string dir) {
    Library& lib = TheLibrary();
    lib.directory = std::move(dir);
    // Keep loaded fonts alive (draw lists may point at them); only forget the failures.
    std::erase_if(lib.fonts, [](const auto& entry) { return entry.second == nullptr; });
}

const std::string& FontLibrary::fontDirectory() { return TheLibrary().directory; }

}  // namespace bz
