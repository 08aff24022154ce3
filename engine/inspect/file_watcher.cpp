/*
 * Reports which files under a root folder were written, using Linux inotify. A watch covers one
 * folder and not those below it, so each folder gets its own, and folders_ maps the watch number
 * back to a path relative to the root. Poll drains the waiting events without blocking and returns
 * each changed file once, in sorted order; Wait first sleeps until there is something to read.
 */
#include "engine/inspect/file_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

namespace bz::inspect {

namespace fs = std::filesystem;

namespace {

// Closing after a write means the writer is done with the file, and a move into place covers
// programs that save by renaming, as SaveEdits does.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// IN_CREATE is there to notice new folders; a new file counts once it is closed.
constexpr uint32_t kFolderEvents = kFileEvents | IN_CREATE | IN_ONLYDIR;

bool IsScratchFile(const std::string& name) {
    auto ends = [&](const char* e) {
        const size_t n = std::strlen(e);
        return name.size() >= n && name.compare(name.size() - n, n, e) == 0;
    };
    return name.empty() || ends("~") || ends(".swp") || ends(".swx") || ends(".saving") || ends(".tmp") ||
           name.rfind(".#", 0) == 0 || name.rfind("#", 0) == 0;
}

}  // namespace

FileWatcher::FileWatcher(const fs::path& root) : root_(root) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::string("cannot watch files: ") + std::strerror(errno);
        return;
    }
    AddFolder(root_);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) AddFolder(it->path());
}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

void FileWatcher::AddFolder(const fs::path& folder) {
    const int wd = inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (wd < 0) {
        error_ = "cannot watch " + folder.string() + ": " + std::strerror(errno);
        return;
    }
    std::string relative = folder.lexically_relative(root_).generic_string();
    // The root is stored as an empty string so that its files get no "./" in front. Watching a
    // folder again returns the same number, so its entry then takes the newer path.
    folders_[wd] = relative == "." ? std::string() : relative;
}

std::vector<std::string> FileWatcher::Poll() {
    std::set<std::string> changed;
    if (fd_ < 0) return {};
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // len includes the padding after the name. The step is taken before the skips below,
            // or a skipped event would be read forever.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            auto folder = folders_.find(e->wd);
            if (folder == folders_.end() || e->len == 0) continue;
            const std::string name = e->name;
            const std::string relative = folder->second.empty() ? name : folder->second + "/" + name;
            if (e->mask & IN_ISDIR) {
                // A new folder: watched from now on, and what it already holds counts as written.
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // The watch comes before the listing, so a file made in between is still
                    // noticed; the set absorbs one seen both ways.
                    AddFolder(root_ / relative);
                    std::error_code ec;
                    for (auto it = fs::recursive_directory_iterator(root_ / relative, ec);
                         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                        if (it->is_directory(ec)) AddFolder(it->path());
                        else if (!IsScratchFile(it->path().filename().string()))
                            changed.insert(it->path().lexically_relative(root_).generic_string());
                    }
                }
                continue;
            }
            if ((e->mask & kFileEvents) && !IsScratchFile(name)) changed.insert(relative);
        }
    }
    // A file written and then renamed away (an editor's temporary) is no change to anything.
    std::vector<std::string> out;
    std::error_code ec;
    for (const std::string& f : changed)
        if (fs::is_regular_file(root_ / f, ec)) out.push_back(f);
    return out;
}

std::vector<std::string> FileWatcher::Wait(int timeoutMs) {
    if (fd_ < 0) return {};
    pollfd p{fd_, POLLIN, 0};
    // A timeout of 0 returns at once and a negative one waits without limit. Waking up can still
    // give an empty list, for example when just a scratch file was written.
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    return Poll();
}

}  // namespace bz::inspect
