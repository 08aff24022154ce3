/*
 * Turns a path written in an asset file into a canonical one: its text is checked first, then it
 * is resolved on disk and compared with the resolved assets folder. ReadTextFile only caps the
 * size, so a path has to go through ResolveAssetPath before it.
 */
#include "engine/io/asset_path.h"

#include <system_error>

namespace bz {

namespace fs = std::filesystem;

Result<fs::path> ResolveAssetPath(const fs::path& assetsDir, std::string_view relative) {
    auto refuse = [](std::string problem) -> Result<fs::path> { return Error{"", "", "", std::move(problem)}; };
    std::string quoted = "\"" + std::string(relative) + "\"";
    if (relative.empty()) return refuse("empty path");
    if (relative.find('\0') != std::string_view::npos) return refuse("path contains a NUL character");
    fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory() || relative.front() == '/' ||
        relative.front() == '\\')
        return refuse(quoted + " is an absolute path; paths are relative to assets/");
    for (const fs::path& part : rel) {
        if (part == "..") return refuse(quoted + " leaves assets/");
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(assetsDir, ec);
    if (ec) return refuse("assets folder \"" + assetsDir.string() + "\" cannot be read");
    // Resolves symlinks on the way, so a link that points out of the folder is caught here.
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) return refuse(quoted + " cannot be resolved: " + ec.message());
    // Compares whole path elements, not characters: with the root /a/assets, the path /a/assets2/x
    // differs at the second element and is refused.
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // weakly_canonical may keep a trailing empty element for a folder path.
    bool inside = rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
    // The folder itself is no file in it, so a path that resolves to the root is refused too.
    if (!inside || full == root) return refuse(quoted + " leaves assets/");
    return full;
}

Result<std::string> ReadTextFile(const fs::path& path) {
    return ReadFileCapped(path, kAssetFileLimit);
}

}  // namespace bz
