// Integer key/value settings kept between runs (the level reached, the coin total...).
//
// The file is settings.json in the data directory, a flat JSON object of key -> integer.
// Every change is written at once and atomically (temporary file, flush, fsync, rename), so
// a crash leaves either the old file or the new one, never a half-written one. The temporary
// file has a fresh name each time and is created exclusively, so nothing planted in the data
// directory is followed or overwritten. A file that cannot be read or parsed, or that is not a
// regular file (a FIFO, a directory), is kept aside as settings.json.corrupt-<n> and the
// store starts empty with a warning. Tests use the in-memory mode, which never touches the disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bz {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Loads the settings of dataDir (an existing directory). Returns empty on success, or an
    // error text when the store cannot be kept on disk there; it then works in memory only.
    static std::string Open(const std::filesystem::path& dataDir);
    // Reads the settings of dataDir but never writes there (nor sets a bad file aside):
    // for a program sharing a folder that another one holds. Changes stay in memory.
    static std::string OpenReadOnly(const std::filesystem::path& dataDir);
    static bool isReadOnly();
    // Empty store that is never saved (the default until Open is called).
    static void OpenInMemory();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    // Changes the value in memory only, for values that change often in play (a write costs
    // two syncs to the disk, several milliseconds on a phone): it is written with the next
    // save (any SetInt, DeleteKey, DeleteAll or Save) or by Flush.
    static void SetIntDeferred(std::string_view key, int value);
    // Writes the file when deferred changes are waiting. Empty on success or when none wait.
    static std::string Flush();
    static bool hasPendingChanges();
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static size_t count();

    // Writes the file now (changes are already written as they happen). Empty on success.
    // A failed save (a full disk) keeps the changes waiting, so the next Save, SetInt or Flush
    // writes them again.
    static std::string Save();
    // Whether the last save failed (and nothing has been saved since), and why.
    static bool lastSaveFailed();
    static const std::string& lastSaveError();
    // Tests: every save fails with this error (empty: saves work again), in memory mode too.
    static void FailSavesForTests(std::string error);
    // The file in use, or empty in memory mode.
    static std::filesystem::path filePath();
    static bool isPersistent();
};

}  // namespace bz
