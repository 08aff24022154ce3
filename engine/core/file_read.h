// Reading files that come from outside the program (assets, settings, input scripts): only
// regular files, never more than a cap that fits the kind of file, and JSON read strictly.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/result.h"

namespace bz {

// What a reader accepts from one file.
struct FileLimit {
    size_t maxBytes = 0;            // larger files are refused before any of them is read
    const char* kind = "a file";    // named in the refusal: "... the 16 MB a scene file may be"
    bool acceptStreams = false;     // a pipe or a device is read too, up to maxBytes (input scripts)
};

// Byte sizes of the caps, for the readers' limits.
constexpr size_t kKiB = size_t{1} << 10;
constexpr size_t kMiB = size_t{1} << 20;

// "64 MB", "1.5 GB", "512 KB", "1025 bytes" (exact below 10 KB).
std::string ByteSizeText(size_t bytes);

// Reads the whole file at path. The error's problem (the path is left to the caller) says
// when the file is missing ("no such file"), a folder ("is a folder, not a file"), not a regular file
// ("is not a regular file"; a FIFO or a device is never opened for reading unless the limit
// accepts streams), larger than the cap ("is 1.2 GB, more than the 16 MB a scene file may
// be") or cannot be read. A FIFO never blocks the check.
Result<std::string> ReadFileCapped(const std::filesystem::path& path, const FileLimit& limit);

// What a path is, without opening it: "" for a regular file, else the problem ReadFileCapped
// would give ("no such file", "is a folder, not a file", "is not a regular file").
std::string RegularFileProblem(const std::filesystem::path& path);

// Parses a JSON text strictly: a NUL byte anywhere (a file cut short by a crash often ends in
// NULs, which the JSON library would take for the end of the text) and a key given twice in
// one object are refused, as is anything that is not JSON; the error says which ("not JSON:
// ...", "the key \"key_lvl\" is given twice in one object inside \"objects\"").
Result<nlohmann::json> ParseJsonStrict(std::string_view text);

// The same, but a key given twice is kept with its last value and described in duplicateKey
// (empty when none): for files where refusing the whole file would lose more than it saves.
Result<nlohmann::json> ParseJsonLenient(std::string_view text, std::string& duplicateKey);

}  // namespace bz
