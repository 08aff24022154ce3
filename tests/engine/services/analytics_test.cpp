#include "engine/services/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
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

}  // namespace
}  // namespace bz
