// A child process saves settings in a loop and is killed (SIGKILL) at random moments, many
// times over: after every kill the file parses and holds one whole save, never a mix of two
// and never one older than a save already seen. (The shop's purchases are killed the same
// way in tests/game/progression/shop_kill_test.cpp.)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "tests/support/kill_loop.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

// Every save writes three keys that belong together: k, 2k + 1 and -k.
[[noreturn]] void SaveForever(const fs::path& dir, int ready) {
    Settings::Open(dir);
    int k = Settings::GetInt("k", 0);
    for (;;) {
        ++k;
        Settings::SetIntDeferred("k", k);
        Settings::SetIntDeferred("twiceAndOne", 2 * k + 1);
        Settings::SetIntDeferred("negated", -k);
        Settings::Flush();
        testing::SignalFirstSave(ready);
    }
}

TEST(SettingsKillTest, FileAlwaysHoldsTheOldOrTheNewValues) {
    testing::TempDir dir;
    const fs::path file = dir.path() / Settings::kFileName;
    Random::InitState(18);
    constexpr int kKills = 200;
    int lastSeen = 0;
    std::set<int> seen;
    testing::KillWhileSaving(
        file, kKills, [&](int& ready) { SaveForever(dir.path(), ready); },
        [&](int round, const nlohmann::json& doc, const std::string& text) {
            ASSERT_EQ(doc.size(), 3u) << "round " << round << ": " << text;
            const int k = doc.value("k", -1);
            EXPECT_EQ(doc.value("twiceAndOne", 0), 2 * k + 1) << "round " << round << ": " << text;
            EXPECT_EQ(doc.value("negated", 0), -k) << "round " << round << ": " << text;
            ASSERT_GE(k, lastSeen) << "round " << round << ": went back to an older save";
            lastSeen = k;
            seen.insert(k);
        });
    if (HasFatalFailure()) return;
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
