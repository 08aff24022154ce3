// The program in a real window (under Xvfb): scripted input reaches the game there too, and
// --fps holds the window's frame rate down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bz::testing::ReadFile;
using bz::testing::RunProgram;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "needs a display: run under xvfb-run (ctest does)";
    }
    nlohmann::json Summary() { return nlohmann::json::parse(ReadFile(io.path() / "summary.json"), nullptr, false); }
    std::vector<std::string> Args(std::vector<std::string> more) {
        std::vector<std::string> args = {"--data-dir", data.path().string(), "--summary",
                                         (io.path() / "summary.json").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    bz::testing::TempDir data{"buzzline-window"}, io{"buzzline-window"};
};

TEST_F(WindowTest, ScriptedInputPressesPlayInAWindow) {
    std::ofstream(io.path() / "input.jsonl") << R"({"t": 0.2, "type": "press", "control": "PlayButton"})"
                                             << "\n";
    bz::testing::RunResult r =
        RunProgram(BUZZLINE_BIN, Args({"--seconds", "1", "--input", (io.path() / "input.jsonl").string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = Summary();
    ASSERT_TRUE(summary.is_object()) << r.out;
    EXPECT_EQ(summary["inputProblems"].size(), 0u) << summary.dump();
    EXPECT_EQ(summary["visiblePanel"], "GamePlay") << "the countdown began: the scripted press reached the button";
}

TEST_F(WindowTest, FpsCapsTheWindowsFrameRate) {
    // 6 frames at 4 a second: the 5 frames after the first are timed by the real clock and
    // last at least 1/4 s each (drawn uncapped on Xvfb they take well under 0.1 s each).
    bz::testing::RunResult r = RunProgram(BUZZLINE_BIN, Args({"--frames", "6", "--fps", "4"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = Summary();
    ASSERT_TRUE(summary.is_object()) << r.out;
    EXPECT_EQ(summary["frames"], 6);
    EXPECT_GE(summary["time"].get<double>(), 5.0 / 4.0 - 0.02);
}

}  // namespace
