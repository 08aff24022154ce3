// A fresh directory under the system's temporary folder, removed with everything in it.
// Tests give their data (settings, analytics, files a program writes) one of these, so a
// player's real data is never touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace bz::testing {

class TempDir {
public:
    // `prefix` names the directory (prefix-XXXXXX), so a left-over one shows which tests made it.
    explicit TempDir(std::string_view prefix = "buzzline-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace bz::testing
