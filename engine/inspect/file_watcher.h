// Which files of a folder (and its sub-folders) were written since the last look, by
// inotify on Linux. Poll never blocks, so the frame loop asks every frame; Wait blocks
// (for --validate --watch). A file saved by writing it in place or by renaming a new one
// over it (as editors and the inspector's save do) counts once per look.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bz::inspect {

class FileWatcher {
public:
    // Watches root and every folder below it (folders made later too). ok() is false
    // when the system refuses (no inotify, too many watches); error() says why.
    explicit FileWatcher(const std::filesystem::path& root);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

    // The files written since the last call, relative to root with '/' ("scenes/main.json"),
    // sorted, each once. Editors' temporary files (ending in "~", ".swp", ".saving",
    // starting with ".#") and files gone again (renamed away) are left out.
    std::vector<std::string> Poll();
    // Like Poll, but waits up to timeoutMs for a first change (-1: for ever).
    std::vector<std::string> Wait(int timeoutMs);

private:
    void AddFolder(const std::filesystem::path& folder);

    std::filesystem::path root_;
    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder relative to root ("" for root)
    std::string error_;
};

}  // namespace bz::inspect
