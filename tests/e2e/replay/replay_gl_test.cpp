// A run played in a window (under Xvfb, real frame times) and recorded, then replayed
// headless: the replay goes frame for frame with the recorded times and ends in the same
// state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using bz::testing::ReadFile;

// Runs the program twice as separate processes that share only the recording: the first opens a
// window, takes the scripted input and writes rec.jsonl, the second reads that file as its input
// without a window. Each writes a summary, and the two are compared at the end. The exit codes and
// the recording's header are checked first, since the comparison means nothing without them.
TEST(WindowedReplayTest, AWindowedRecordingReplaysHeadlessToTheSameState) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open a window on";
    // Each run has a data directory of its own, so nothing the first one saves there can reach the
    // replay.
    bz::testing::TempDir io("buzzline-replay-gl"), windowData("buzzline-replay-gl"), replayData("buzzline-replay-gl");
    const std::string input = (io.path() / "steer.jsonl").string();
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before the program starts.
    std::ofstream(input) << R"({"t": 0.5, "type": "press", "control": "PlayButton"}
{"t": 4.5, "type": "down", "x": 270, "y": 700}
{"t": 5.0, "type": "move", "x": 340.5, "y": 700}
{"t": 5.5, "type": "move", "x": 190, "y": 700}
{"t": 6.5, "type": "up", "x": 190, "y": 700}
)";
    const std::string rec = (io.path() / "rec.jsonl").string();
    bz::testing::RunResult window = bz::testing::RunProgram(
        BUZZLINE_BIN, {"--input", input, "--seed", "11", "--seconds", "7.5", "--record", rec, "--data-dir",
                       windowData.path().string(), "--summary", (io.path() / "window.json").string()});
    ASSERT_EQ(window.exitCode, 0) << window.err;
    // The header is the recording's first line. With exceptions off, a malformed line gives a
    // discarded value, which the is_object check below turns into a test failure.
    nlohmann::json header = nlohmann::json::parse(ReadFile(rec).substr(0, ReadFile(rec).find('\n')), nullptr, false);
    ASSERT_TRUE(header.is_object());
    // A window's frames vary: each one's length is in the recording.
    ASSERT_TRUE(header["frameTimes"].is_array()) << header.dump();
    EXPECT_EQ(header["frameTimes"].size(), header["frames"].get<size_t>());

    // No seed or length is passed here: both have to come from the recording.
    bz::testing::RunResult replay =
        bz::testing::RunProgram(BUZZLINE_BIN, {"--headless", "--input", rec, "--data-dir", replayData.path().string(),
                                               "--summary", (io.path() / "replay.json").string()});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    nlohmann::json a = nlohmann::json::parse(ReadFile(io.path() / "window.json"), nullptr, false);
    nlohmann::json b = nlohmann::json::parse(ReadFile(io.path() / "replay.json"), nullptr, false);
    ASSERT_TRUE(a.is_object() && b.is_object());
    // Shows that play was still under way at the end, so the equal states below are not those of a
    // level that never started.
    EXPECT_EQ(a["gameState"], "Started");
    EXPECT_EQ(b["frames"], a["frames"]);
    EXPECT_EQ(b["time"], a["time"]);
    EXPECT_EQ(b["stateHash"], a["stateHash"]) << a.dump() << "\n" << b.dump();
    EXPECT_EQ(b["runnerZ"], a["runnerZ"]);
}

}  // namespace
