// Paths named in asset files stay inside the assets folder: absolute paths, ".." parts and
// symlinks that lead out of it are refused.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/file_read.h"
#include "engine/core/result.h"

namespace bz {

// The file at relative (a path written in an asset file, "/" separated) under assetsDir,
// canonicalised; an error when it would lead outside assetsDir. The file need not exist.
Result<std::filesystem::path> ResolveAssetPath(const std::filesystem::path& assetsDir, std::string_view relative);

// A scene, template or asset table: the largest is well under 100 KB.
inline constexpr FileLimit kAssetFileLimit{16 * kMiB, "an asset file"};

// Reads a whole regular file of at most kAssetFileLimit; an error when it cannot be read (a
// FIFO or a device is named "not a regular file" and never opened).
Result<std::string> ReadTextFile(const std::filesystem::path& path);

}  // namespace bz
