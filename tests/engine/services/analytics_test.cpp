#include "engine/services/analytics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/time.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

TEST(AnalyticsTest, EventsAreKeptAndAppendedAsJsonLines) {
    testing::TempDir dir;
    Analytics::Open(dir.path());
    Time::time = 1.5;
    Analytics::LevelEvent(LevelEventKind::Start, 1);
    Time::time = 9.25;
    Analytics::LevelEvent(LevelEventKind::Fail, 1);
    Analytics::Open(dir.path());  // a new run appends to the same file
    Analytics::LevelEvent(LevelEventKind::Complete, 2);
    Time::time = 0.0;

    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].kind, LevelEventKind::Complete);

    std::ifstream in(dir.path() / Analytics::kFileName);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], nlohmann::json({{"event", "start"}, {"level", 1}, {"time", 1.5}}));
    EXPECT_EQ(lines[1]["event"], "fail");
    EXPECT_EQ(lines[2]["event"], "complete");
    EXPECT_EQ(lines[2]["level"], 2);
    Analytics::OpenInMemory();
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A link planted where the log goes (to a dangling name or to another file of the player's)
// is never written through, nor is a FIFO waited on: the event stays in memory, one warning
// says why, and the link and what it points to are left as they were.
TEST(AnalyticsTest, PlantedLinkOrFifoIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    testing::TempDir dir, elsewhere;
    const fs::path log = dir.path() / Analytics::kFileName;
    const fs::path victim = elsewhere.path() / "victim.txt";
    const fs::path dangling = elsewhere.path() / "made-by-the-link";
    std::ofstream(victim, std::ios::binary) << "precious";
    struct Case {
        const char* name;
        void (*plant)(const fs::path& log, const fs::path& victim, const fs::path& dangling);
    };
    const Case cases[] = {
        {"link to a file", [](const fs::path& l, const fs::path& v, const fs::path&) { fs::create_symlink(v, l); }},
        {"dangling link", [](const fs::path& l, const fs::path&, const fs::path& d) { fs::create_symlink(d, l); }},
        {"fifo", [](const fs::path& l, const fs::path&, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        c.plant(log, victim, dangling);
        const fs::file_type planted = fs::symlink_status(log).type();
        Log::Capture capture;
        Analytics::Open(dir.path());
        Analytics::LevelEvent(LevelEventKind::Start, 1);
        Analytics::LevelEvent(LevelEventKind::Fail, 1);
        EXPECT_EQ(Analytics::events().size(), 2u);
        EXPECT_EQ(ReadAll(victim), "precious");
        EXPECT_FALSE(fs::exists(fs::symlink_status(dangling)));
        EXPECT_EQ(fs::symlink_status(log).type(), planted);
        EXPECT_EQ(capture.entries().size(), 1u);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "cannot append to"));
    }
    // Once the path is a plain file again the log goes on as usual.
    fs::remove(log);
    Time::time = 0.0;
    Analytics::Open(dir.path());
    Analytics::LevelEvent(LevelEventKind::Complete, 3);
    EXPECT_EQ(ReadAll(log), "{\"event\":\"complete\",\"level\":3,\"time\":0.0}\n");
    Analytics::OpenInMemory();
}

}  // namespace
}  // namespace bz
