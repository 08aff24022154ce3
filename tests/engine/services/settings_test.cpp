#include "engine/services/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/services/data_dir.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier contents. The stream closes on return, so the text is on hand for the store
// to read at once.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class SettingsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the store has let go of the directory by
    // the time it is deleted.
    void TearDown() override { Settings::OpenInMemory(); }
    fs::path file() const { return dir.path() / Settings::kFileName; }
    testing::TempDir dir;
};

TEST_F(SettingsTest, ValuesSurviveReopening) {
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 1);
    // Reading with a default must not create the key.
    EXPECT_FALSE(Settings::HasKey("key_lvl"));
    Settings::SetInt("key_lvl", 3);
    // The lowest int is written as a difference because 2147483648 does not fit an int literal.
    // With the next line, both ends of the range must survive the file.
    Settings::SetInt("key_coins", -2147483647 - 1);
    Settings::SetInt("other", 2147483647);

    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 3);
    EXPECT_EQ(Settings::GetInt("key_coins", 0), -2147483647 - 1);
    EXPECT_EQ(Settings::GetInt("other", 0), 2147483647);
    EXPECT_EQ(Settings::count(), 3u);

    // No flush follows: deleting has to reach the disk by itself, or the reopened store would
    // still hold three keys.
    Settings::DeleteAll();
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::count(), 0u);
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 1);
}

TEST_F(SettingsTest, FileIsAFlatObjectOfIntegers) {
    ASSERT_EQ(Settings::Open(dir.path()), "");
    Settings::SetInt("key_lvl", 4);
    Settings::SetInt("key_coins", 250);
    // Compared as parsed JSON, so spacing and key order in the file do not matter.
    auto doc = nlohmann::json::parse(ReadFile(file()));
    EXPECT_EQ(doc, nlohmann::json({{"key_coins", 250}, {"key_lvl", 4}}));
}

TEST_F(SettingsTest, DeferredValuesWaitForTheNextSaveOrAFlush) {
    ASSERT_EQ(Settings::Open(dir.path()), "");
    Settings::SetInt("key_lvl", 2);
    Settings::SetIntDeferred("key_coins", 40);
    EXPECT_EQ(Settings::GetInt("key_coins", 0), 40) << "read back at once";
    EXPECT_TRUE(Settings::hasPendingChanges());
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file())), nlohmann::json({{"key_lvl", 2}})) << "not on disk yet";
    // The next ordinary save writes it too.
    Settings::SetInt("key_lvl", 3);
    EXPECT_FALSE(Settings::hasPendingChanges());
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file())), nlohmann::json({{"key_coins", 40}, {"key_lvl", 3}}));
    // Or a flush; with nothing waiting a flush writes nothing.
    Settings::SetIntDeferred("key_coins", 55);
    ASSERT_EQ(Settings::Flush(), "");
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file())).value("key_coins", 0), 55);
    // Removing the file makes a needless write visible: a flush that wrote anything would bring it
    // back.
    fs::remove(file());
    ASSERT_EQ(Settings::Flush(), "");
    EXPECT_FALSE(fs::exists(file()));
    // Reopening forgets what was never written.
    Settings::SetIntDeferred("key_coins", 99);
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_FALSE(Settings::hasPendingChanges());
    // The file holding 55 was removed and 99 was never written, so only the default is left.
    EXPECT_EQ(Settings::GetInt("key_coins", 0), 0);
}

TEST_F(SettingsTest, CrashBeforeRenameKeepsTheLastCommittedFile) {
    ASSERT_EQ(Settings::Open(dir.path()), "");
    Settings::SetInt("key_lvl", 5);
    // A save that died after writing its temporary file and before the rename: the temporary
    // holds newer (here half-written) data, the real file is untouched.
    WriteFile(dir.path() / "settings.json.tmp", "{\"key_lvl\": 6, \"key_co");

    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 5);
    // A leftover temporary is a normal result of a crash, not corruption, so it is cleared without
    // a warning.
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));

    Settings::SetInt("key_lvl", 7);
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 7);
}

TEST_F(SettingsTest, CrashBeforeTheFirstRenameStartsEmpty) {
    WriteFile(dir.path() / "settings.json.tmp", "{\"key_lvl\": 2}");
    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    // The temporary holds valid JSON here, yet it was never renamed and so does not count as a
    // save: its level 2 must not be picked up.
    EXPECT_EQ(Settings::count(), 0u);
    EXPECT_TRUE(log.entries().empty());
}

// A key written twice by hand is read with its last value and named in a warning; refusing
// the file would set the player's progress aside for one line.
TEST_F(SettingsTest, AKeyGivenTwiceIsWarnedAbout) {
    WriteFile(file(), "{\"key_lvl\": 9, \"key_coins\": 40, \"key_lvl\": 2}");
    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 2);
    EXPECT_EQ(Settings::GetInt("key_coins", 0), 40);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, file().string() + ": the key \"key_lvl\" is given twice in one object; "
                                                                  "the last value is used"));
}

// A settings file holds a handful of numbers; a huge one is set aside unread.
TEST_F(SettingsTest, AHugeFileIsKeptAsideUnread) {
    WriteFile(file(), "{}");
    fs::resize_file(file(), size_t{2} << 30);
    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::count(), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is 2 GB, more than the 1 MB a settings file may be; kept as "
                                                "settings.json.corrupt-1"));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, CorruptFilesAreKeptAsideWithAWarning) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"not JSON", "{\"key_lvl\": 3", "not valid JSON"},
        // A crash while the disk caught up can leave NULs after whole JSON: not read as its head.
        {"NUL tail", std::string("{\"key_lvl\": 3}\0\0\0\0", 18), "ends in 4 NUL bytes"},
        {"empty file", "", "not valid JSON"},
        {"array", "[1, 2]", "not a JSON object"},
        {"string value", "{\"key_lvl\": \"3\"}", "key_lvl"},
        {"fraction", "{\"key_lvl\": 3.5}", "key_lvl"},
        {"too large", "{\"key_coins\": 2147483648}", "key_coins"},
        {"too small", "{\"key_coins\": -2147483649}", "key_coins"},
        {"nested", "{\"a\": {\"b\": 1}}", "\"a\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        WriteFile(file(), c.text);
        Log::Capture log;
        ASSERT_EQ(Settings::Open(dir.path()), "");
        EXPECT_EQ(Settings::count(), 0u);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
        EXPECT_NE(log.entries()[0].text.find(c.reason), std::string::npos) << log.entries()[0].text;
        std::string aside = "settings.json.corrupt-" + std::to_string(n);
        EXPECT_NE(log.entries()[0].text.find(aside), std::string::npos) << log.entries()[0].text;
        // The bad file is kept byte for byte, under a name no earlier case took.
        EXPECT_EQ(ReadFile(dir.path() / aside), c.text);
        EXPECT_FALSE(fs::exists(file()));
    }
    // After a corrupt file the store works and saves normally.
    Settings::SetInt("key_lvl", 2);
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 2);
}

TEST_F(SettingsTest, UnreadableFileIsKeptAside) {
    // A directory where the file should be cannot be read as a file (even by root).
    fs::create_directory(file());
    // Makes the directory non-empty, so the test can see that it was moved aside with its
    // contents.
    WriteFile(file() / "inside", "x");
    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "kept as settings.json.corrupt-1"));
    EXPECT_TRUE(fs::exists(dir.path() / "settings.json.corrupt-1" / "inside"));
    Settings::SetInt("key_lvl", 9);
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 9);
}

TEST_F(SettingsTest, InMemoryModeNeverWrites) {
    Settings::OpenInMemory();
    Settings::SetInt("key_lvl", 2);
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 2);
    EXPECT_FALSE(Settings::isPersistent());
    EXPECT_TRUE(Settings::filePath().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    Settings::DeleteKey("key_lvl");
    EXPECT_FALSE(Settings::HasKey("key_lvl"));
}

TEST_F(SettingsTest, FailedSaveWarnsAndKeepsValuesInMemory) {
    fs::path gone = dir.path() / "gone";
    fs::create_directory(gone);
    ASSERT_EQ(Settings::Open(gone), "");
    // Removed only after a successful open, so that the save is what fails. This call works on an
    // empty directory only, which holds because nothing has been saved yet.
    fs::remove(gone);
    Log::Capture log;
    Settings::SetInt("key_lvl", 4);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "settings not saved"));
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 4);
}

// A save that cannot reach the disk leaves everything waiting; the next save, of any key,
// writes it all once the disk takes it again.
TEST_F(SettingsTest, AFailedSaveIsRetriedByTheNextOne) {
    ASSERT_EQ(Settings::Open(dir.path()), "");
    Settings::SetInt("key_lvl", 3);
    const fs::path moved = dir.path().string() + "-away";
    fs::rename(dir.path(), moved);
    Log::Capture log;
    Settings::SetInt("key_lvl", 4);
    Settings::SetIntDeferred("key_coins", 90);
    EXPECT_NE(Settings::Flush(), "");
    EXPECT_TRUE(Settings::lastSaveFailed());
    EXPECT_NE(Settings::lastSaveError().find("cannot create a temporary file"), std::string::npos)
        << Settings::lastSaveError();
    EXPECT_TRUE(Settings::hasPendingChanges());

    fs::rename(moved, dir.path());
    EXPECT_EQ(ReadFile(file()), "{\n  \"key_lvl\": 3\n}\n") << "the failed saves wrote nothing";
    EXPECT_EQ(Settings::Flush(), "") << "waiting changes are written by the next flush";
    EXPECT_FALSE(Settings::lastSaveFailed());
    EXPECT_FALSE(Settings::hasPendingChanges());
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 4);
    EXPECT_EQ(Settings::GetInt("key_coins", 0), 90);

    // Tests can make every save fail, in memory too.
    Settings::OpenInMemory();
    Settings::FailSavesForTests("No space left on device");
    Settings::SetInt("key_lvl", 5);
    EXPECT_TRUE(Settings::lastSaveFailed());
    EXPECT_EQ(Settings::lastSaveError(), "No space left on device");
    Settings::FailSavesForTests("");
    EXPECT_EQ(Settings::Save(), "");
    EXPECT_FALSE(Settings::lastSaveFailed());
}

// Links planted in the data directory under the names a save or the write check would use
// must never lead a write into another file.
TEST_F(SettingsTest, PlantedLinksAreNeverWrittenThrough) {
    testing::TempDir elsewhere;
    const fs::path victim = elsewhere.path() / "victim.txt";
    WriteFile(victim, "precious");
    // The second name contains the process id, which is the same for the test and the code it
    // calls.
    const fs::path links[] = {dir.path() / ("settings.json.tmp"),
                              dir.path() / (".write-check-" + std::to_string(::getpid()))};

    for (const fs::path& link : links) fs::create_symlink(victim, link);
    ASSERT_EQ(DataDir::Prepare(dir.path()), "");
    ASSERT_EQ(Settings::Open(dir.path()), "");
    // Planted again after the start, while the game runs.
    for (const fs::path& link : links)
        if (!fs::is_symlink(fs::symlink_status(link))) fs::create_symlink(victim, link);
    // The first save meets the planted links. The second shows that saving goes on working
    // afterwards.
    Settings::SetInt("key_lvl", 3);
    Settings::SetInt("key_coins", 40);

    EXPECT_EQ(ReadFile(victim), "precious");
    // Were the planted link itself renamed into place, the settings file would now be a link to
    // the victim.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file())));
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 3);
    EXPECT_EQ(Settings::GetInt("key_coins", 0), 40);
    EXPECT_EQ(ReadFile(victim), "precious");
}

// Opening a FIFO for reading normally blocks until a writer appears, which would hang the start of
// the game.
TEST_F(SettingsTest, FileThatIsNotRegularIsKeptAsideWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
    // Should the store wait for a writer, this one ends the wait after two seconds so the
    // test fails instead of hanging.
    const std::string fifo = file().string();
    // Opening without blocking fails at once when nobody reads the FIFO or it has been moved away,
    // so this thread cannot hang either. The path is captured by value.
    std::thread unblock([fifo] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    Log::Capture log;
    const auto start = std::chrono::steady_clock::now();
    // The result is checked only after the join: a fatal assertion here would return with the
    // thread still joinable, and destroying it would end the process.
    std::string err = Settings::Open(dir.path());
    const auto waited = std::chrono::steady_clock::now() - start;
    unblock.join();
    EXPECT_EQ(err, "");
    // One second lies well below the two the helper sleeps, so an open that had to be released by
    // it fails here.
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is not a regular file; kept as settings.json.corrupt-1"));
    EXPECT_EQ(Settings::count(), 0u);
    struct stat info {};
    // Looks at the entry itself without opening it, since opening the FIFO could block.
    ASSERT_EQ(::lstat((dir.path() / "settings.json.corrupt-1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    Settings::SetInt("key_lvl", 2);
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 2);
}

}  // namespace
}  // namespace bz
