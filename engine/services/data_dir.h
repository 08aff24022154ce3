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

// One program at a time on a data folder: every save writes the whole settings file, so a
// second program would write back the values it read at its start over the first one's
// progress. The lock is an flock on the file ".lock" in the folder, which holds the holder's
// process id; the system lets it go when the holder ends however it ends (a kill, a crash),
// so a lock left by a killed program never blocks the next start.
class DataDirLock {
public:
    static constexpr const char* kFileName = ".lock";

    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock of dir (an existing directory). Empty on success; otherwise a message that
    // names the folder and, when the lock file tells it, the holder's process id.
    std::string Acquire(const std::filesystem::path& dir);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace bz
