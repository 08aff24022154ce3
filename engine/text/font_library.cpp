#include "engine/text/font_library.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace bz {

namespace {

namespace fs = std::filesystem;

struct Library {
    std::string directory = "/usr/share/fonts/truetype/dejavu";
    // A failed load is remembered as null so a missing font is not retried every frame.
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    fs::path bakeCache;
    std::map<std::string, uint64_t, std::less<>> savedVersion;  // atlas version on disk, by font
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// Levels on two threads look fonts up at once.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

fs::path BakesFile(const fs::path& dir, std::string_view font) {
    return dir / ("glyphs-" + std::string(font) + ".bin");
}

// A cache file is only read when it is a plain file (a link or a FIFO left in the data
// folder is not followed) of a sane size.
void LoadSavedBakes(Library& lib, const std::string& name, const Font& font) {
    if (lib.bakeCache.empty()) return;
    const fs::path file = BakesFile(lib.bakeCache, name);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status) || fs::file_size(file, ec) > (4u << 20) || ec) return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in && font.LoadBakes(bytes.str())) lib.savedVersion[name] = font.atlas().version;
}

}  // namespace

std::shared_ptr<Font> FontLibrary::GetShared(std::string_view name) {
    std::lock_guard<std::mutex> hold(LibraryLock());
    Library& lib = TheLibrary();
    auto it = lib.fonts.find(name);
    if (it != lib.fonts.end()) return it->second;
    std::shared_ptr<Font> font;
    if (!name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos)
        font = Font::Load(lib.directory + "/" + std::string(name) + ".ttf").value_or(nullptr);
    if (font) {
        font->name = std::string(name);
        AssetRegistry::Get().Add<Font>(font);
        LoadSavedBakes(lib, font->name, *font);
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

void FontLibrary::SetBakeCacheDirectory(fs::path dir) {
    Library& lib = TheLibrary();
    lib.bakeCache = std::move(dir);
    lib.savedVersion.clear();
}

std::string FontLibrary::SaveBakes() {
    Library& lib = TheLibrary();
    if (lib.bakeCache.empty()) return {};
    std::string problem;
    for (const auto& [name, font] : lib.fonts) {
        if (!font || font->atlas().pixels.empty()) continue;
        auto saved = lib.savedVersion.find(name);
        if (saved != lib.savedVersion.end() && saved->second == font->atlas().version) continue;
        // Written aside and renamed over the old file, so a reader never sees half of it.
        const fs::path file = BakesFile(lib.bakeCache, name);
        fs::path part = file;
        part += ".part-" + std::to_string(::getpid());  // two programs on one folder never share it
        std::error_code ec;
        fs::remove(part, ec);
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            const std::string bytes = font->SaveBakes();
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();  // a failed flush counts too
            if (!out) ec = std::make_error_code(std::errc::io_error);
        }
        if (!ec) fs::rename(part, file, ec);
        if (ec) {
            fs::remove(part, ec);
            if (problem.empty()) problem = "cannot write " + file.string();
            continue;
        }
        lib.savedVersion[name] = font->atlas().version;
    }
    return problem;
}

}  // namespace bz
