#include "engine/services/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "engine/services/log.h"

namespace bz {
namespace fs = std::filesystem;

namespace {

// The store holds a handful of keys; a megabyte is thousands of them.
constexpr FileLimit kSettingsFileLimit{kMiB, "a settings file"};

struct Store {
    std::map<std::string, int, std::less<>> values;
    fs::path file;  // empty in memory mode
    bool persistent = false;
    bool pending = false;  // changes kept in memory, not yet written
    std::string lastError;     // of the last save; empty once one succeeds
    std::string injectedError; // tests: every save fails so
    bool readOnly = false;     // read from a folder another program holds; never written
};

// Each thread opens its own store, so that runs on two threads (tests) keep their saves
// apart; the program has one thread, so one store.
Store& store() {
    static thread_local Store s;
    return s;
}

// Temporary files of a save are "settings.json.tmp-XXXXXX", made fresh each time.
std::string TempPrefixFor(const fs::path& file) { return file.filename().string() + ".tmp"; }

std::string ErrnoText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Writes all of text to a new file next to file and forces it to the disk; path gets its
// name. The name is new (mkstemp creates it exclusively), so a link or a file planted in the
// data directory is never followed, truncated or reused.
std::string WriteDurably(const fs::path& file, const std::string& text, fs::path& path) {
    std::string pattern = (file.parent_path() / (TempPrefixFor(file) + "-XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    path = pattern;
    if (fd < 0) {
        path.clear();
        return ErrnoText("cannot create a temporary file for", file);
    }
    ::fchmod(fd, 0644);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = ErrnoText("cannot write", path);
            ::close(fd);
            return err;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string err = ErrnoText("cannot flush", path);
        ::close(fd);
        return err;
    }
    if (::close(fd) != 0) return ErrnoText("cannot close", path);
    return {};
}

// Makes the rename itself durable; failure here only weakens crash safety, so it is ignored.
void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads and checks the file; on failure returns false with the reason.
bool ReadSettingsFile(const fs::path& file, std::map<std::string, int, std::less<>>& out, std::string& reason) {
    Result<std::string> text = ReadFileCapped(file, kSettingsFileLimit);
    if (!text) {
        reason = text.error().problem;
        if (reason == "is a folder, not a file") reason = "is not a regular file";
        return false;
    }
    std::string duplicate;
    Result<nlohmann::json> parsed = ParseJsonLenient(*text, duplicate);
    if (!parsed) {
        reason = parsed.error().problem;
        if (reason.rfind("not JSON", 0) == 0) reason = "is not valid JSON";
        return false;
    }
    const nlohmann::json& doc = *parsed;
    // Refusing the file would set the player's progress aside for one hand-edited line.
    if (!duplicate.empty())
        Log::Warning("settings: " + file.string() + ": " + duplicate + "; the last value is used");
    if (!doc.is_object()) {
        reason = "is not a JSON object";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const nlohmann::json& v = it.value();
        bool fits = false;
        if (v.is_number_integer()) {
            if (v.is_number_unsigned()) {
                fits = v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX);
            } else {
                int64_t i = v.get<int64_t>();
                fits = i >= INT_MIN && i <= INT_MAX;
            }
        }
        if (!fits) {
            reason = "has a value that is not a 32-bit integer at key \"" + it.key() + "\"";
            return false;
        }
        out[it.key()] = static_cast<int>(v.get<int64_t>());
    }
    return true;
}

// A name next to the file that is not taken yet: settings.json.corrupt-1, -2, ...
fs::path AsideName(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// Empties the store for a fresh start on file (empty: memory only).
Store& Reset(const fs::path& file, bool persistent, bool readOnly) {
    Store& s = store();
    s.values.clear();
    s.pending = false;
    s.lastError.clear();
    s.file = file;
    s.persistent = persistent;
    s.readOnly = readOnly;
    return s;
}

}  // namespace

std::string Settings::OpenReadOnly(const fs::path& dataDir) {
    Store& s = Reset(dataDir / kFileName, false, true);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(s.file, ec))) return {};
    std::map<std::string, int, std::less<>> loaded;
    std::string reason;
    if (ReadSettingsFile(s.file, loaded, reason)) {
        s.values = std::move(loaded);
    } else {
        // The holder of the folder decides what becomes of a bad file; this run leaves it.
        Log::Warning("settings: " + s.file.string() + " " + reason + "; starting with empty settings");
    }
    return {};
}

std::string Settings::Open(const fs::path& dataDir) {
    Store& s = Reset(dataDir / kFileName, true, false);

    // A temporary file left by a save that never reached its rename holds nothing committed.
    // Removing an entry never touches what a link there points to.
    std::error_code ec;
    const std::string tempPrefix = TempPrefixFor(s.file);
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(tempPrefix, 0) == 0) leftovers.push_back(it->path());
    for (const fs::path& p : leftovers) fs::remove(p, ec);
    ec.clear();

    if (!fs::exists(fs::symlink_status(s.file, ec))) return {};

    std::map<std::string, int, std::less<>> loaded;
    std::string reason;
    if (ReadSettingsFile(s.file, loaded, reason)) {
        s.values = std::move(loaded);
        return {};
    }

    fs::path aside = AsideName(s.file);
    fs::rename(s.file, aside, ec);
    if (ec) {
        // The old file must not be overwritten: keep this run's settings in memory only.
        s.persistent = false;
        std::string err = "settings: " + s.file.string() + " " + reason + " and could not be moved aside (" +
                          ec.message() + "); settings will not be saved this run";
        Log::Error(err);
        return err;
    }
    Log::Warning("settings: " + s.file.string() + " " + reason + "; kept as " + aside.filename().string() +
                 ", starting with empty settings");
    return {};
}

void Settings::OpenInMemory() {
    Reset({}, false, false);
}

bool Settings::isReadOnly() {
    return store().readOnly;
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    const Store& s = store();
    auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void Settings::SetInt(std::string_view key, int value) {
    Store& s = store();
    auto it = s.values.find(key);
    if (it != s.values.end() && it->second == value) return;
    s.values[std::string(key)] = value;
    Save();
}

void Settings::SetIntDeferred(std::string_view key, int value) {
    Store& s = store();
    auto it = s.values.find(key);
    if (it != s.values.end() && it->second == value) return;
    s.values[std::string(key)] = value;
    s.pending = true;
}

bool Settings::hasPendingChanges() {
    return store().pending;
}

std::string Settings::Flush() {
    return store().pending ? Save() : std::string();
}

bool Settings::HasKey(std::string_view key) {
    return store().values.find(key) != store().values.end();
}

void Settings::DeleteKey(std::string_view key) {
    Store& s = store();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    Save();
}

void Settings::DeleteAll() {
    Store& s = store();
    s.values.clear();
    s.pending = false;
    Save();
}

size_t Settings::count() {
    return store().values.size();
}

std::string Settings::Save() {
    Store& s = store();
    if (!s.injectedError.empty()) {
        s.pending = true;
        s.lastError = s.injectedError;
        Log::Warning("settings not saved: " + s.lastError);
        return s.lastError;
    }
    s.pending = false;
    s.lastError.clear();
    if (!s.persistent) return {};
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : s.values) doc[key] = value;
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    fs::path tmp;
    std::string err = WriteDurably(s.file, text, tmp);
    if (err.empty()) {
        std::error_code ec;
        fs::rename(tmp, s.file, ec);
        if (ec)
            err = "cannot rename " + tmp.string() + " to " + s.file.string() + ": " + ec.message();
        else
            SyncDirectory(s.file.parent_path());
    }
    if (!err.empty() && !tmp.empty()) {
        std::error_code ec;
        fs::remove(tmp, ec);
    }
    if (!err.empty()) {
        // Kept waiting: the next save tries again with everything since.
        s.pending = true;
        s.lastError = err;
        Log::Warning("settings not saved: " + err);
    }
    return err;
}

bool Settings::lastSaveFailed() {
    return !store().lastError.empty();
}

const std::string& Settings::lastSaveError() {
    return store().lastError;
}

void Settings::FailSavesForTests(std::string error) {
    store().injectedError = std::move(error);
}

fs::path Settings::filePath() {
    return store().persistent ? store().file : fs::path();
}

bool Settings::isPersistent() {
    return store().persistent;
}

}  // namespace bz
