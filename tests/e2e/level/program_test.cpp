// The level through the program itself: a scripted tap on the play control, then the run,
// read back from the summary and the analytics file.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the program with args, its output streams sent to files in dir; the exit code.
int RunProgram(const std::vector<std::string>& args, const fs::path& dir) {
    // The call is qualified because this wrapper has the same name as the helper it forwards to.
    // Both streams are captured in memory first and written out only after the program has
    // returned.
    bz::testing::RunResult r = bz::testing::RunProgram(BUZZLINE_BIN, args);
    // Each stream is a temporary, so it is flushed and closed at the semicolon and a test can read
    // the file right after this function returns. Binary mode keeps the program's bytes unchanged.
    std::ofstream(dir / "out", std::ios::binary) << r.out;
    std::ofstream(dir / "err", std::ios::binary) << r.err;
    return r.exitCode;
}

std::string Read(const fs::path& p) { return bz::testing::ReadFile(p); }

// Level 1 of the level table lays blue gates in the runner's path and only obstacles that
// leave a lane free (assets/levels.json): a player who taps play and never steers goes on
// running and growing the saws. (The scene as written, where the first obstacle ends such a
// run, is LevelTest.RunningIntoAnObstacleAtLevelOneLosesAndShowsGameOverLater.)
TEST(LevelProgramTest, TapToPlayThenNeverSteerAtLevelOneStillRunsWithGrownSaws) {
    bz::testing::TempDir data("buzzline-level"), io("buzzline-level");
    std::ofstream(io.path() / "input.jsonl") << R"({"t": 0.5, "type": "press", "control": "PlayButton"})" << "\n";
    ASSERT_EQ(RunProgram({"--headless", "--seconds", "24", "--seed", "3", "--data-dir", data.path().string(), "--input",
                   (io.path() / "input.jsonl").string(), "--summary", (io.path() / "summary.json").string()},
                  io.path()),
              0)
        << Read(io.path() / "err");

    nlohmann::json summary = nlohmann::json::parse(Read(io.path() / "summary.json"), nullptr, false);
    ASSERT_TRUE(summary.is_object()) << Read(io.path() / "summary.json");
    EXPECT_EQ(summary.value("inputProblems", nlohmann::json::array()), nlohmann::json::array());
    EXPECT_EQ(summary["scene"], 0);
    EXPECT_EQ(summary["gameState"], "Started");
    EXPECT_EQ(summary["visiblePanel"], "GamePlay");
    EXPECT_EQ(summary["currentLevel"], 1);
    EXPECT_EQ(summary["coins"], 0);
    EXPECT_EQ(summary["seed"], 3);
    EXPECT_EQ(summary["obstaclesHit"], 0);
    EXPECT_GT(summary["gatesPassed"].get<int>(), 0);
    EXPECT_GT(summary["sawSize"].get<double>(), 1.0);

    std::vector<std::pair<std::string, int>> events;
    std::istringstream lines(Read(data.path() / "analytics.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_object()) events.emplace_back(e.value("event", ""), e.value("level", 0));
    }
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"start", 1}}));
}

// Plays a level without steering for 30 s with the given seed; the summary.
nlohmann::json SeededRun(const std::string& seed) {
    // Fresh directories for each call, so nothing saved by one run reaches the next and the seed
    // is the only input that varies.
    bz::testing::TempDir data("buzzline-seed"), io("buzzline-seed");
    std::ofstream(io.path() / "input.jsonl") << R"({"t": 0.5, "type": "press", "control": "PlayButton"})" << "\n";
    const int code = RunProgram({"--headless", "--seconds", "30", "--seed", seed, "--data-dir", data.path().string(),
                                 "--input", (io.path() / "input.jsonl").string(), "--summary",
                                 (io.path() / "summary.json").string()},
                                io.path());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one.
    EXPECT_EQ(code, 0) << Read(io.path() / "err");
    return nlohmann::json::parse(Read(io.path() / "summary.json"), nullptr, false);
}

TEST(LevelProgramTest, TheSameSeedLaysTheSameRoadAndAnotherSeedAnotherOne) {
    // The seed itself is left out, since it would differ between any two seeds and make the second
    // half of the test pass by itself.
    const char* fields[] = {"planesLaid", "sawSize", "sawSpeed", "gatesPassed", "obstaclesHit", "runnerZ", "gameState"};
    nlohmann::json a = SeededRun("1"), b = SeededRun("1");
    // Checked before the indexing below, because a discarded value cannot be indexed by key and
    // would throw.
    ASSERT_TRUE(a.is_object() && b.is_object());
    for (const char* f : fields) EXPECT_EQ(a[f], b[f]) << f;
    EXPECT_EQ(a["seed"], 1);
    EXPECT_GT(a["planesLaid"].get<int>(), 3);
    // Other seeds lay other roads: at least one of the outcomes differs for each.
    for (const char* other : {"2", "3", "4"}) {
        nlohmann::json c = SeededRun(other);
        bool differs = false;
        // One differing field is enough: once differs is true, the remaining fields leave it so.
        for (const char* f : fields) differs = differs || a[f] != c[f];
        EXPECT_TRUE(differs) << "seed " << other << " played like seed 1";
    }
}

TEST(LevelProgramTest, ValidateNamesTheFileObjectAndFieldOfABrokenRoadTemplate) {
    // The edit goes into a copy that is removed with the directory, so the shipped assets stay as
    // they are.
    bz::testing::TempDir copy("buzzline-assets");
    fs::copy(BUZZLINE_ASSETS_DIR, copy.path() / "assets", fs::copy_options::recursive);
    const fs::path gate = copy.path() / "assets" / "templates" / "road" / "gate_blue.json";
    std::string text = Read(gate);
    const std::string good = "\"fadeSpeed\"";
    // The field must be absent beforehand, or the insertion below would put the same key twice
    // into one object.
    ASSERT_EQ(text.find(good), std::string::npos) << "the template leaves fadeSpeed at its default";
    const std::string anchor = "\"bluePortal\": true";
    ASSERT_NE(text.find(anchor), std::string::npos);
    // The anchor is kept and the field added behind it, giving "bluePortal": true, "fadeSpeed":
    // "fast". That is still well-formed JSON, so the complaint is about the field's type and not
    // the syntax.
    text.replace(text.find(anchor), anchor.size(), anchor + ", \"fadeSpeed\": \"fast\"");
    std::ofstream(gate, std::ios::trunc) << text;
    ASSERT_EQ(RunProgram({"--validate", "--assets", (copy.path() / "assets").string()}, copy.path()), 3);
    const std::string out = Read(copy.path() / "out");
    // Named with the unit the number is in.
    const std::string expected = "templates/road/gate_blue.json: Frame/Gate: fadeSpeed: expected a number (1/s)";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// A value outside a designer field's range is named by --validate with the file, the
// object, the field and the value in the field's unit; every one of them in one run.
TEST(LevelProgramTest, ValidateNamesEachValueOutsideItsRangeWithItsUnit) {
    struct Case {
        const char* file;     // under assets/
        const char* shipped;  // the text as shipped
        const char* broken;   // the text with the value out of range
        const char* message;  // the start of the line that names it
    };
    // Rows that share a file add up, since each edit starts from the text the previous one wrote.
    // The comma in "maxLength": 10, ends the number, so 100 would not match. Messages that stop
    // after "is outside " leave the range itself unchecked.
    const Case cases[] = {
        {"scenes/main.json", "\"smoothFactor\": 0.12", "\"smoothFactor\": 2",
         "scenes/main.json: MainCamera: smoothFactor: 2 s is outside 0.01 to 1 s"},
        {"scenes/main.json", "\"effectPerType\": 3", "\"effectPerType\": -1",
         "scenes/main.json: Effects: effectPerType: -1 copies is outside 0 to 1000 copies"},
        {"scenes/main.json", "\"bombsCount\": 10", "\"bombsCount\": 5000",
         "scenes/main.json: Bombs: bombsCount: 5000 copies is outside 0 to 1000 copies"},
        {"scenes/main.json", "\"lengthMultiplier\": 0.5", "\"lengthMultiplier\": 1.5",
         "scenes/main.json: Managers: lengthMultiplier: 1.5 units/level is outside 0 to 1 units/level"},
        {"scenes/main.json", "\"gOUIDelay\": 1.5", "\"gOUIDelay\": 4",
         "scenes/main.json: Managers: gOUIDelay: 4 s is outside "},
        {"scenes/main.json", "\"spawnRadius\": 13", "\"spawnRadius\": 250",
         "scenes/main.json: Managers: spawnRadius: 250 units is outside "},
        {"templates/player/chainsaw.json", "\"minLength\": 1,", "\"minLength\": 0.5,",
         "templates/player/chainsaw.json: Chainsaw: minLength: 0.5 units is outside 1 to 5 units"},
        {"templates/player/chainsaw.json", "\"maxLength\": 10,", "\"maxLength\": 25,",
         "templates/player/chainsaw.json: Chainsaw: maxLength: 25 units is outside 5 to 20 units"},
        {"templates/player/chainsaw.json", "{\"type\": \"SawSoundController\"}",
         "{\"type\": \"SawSoundController\", \"cutSeconds\": 9}",
         "templates/player/chainsaw.json: Motor: cutSeconds: 9 s is outside 0 to 5 s"},
        {"templates/road/finish.json", "\"chestDropSpeed\": 1.6", "\"chestDropSpeed\": 150",
         "templates/road/finish.json: Finish: chestDropSpeed: 150 1/s is outside "},
        {"templates/enemies/imp_remains.json", "\"upwardsMultiplier\": 1.3", "\"upwardsMultiplier\": 3",
         "templates/enemies/imp_remains.json: ImpRemains: upwardsMultiplier: 3 \u00d7 is outside "},
        {"scenes/demo_vehicle.json", "\"frequency\": 5,", "\"frequency\": -2,",
         "scenes/demo_vehicle.json: Showcase/ConeLine: frequency: -2 passes is outside "},
        {"scenes/demo_vehicle.json", "\"turnSpeed\": 90", "\"turnSpeed\": 90, \"trackLengthPrecision\": 0",
         "scenes/demo_vehicle.json: Showcase/Tank: trackLengthPrecision: 0 segments is outside "},
    };
    bz::testing::TempDir copy("buzzline-assets");
    fs::copy(BUZZLINE_ASSETS_DIR, copy.path() / "assets", fs::copy_options::recursive);
    for (const Case& c : cases) {
        const fs::path file = copy.path() / "assets" / c.file;
        std::string text = Read(file);
        // Only the first match is changed, so it has to lie in the object that the row's message
        // names.
        const size_t at = text.find(c.shipped);
        ASSERT_NE(at, std::string::npos) << c.file << " no longer holds " << c.shipped;
        text.replace(at, std::string(c.shipped).size(), c.broken);
        std::ofstream(file, std::ios::trunc) << text;
    }
    // A single run over all the edits: a validator that stopped at its first finding would miss
    // the other messages.
    ASSERT_EQ(RunProgram({"--validate", "--assets", (copy.path() / "assets").string()}, copy.path()), 3);
    const std::string out = Read(copy.path() / "out");
    // The messages may come in any order, and each missing one is reported separately with the
    // full output.
    for (const Case& c : cases) EXPECT_NE(out.find(c.message), std::string::npos) << c.message << "\n" << out;
}

}  // namespace
