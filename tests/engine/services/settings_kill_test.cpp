// A child process saves settings in a loop and is killed (SIGKILL) at random moments, many
// times over: after every kill the file parses and holds one whole save, never a mix of two
// and never one older than a save already seen.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

// Every save writes three keys that belong together: k, 2k + 1 and -k. After its first save
// the child says so on `ready`, so that the parent's kill lands in a later save however slow
// the machine is at starting a process.
[[noreturn]] void SaveForever(const fs::path& dir, int ready) {
    Settings::Open(dir);
    int k = Settings::GetInt("k", 0);
    for (;;) {
        ++k;
        Settings::SetIntDeferred("k", k);
        Settings::SetIntDeferred("twiceAndOne", 2 * k + 1);
        Settings::SetIntDeferred("negated", -k);
        Settings::Flush();
        if (ready >= 0) {
            const char byte = 1;
            (void)!::write(ready, &byte, 1);
            ::close(ready);
            ready = -1;
        }
    }
}

// Waits for the child's first save; false after ten seconds without one.
bool WaitForFirstSave(int ready) {
    pollfd entry{ready, POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, 10000) == 1 && ::read(ready, &byte, 1) == 1;
}

TEST(SettingsKillTest, FileAlwaysHoldsTheOldOrTheNewValues) {
    testing::TempDir dir;
    const fs::path file = dir.path() / Settings::kFileName;
    Random::InitState(18);
    constexpr int kKills = 200;
    int lastSeen = 0;
    std::set<int> seen;
    for (int round = 0; round < kKills; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SaveForever(dir.path(), ready[1]);
        }
        ::close(ready[1]);
        const bool saved = WaitForFirstSave(ready[0]);
        ::close(ready[0]);
        // From at once to a few saves in: the kill lands anywhere in a save.
        if (saved) ::usleep(static_cast<useconds_t>(Random::Range(0, 20000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_TRUE(saved) << "round " << round << ": no save within ten seconds";

        std::error_code ec;
        ASSERT_TRUE(fs::exists(file, ec)) << "round " << round << ": a committed save was lost";
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "round " << round << ": " << text.str();
        ASSERT_EQ(doc.size(), 3u) << "round " << round << ": " << text.str();
        const int k = doc.value("k", -1);
        EXPECT_EQ(doc.value("twiceAndOne", 0), 2 * k + 1) << "round " << round << ": " << text.str();
        EXPECT_EQ(doc.value("negated", 0), -k) << "round " << round << ": " << text.str();
        ASSERT_GE(k, lastSeen) << "round " << round << ": went back to an older save";
        lastSeen = k;
        seen.insert(k);
    }
    // The kills landed at many different points of the saving.
    EXPECT_GT(seen.size(), static_cast<size_t>(kKills / 2)) << "last save seen: " << lastSeen;

    // The store opens what was saved last, without calling anything corrupt, and clears the
    // temporary files that kills left behind.
    Log::Capture log;
    ASSERT_EQ(Settings::Open(dir.path()), "");
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(Settings::GetInt("k", 0), lastSeen);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), Settings::kFileName) << "left over: " << entry.path();
    Settings::OpenInMemory();
}

}  // namespace
}  // namespace bz
