#include "engine/services/data_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bz {
namespace fs = std::filesystem;

fs::path DataDir::Default() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "buzzline";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "buzzline";
    return {};
}

std::string DataDir::Prepare(const fs::path& dir) {
    if (dir.empty()) return "no data directory: set HOME or pass --data-dir DIR";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create data directory '" + dir.string() + "': " + ec.message();
    if (!fs::is_directory(dir, ec)) return "data directory '" + dir.string() + "' is not a directory";

    // A fresh name, created exclusively: a link or file planted in the directory under a
    // guessable name is never followed, truncated or reused.
    std::string probe = (dir / ".write-check-XXXXXX").string();
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write in data directory '" + dir.string() + "': " + std::strerror(errno);
    ::close(fd);
    fs::remove(probe, ec);
    return {};
}

}  // namespace bz
