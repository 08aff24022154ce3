// One program at a time on a data folder; a killed holder never blocks the next start; a
// program told to share reads the settings and writes nothing.
#include "engine/services/data_dir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/services/log.h"
#include "engine/services/settings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

TEST(DataDirLockTest, ASecondHolderIsRefusedWithTheFolderAndTheHoldersId) {
    testing::TempDir dir;
    DataDirLock first, second;
    ASSERT_EQ(first.Acquire(dir.path()), "");
    EXPECT_EQ(ReadFile(dir.path() / DataDirLock::kFileName), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(second.Acquire(dir.path()), "the data folder '" + dir.path().string() +
                                              "' is in use by another buzzline (process " + std::to_string(::getpid()) +
                                              "); close it, or pass --read-only to play beside it without saving");
    EXPECT_FALSE(second.held());
    // Once the first lets go, the folder is free again.
    first.Release();
    EXPECT_EQ(second.Acquire(dir.path()), "");
    EXPECT_TRUE(second.held());
}

TEST(DataDirLockTest, ALockLeftByAKilledProgramDoesNotBlock) {
    testing::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataDirLock held;
        const char byte = held.Acquire(dir.path()).empty() ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 1) << "the child could not take the lock";
    DataDirLock mine;
    EXPECT_NE(mine.Acquire(dir.path()).find("(process " + std::to_string(child) + ")"), std::string::npos);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The file still names the dead holder; the lock itself went with it.
    EXPECT_EQ(ReadFile(dir.path() / DataDirLock::kFileName), std::to_string(child) + "\n");
    EXPECT_EQ(mine.Acquire(dir.path()), "");
    EXPECT_EQ(ReadFile(dir.path() / DataDirLock::kFileName), std::to_string(::getpid()) + "\n");
}

TEST(DataDirLockTest, ALinkPlantedAsTheLockFileIsNotFollowed) {
    testing::TempDir dir, elsewhere;
    const fs::path victim = elsewhere.path() / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, dir.path() / DataDirLock::kFileName);
    DataDirLock lock;
    EXPECT_NE(lock.Acquire(dir.path()), "");
    EXPECT_EQ(ReadFile(victim), "precious");
}

// What a program sharing a held folder does with the settings: reads them, writes nothing,
// and leaves even a bad file where it is for the holder to deal with.
TEST(DataDirLockTest, ReadOnlySettingsAreReadAndNeverWritten) {
    testing::TempDir dir;
    const fs::path file = dir.path() / Settings::kFileName;
    std::ofstream(file) << "{\"key_lvl\": 4, \"key_coins\": 810}";
    ASSERT_EQ(Settings::OpenReadOnly(dir.path()), "");
    EXPECT_TRUE(Settings::isReadOnly());
    EXPECT_EQ(Settings::GetInt("key_lvl", 1), 4);
    Settings::SetInt("key_lvl", 2);
    Settings::SetIntDeferred("key_coins", 270);
    EXPECT_EQ(Settings::Flush(), "");
    EXPECT_FALSE(Settings::lastSaveFailed());
    EXPECT_EQ(ReadFile(file), "{\"key_lvl\": 4, \"key_coins\": 810}");

    std::ofstream(file) << "{\"key_lvl\": ";
    Log::Capture log;
    ASSERT_EQ(Settings::OpenReadOnly(dir.path()), "");
    EXPECT_EQ(Settings::count(), 0u);
    EXPECT_TRUE(fs::exists(file)) << "a bad file is not set aside by a reader";
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
    Settings::OpenInMemory();
    EXPECT_FALSE(Settings::isReadOnly());
}

}  // namespace
}  // namespace bz
