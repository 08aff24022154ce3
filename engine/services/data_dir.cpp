#include "engine/services/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

DataDirLock::~DataDirLock() { Release(); }

void DataDirLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor lets the lock go
    fd_ = -1;
}

namespace {

// The process id written in a lock file, or empty when it holds none.
std::string HolderOf(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    std::string pid(text, static_cast<size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
    return pid;
}

}  // namespace

std::string DataDirLock::Acquire(const fs::path& dir) {
    Release();
    const fs::path file = dir / kFileName;
    // Never through a link planted under the name; never blocking on a FIFO put there.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot lock the data folder '" + dir.string() + "': " + file.string() + ": " + std::strerror(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return "cannot lock the data folder '" + dir.string() + "': " + file.string() + " is not a regular file";
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string holder = HolderOf(fd);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return "cannot lock the data folder '" + dir.string() + "': " + std::strerror(error);
        return "the data folder '" + dir.string() + "' is in use by another buzzline" +
               (holder.empty() ? std::string() : " (process " + holder + ")") +
               "; close it, or pass --read-only to play beside it without saving";
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    return {};
}

}  // namespace bz
