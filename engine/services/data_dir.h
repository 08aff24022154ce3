// Where settings and analytics live: --data-dir, else $XDG_DATA_HOME/buzzline (an absolute
// path), else ~/.local/share/buzzline. Paths are used as given: no shell is involved.
#pragma once

#include <filesystem>
#include <string>

namespace bz {

class DataDir {
public:
    // The default directory from the environment; empty when neither XDG_DATA_HOME nor HOME
    // gives one.
    static std::filesystem::path Default();
    // Creates the directory (and parents) and checks that a file can be written in it.
    // Returns empty on success, or a message that names the directory.
    static std::string Prepare(const std::filesystem::path& dir);
};

}  // namespace bz
