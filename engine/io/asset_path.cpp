#include "engine/io/asset_path.h"

#include <system_error>

namespace bz {

namespace fs = std::filesystem;

std::optional<fs::path> ResolveAssetPath(const fs::path& assetsDir, std::string_view relative, std::string& problem) {
    std::string quoted = "\"" + std::string(relative) + "\"";
    if (relative.empty()) {
        problem = "empty path";
        return std::nullopt;
    }
    if (relative.find('\0') != std::string_view::npos) {
        problem = "path contains a NUL character";
        return std::nullopt;
    }
    fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory() || relative.front() == '/' ||
        relative.front() == '\\') {
        problem = quoted + " is an absolute path; paths are relative to assets/";
        return std::nullopt;
    }
    for (const fs::path& part : rel) {
        if (part == "..") {
            problem = quoted + " leaves assets/";
            return std::nullopt;
        }
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(assetsDir, ec);
    if (ec) {
        problem = "assets folder \"" + assetsDir.string() + "\" cannot be read";
        return std::nullopt;
    }
    // Resolves symlinks on the way, so a link that points out of the folder is caught here.
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) {
        problem = quoted + " cannot be resolved: " + ec.message();
        return std::nullopt;
    }
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // weakly_canonical may keep a trailing empty element for a folder path.
    bool inside = rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
    if (!inside || full == root) {
        problem = quoted + " leaves assets/";
        return std::nullopt;
    }
    return full;
}

bool ReadTextFile(const fs::path& path, std::string& out, std::string& problem) {
    return ReadFileCapped(path, kAssetFileLimit, out, problem);
}

}  // namespace bz
