#include "engine/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
#include "engine/services/log.h"

namespace bz {

namespace {

// Appends one line to the log. A link planted at the log's place is never followed (the line
// would land in whatever file it points to), and anything but a regular file is left alone: a
// FIFO would block the game. On failure returns why.
std::string AppendLine(const std::filesystem::path& file, const std::string& line) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return "it is not a regular file";
    }
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string err = std::strerror(errno);
            ::close(fd);
            return err;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

void Analytics::Open(const std::filesystem::path& dataDir) {
    events_.clear();
    file_ = dataDir / kFileName;
    warned_ = false;
}

void Analytics::OpenInMemory() {
    events_.clear();
    file_.clear();
    warned_ = false;
}

const char* Analytics::KindName(LevelEventKind kind) {
    switch (kind) {
        case LevelEventKind::Start:
            return "start";
        case LevelEventKind::Fail:
            return "fail";
        case LevelEventKind::Complete:
            return "complete";
    }
    return "unknown";
}

void Analytics::LevelEvent(LevelEventKind kind, int level) {
    AnalyticsEvent e{kind, level, Time::time};
    events_.push_back(e);
    if (file_.empty()) return;
    nlohmann::json line = {{"event", KindName(kind)}, {"level", level}, {"time", e.time}};
    const std::string err = AppendLine(file_, line.dump() + '\n');
    if (!err.empty() && !warned_) {
        // One warning per run: analytics must never disturb play.
        warned_ = true;
        Log::Warning("analytics: cannot append to " + file_.string() + " (" + err + ")");
    }
}

}  // namespace bz
