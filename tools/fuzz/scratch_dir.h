// A scratch folder for targets whose reader takes a file: in memory (/dev/shm) where there
// is one, made once per fuzzing process and removed at its exit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                   : std::filesystem::temp_directory_path();
        std::string pattern = (base / "buzzline-fuzz-XXXXXX").string();
        std::filesystem::path made = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : base;
        static const std::filesystem::path removeAtExit = made;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(removeAtExit, e);
        });
        return made;
    }();
    return dir;
}

// Empties the scratch folder and writes one file into it; returns its path.
inline std::filesystem::path WriteScratch(std::string_view name, std::string_view content) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec)) std::filesystem::remove_all(entry, ec);
    std::filesystem::path file = ScratchDir() / name;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

}  // namespace fuzz
