// A child process saves settings in a loop and is killed (SIGKILL) at random moments, many
// times over: after every kill the file parses and holds one whole save, never a mix of two
// and never one older than a save already seen.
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

// Every save writes three keys that belong together: k, 2k + 1 and -k.
[[noreturn]] void SaveForever(const fs::path& dir) {
    Settings::Open(dir);
    int k = Settings::GetInt("k", 0);
    for (;;) {
        ++k;
        Settings::SetIntDeferred("k", k);
        Settings::SetIntDeferred("twiceAndOne", 2 * k + 1);
        Settings::SetIntDeferred("negated", -k);
        Settings::Flush();
    }
}

TEST(SettingsKillTest, FileAlwaysHoldsTheOldOrTheNewValues) {
    testing::TempDir dir;
    const fs::path file = dir.path() / Settings::kFileName;
    Random::InitState(18);
    constexpr int kKills = 200;
    int lastSeen = 0;
    std::set<int> seen;
    for (int round = 0; round < kKills; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever(dir.path());
        // From at once to a few saves in: the kill lands anywhere in a save.
        ::usleep(static_cast<useconds_t>(Random::Range(0, 20000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        std::error_code ec;
        if (!fs::exists(file, ec)) {
            ASSERT_EQ(lastSeen, 0) << "round " << round << ": a committed save was lost";
            continue;
        }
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
