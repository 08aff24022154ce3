// Determinism and replays seen from outside the program: state hashes of two runs, a
// changed input, a recording replayed, and the balance report's table and totals.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bz::testing::ReadFile;
using bz::testing::RunResult;

// A start, a few drags across the road and a release.
constexpr const char* kSteering =
    R"({"t": 0.5, "type": "press", "control": "PlayButton"}
{"t": 5.0, "type": "down", "x": 270, "y": 700}
{"t": 5.5, "type": "move", "x": 350.25, "y": 700}
{"t": 6.0, "type": "move", "x": 180, "y": 700.75}
{"t": 7.0, "type": "move", "x": 300, "y": 700}
{"t": 8.0, "type": "up", "x": 300, "y": 700}
)";

// Each test gets a fresh fixture, so the io directory holds the files of one test alone. It
// outlives the single runs, which lets one run write a recording or a summary that a later run or
// the test itself reads back.
class ReplayTest : public ::testing::Test {
protected:
    // A headless run with its own fresh data directory.
    RunResult Run(std::vector<std::string> args) {
        // A new directory for each call, so nothing one run saves can change the start of the
        // next. Two calls with the same arguments begin from the same state, which the hash
        // comparisons rely on.
        bz::testing::TempDir data("buzzline-replay");
        std::vector<std::string> all = {"--headless", "--data-dir", data.path().string()};
        all.insert(all.end(), args.begin(), args.end());
        return bz::testing::RunProgram(BUZZLINE_BIN, all);
    }
    // Binary mode keeps the bytes as given. The unnamed stream closes at the end of its statement,
    // so the text is on disk before the path reaches a child process. Using a name again replaces
    // the earlier file.
    std::string File(const std::string& name, const std::string& text) {
        fs::path p = io.path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Only builds the name and creates nothing: for files that the program is to write.
    std::string Path(const std::string& name) { return (io.path() / name).string(); }
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw, and
    // is_object() is false for it. Tests check that before reading fields when they want a
    // readable failure.
    nlohmann::json Summary(const std::string& name) {
        return nlohmann::json::parse(ReadFile(io.path() / name), nullptr, false);
    }
    bz::testing::TempDir io{"buzzline-replay"};
};

// The "stateHash frame N HASH" lines of a run's standard error, as (frame, hash).
std::vector<std::pair<int, std::string>> Hashes(const std::string& err) {
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(err);
    // The whole line must match, with exactly 16 lowercase hex digits, so other messages on
    // standard error are passed over. The hash stays text because it is only compared, never
    // computed with.
    std::regex line(R"(^stateHash frame (\d+) ([0-9a-f]{16})$)");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) out.emplace_back(std::stoi(m[1]), m[2]);
    return out;
}

TEST_F(ReplayTest, TwoRunsOfTheSameSeededLevelHashAlikeAtEveryCheck) {
    std::string input = File("steer.jsonl", kSteering);
    // 12 s at 60 frames a second is 720 frames. A hash every 30 frames makes 720 / 30 = 24 of
    // them, the first at frame 30 and the last at 720.
    std::vector<std::string> args = {"--seed", "42", "--input", input, "--seconds", "12", "--hash-every", "30"};
    RunResult a = Run(args), b = Run(args);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    std::vector<std::pair<int, std::string>> ha = Hashes(a.err), hb = Hashes(b.err);
    // The count comes before the comparison: two empty lists would be equal too, and front() and
    // back() need an element.
    ASSERT_EQ(ha.size(), 24u) << a.err;
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(ha.front().first, 30);
    EXPECT_EQ(ha.back().first, 720);
    // The level moves: the hash is not one constant.
    std::vector<std::string> distinct;
    for (const auto& [frame, hash] : ha) distinct.push_back(hash);
    // unique drops only neighbours that are equal, so the list has to be sorted first.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 10u);
}

TEST_F(ReplayTest, AChangedInputChangesTheHashFromThatFrameOn) {
    std::string same = File("a.jsonl", kSteering);
    std::string changed = kSteering;
    // The new number is as long as the old one and the text occurs once in the script, so this x
    // is the only difference between the two inputs.
    changed.replace(changed.find("350.25"), 6, "351.25");  // one drag, a pixel further, at 5.5 s
    std::string other = File("b.jsonl", changed);
    std::vector<std::string> common = {"--seed", "42", "--seconds", "10", "--hash-every", "15"};
    auto with = [&](const std::string& input) {
        // A copy, because both runs extend the same common list.
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--input", input});
        return args;
    };
    RunResult a = Run(with(same)), b = Run(with(other));
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    std::vector<std::pair<int, std::string>> ha = Hashes(a.err), hb = Hashes(b.err);
    ASSERT_EQ(ha.size(), hb.size());
    // 10 s are 600 frames, and 600 / 15 = 40 hashes. Equal lengths also let the loop index both
    // lists with one counter.
    ASSERT_EQ(ha.size(), 40u);
    for (size_t i = 0; i < ha.size(); ++i) {
        // At 60 frames a second 5.5 s is frame 330, the 22nd check (22 * 15). So the hashes up to
        // frame 315 must agree and those from 330 on must differ, also after the release at 8 s:
        // the runs may not come back together.
        const int frame = ha[i].first;
        // The changed drag applies in the frame that reaches 5.5 s (frame 330).
        if (frame < 330)
            EXPECT_EQ(ha[i].second, hb[i].second) << "frame " << frame;
        else
            EXPECT_NE(ha[i].second, hb[i].second) << "frame " << frame;
    }
}

TEST_F(ReplayTest, ARecordingOfAScriptedRunReplaysToTheSameSummary) {
    std::string input = File("steer.jsonl", kSteering);
    RunResult rec = Run({"--seed", "7", "--input", input, "--seconds", "11", "--record", Path("rec.jsonl"), "--summary",
                         Path("recorded.json"), "--hash-every", "60"});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;

    // The first line: the seed, the screen and the frames with their length.
    std::istringstream lines(ReadFile(Path("rec.jsonl")));
    // The header is taken off the stream here, and the loop below goes on from the second line of
    // the same stream.
    std::string first;
    std::getline(lines, first);
    nlohmann::json header = nlohmann::json::parse(first, nullptr, false);
    ASSERT_TRUE(header.is_object()) << first;
    EXPECT_EQ(header["seed"], 7);
    // 11 s at 60 frames a second: 11 * 60 = 660.
    EXPECT_EQ(header["frames"], 660);
    EXPECT_EQ(header["screen"], nlohmann::json::array({540, 960}));
    EXPECT_FLOAT_EQ(header["frameTime"].get<float>(), 1.0f / 60.0f);
    // Then every applied change: the tap's down and up, the drag's down, moves and up.
    std::vector<std::string> types;
    for (std::string l; std::getline(lines, l);) {
        nlohmann::json e = nlohmann::json::parse(l, nullptr, false);
        // Stops here on a bad line, since reading "type" from a value that is no object would
        // throw.
        ASSERT_TRUE(e.is_object() && e.contains("frame") && e.contains("t")) << l;
        types.push_back(e["type"]);
    }
    // The script has six lines and the recording seven events: the press on the button is stored
    // as a down and an up at the pointer, not as a press.
    EXPECT_EQ(types, (std::vector<std::string>{"down", "up", "down", "move", "move", "move", "up"}));

    // No --seed and no length: both come from the recording.
    RunResult replay = Run({"--input", Path("rec.jsonl"), "--summary", Path("replayed.json"), "--hash-every", "60"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // Both runs need the same --hash-every, or the lists would hold different frames. Equal lists
    // show that the runs agree along the way and not just in the summary at the end.
    EXPECT_EQ(Hashes(replay.err), Hashes(rec.err));
    nlohmann::json recorded = Summary("recorded.json"), replayed = Summary("replayed.json");
    ASSERT_TRUE(recorded.is_object() && replayed.is_object());
    EXPECT_EQ(replayed, recorded);
    // Equality alone would hold if both summaries lacked a field, so the length and the seed are
    // checked against the values given to the first run.
    EXPECT_EQ(replayed["frames"], 660);
    EXPECT_EQ(replayed["seed"], 7);
}

TEST_F(ReplayTest, ARecordedBotRunReplaysWithoutTheBot) {
    // The built-in player acts only through the input: its recording alone plays the run.
    RunResult rec = Run({"--autoplay", "--seed", "12", "--seconds", "30", "--record", Path("rec.jsonl"), "--summary",
                         Path("recorded.json"), "--hash-every", "120"});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    nlohmann::json recorded = Summary("recorded.json");
    // The level must still be going on after 30 s, so the recording covers play up to its last
    // frame. The gate count below shows that the bot got somewhere.
    ASSERT_EQ(recorded["gameState"], "Started") << recorded.dump();
    EXPECT_GT(recorded["gatesPassed"].get<int>(), 0) << recorded.dump();
    RunResult replay = Run({"--input", Path("rec.jsonl"), "--summary", Path("replayed.json"), "--hash-every", "120"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(Hashes(replay.err), Hashes(rec.err));
    nlohmann::json replayed = Summary("replayed.json");
    // Only the replay reads an input file, so only its summary has this field. It must be empty,
    // and is then taken out so that the rest can be compared whole with the bot's run.
    EXPECT_EQ(replayed["inputProblems"], nlohmann::json::array());
    replayed.erase("inputProblems");
    EXPECT_EQ(replayed, recorded);
}

TEST_F(ReplayTest, ARunRecordedWithoutASeedGetsOneAndReplays) {
    std::string input = File("steer.jsonl", kSteering);
    RunResult rec =
        Run({"--input", input, "--seconds", "9", "--record", Path("rec.jsonl"), "--summary", Path("recorded.json")});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    nlohmann::json recorded = Summary("recorded.json");
    // The parser stores a whole number without a minus sign as unsigned, so this refuses null, a
    // negative seed and a fraction.
    ASSERT_TRUE(recorded["seed"].is_number_unsigned()) << recorded.dump();
    RunResult replay = Run({"--input", Path("rec.jsonl"), "--summary", Path("replayed.json")});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(Summary("replayed.json")["seed"], recorded["seed"]);
    // The final state hash stands for the whole run here, as no hashes are printed on the way.
    EXPECT_EQ(Summary("replayed.json")["stateHash"], recorded["stateHash"]);
}

TEST_F(ReplayTest, BadRecordingsNameTheLineAndExit2) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"seed": 1, "frameTimes": [0.016, -1]})", "rec.jsonl:1: \"frameTimes\" entry 2 must be a number"},
        {R"({"seed": 1, "frames": 3, "frameTimes": [0.016]})", "rec.jsonl:1: \"frames\" is 3 but"},
        {R"({"seed": "x"})", "rec.jsonl:1: \"seed\" must be a whole number or null"},
        {R"({"seed": 1, "screen": [0, 5]})", "rec.jsonl:1: \"screen\" must be [width, height]"},
        {R"({"seed": 1, "speed": 2})", "rec.jsonl:1: unknown field \"speed\""},
        {"{\"seed\": 1}\n{\"t\": 1, \"frame\": 0, \"type\": \"up\", \"x\": 1, \"y\": 1}",
         "rec.jsonl:2: \"frame\" must be a whole number, 1 or more"},
        {"{\"seed\": 4294967296}\n", "the seed is not from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same rec.jsonl, which is why all the messages can carry that
        // name. They are looked for as parts of the output, so the directory in front of the name
        // does not matter.
        RunResult r = Run({"--input", File("rec.jsonl", c.text), "--frames", "1"});
        EXPECT_EQ(r.exitCode, 2) << c.text << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
}

// The table's rows: the lines that start with a seed number.
struct Report {
    // The cells of each row as printed: seed, level, result, time and coins come first. A full row
    // has nine.
    std::vector<std::vector<std::string>> rows;
    std::string text;
};

// Reads the output as a small state machine: the heading with "seed" and "result" switches the
// table on, an empty line switches it off, and only lines in between become rows. The totals below
// the table are therefore not taken for rows, and stay available in text.
Report ParseReport(const std::string& out) {
    Report r;
    r.text = out;
    std::istringstream in(out);
    bool table = false;
    for (std::string line; std::getline(in, line);) {
        // Rows may be indented to line up. On a line of nothing but spaces the search gives npos,
        // the whole line is erased, and it counts as empty below.
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("seed", 0) == 0 && line.find("result") != std::string::npos) {
            table = true;
            continue;
        }
        if (line.empty()) table = false;
        if (!table) continue;
        std::vector<std::string> cells;
        std::istringstream cellText(line);
        for (std::string c; cellText >> c;) cells.push_back(c);
        // "cut down" is one result of two words.
        if (cells.size() > 3 && cells[2] == "cut" && cells[3] == "down") {
            // For example "101 1 cut down 12.3" splits into five cells. Joined, the result is
            // again one cell at index 2 and the time is back at index 3, as in the other rows.
            cells[2] = "cut down";
            cells.erase(cells.begin() + 3);
        }
        r.rows.push_back(cells);
    }
    return r;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5. There must be at least one value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The totals printed under the table agree with its rows.
void ExpectTotalsMatchRows(const Report& r) {
    int won = 0;
    std::map<std::string, int> losses;
    std::vector<double> times, coins;
    for (const auto& row : r.rows) {
        // Checked before any cell is read by index. A failure here leaves only this function, and
        // the calling test goes on.
        ASSERT_EQ(row.size(), 9u) << r.text;
        if (row[2] == "won")
            ++won;
        else
            ++losses[row[2]];
        times.push_back(std::stod(row[3]));
        coins.push_back(std::stod(row[4]));
    }
    const int n = static_cast<int>(r.rows.size());
    char rate[32];
    // Built in the printed form so that it can be searched for as text: 13 won of 20 gives
    // "65.0%". No rows give 0.0% instead of a division by zero.
    std::snprintf(rate, sizeof rate, "%.1f%%", n ? 100.0 * won / n : 0.0);
    EXPECT_NE(r.text.find("levels " + std::to_string(n) + "  won " + std::to_string(won) + "  win rate " + rate),
              std::string::npos)
        << r.text;
    // Indexing the map gives 0 for a kind that no row had, so the totals must print such a kind
    // with a 0 and not leave it out.
    for (const char* kind : {"fell", "cut down", "killed"})
        EXPECT_NE(r.text.find(std::string("  ") + kind + " " + std::to_string(losses[kind])), std::string::npos)
            << kind << "\n"
            << r.text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.text, m, std::regex(R"(time \(s\)  median ([0-9.]+))"))) << r.text;
    // Rows show one decimal: the median of the shown times is within rounding of the total's.
    EXPECT_NEAR(std::stod(m[1]), Median(times), 0.051) << r.text;
    ASSERT_TRUE(std::regex_search(r.text, m, std::regex(R"(coins  median ([0-9.]+))"))) << r.text;
    EXPECT_NEAR(std::stod(m[1]), Median(coins), 0.51) << r.text;
}

TEST_F(ReplayTest, BalanceOfTwentyLevelsPrintsTwentyRowsAndTheirTotals) {
    RunResult r = bz::testing::RunProgram(
        BUZZLINE_BIN, {"--balance", "20", "--seed", "100", "--jobs", "4", "--balance-out", Path("balance.json")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    Report report = ParseReport(r.out);
    ASSERT_EQ(report.rows.size(), 20u) << r.out;
    // Four jobs may finish in any order, yet the rows must come in seed order, 100 to 119. With no
    // --level given the level is 1.
    for (size_t i = 0; i < report.rows.size(); ++i) {
        EXPECT_EQ(report.rows[i][0], std::to_string(100 + i)) << r.out;
        EXPECT_EQ(report.rows[i][1], "1") << r.out;
    }
    ExpectTotalsMatchRows(report);
    // The progress bar ends at all levels done.
    EXPECT_NE(r.err.find("20/20 levels"), std::string::npos) << r.err;

    nlohmann::json j = Summary("balance.json");
    ASSERT_TRUE(j.is_object()) << ReadFile(Path("balance.json"));
    ASSERT_EQ(j["rows"].size(), 20u);
    EXPECT_EQ(j["totals"]["levels"], 20);
    int won = 0;
    // The comparison is true or false and adds 1 or 0.
    for (const auto& row : j["rows"]) won += row["result"] == "won";
    EXPECT_EQ(j["totals"]["won"], won);
}

TEST_F(ReplayTest, BalanceRowsFollowTheSeedAndLevel) {
    // The same seeds give the same rows; the level number reaches the children.
    std::vector<std::string> args = {"--balance", "3", "--seed", "5", "--level", "4", "--jobs", "3"};
    RunResult a = bz::testing::RunProgram(BUZZLINE_BIN, args), b = bz::testing::RunProgram(BUZZLINE_BIN, args);
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    Report ra = ParseReport(a.out), rb = ParseReport(b.out);
    // Without the count, two tables that failed to parse would be equal and empty.
    ASSERT_EQ(ra.rows.size(), 3u) << a.out;
    EXPECT_EQ(ra.rows, rb.rows);
    for (const auto& row : ra.rows) EXPECT_EQ(row[1], "4") << a.out;
}

// The frame time reaches the children whichever way it is given: --fps 3 plays the levels
// --dt 1/3 plays (it once played them at 1/60 s, silently).
TEST_F(ReplayTest, BalanceRowsFollowTheFrameTime) {
    // The lambda returns a value, so it can only use EXPECT: ASSERT returns without one. A failed
    // run still shows up in the row count checked below.
    auto rows = [](std::vector<std::string> frame) {
        std::vector<std::string> args = {"--balance", "3", "--seed", "5", "--jobs", "3"};
        args.insert(args.end(), frame.begin(), frame.end());
        RunResult r = bz::testing::RunProgram(BUZZLINE_BIN, args);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        return ParseReport(r.out).rows;
    };
    // The decimal is less than a billionth short of 1/3, and what is compared is the rounded text
    // of the rows. The last run has no frame option and shows the default.
    const auto third = rows({"--dt", "0.333333333"}), fps = rows({"--fps", "3"}), sixtieth = rows({});
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(fps, third);
    EXPECT_NE(sixtieth, third) << "1/3 s frames play otherwise than 1/60 s ones";
}

TEST_F(ReplayTest, BalanceAcrossLevelsAndSkillsPrintsALineALevelWithItsTotalsAndDrawsThem) {
    RunResult r = bz::testing::RunProgram(
        BUZZLINE_BIN, {"--balance", "2", "--seed", "7", "--levels", "3,2", "--skill", "casual,expert", "--jobs", "4",
                       "--balance-out", Path("levels.json"), "--balance-plot", Path("levels.png")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    nlohmann::json j = Summary("levels.json");
    ASSERT_TRUE(j.is_object()) << ReadFile(Path("levels.json"));
    ASSERT_EQ(j["rows"].size(), 8u) << "two seeds, two levels, two skills";
    ASSERT_EQ(j["levels"].size(), 4u);
    // The levels were asked for as 3,2 but must come out ascending within each skill. The JSON
    // entries and the printed lines share this order, so one index serves both.
    const std::pair<const char*, int> order[] = {{"casual", 2}, {"casual", 3}, {"expert", 2}, {"expert", 3}};
    std::istringstream printed(r.out);
    std::string header, line;
    std::getline(printed, header);
    EXPECT_EQ(header.rfind("skill", 0), 0u) << r.out;
    for (size_t i = 0; i < 4; ++i) {
        const nlohmann::json& level = j["levels"][i];
        EXPECT_EQ(level["skill"], order[i].first);
        EXPECT_EQ(level["level"], order[i].second);
        // The level's totals are its rows' own.
        int played = 0, won = 0, road = 0, arena = 0;
        // Counts again from the single rows of this skill and level. "fell" and "cutDown" are
        // losses on the road, "killed" is one in the arena. The JSON writes "cutDown" where the
        // printed table has "cut down".
        for (const auto& row : j["rows"]) {
            if (row["skill"] != order[i].first || row["level"] != order[i].second) continue;
            ++played;
            won += row["result"] == "won";
            road += row["result"] == "fell" || row["result"] == "cutDown";
            arena += row["result"] == "killed";
        }
        EXPECT_EQ(level["levels"], played);
        EXPECT_EQ(level["won"], won);
        EXPECT_EQ(level["roadLosses"], road);
        EXPECT_EQ(level["arenaLosses"], arena);
        // Each skill and level is played with two seeds, hence the 2: one win gives 0.5.
        EXPECT_DOUBLE_EQ(level["winRate"].get<double>(), won / 2.0);
        ASSERT_TRUE(std::getline(printed, line)) << r.out;
        std::istringstream cells(line);
        std::string skill, levelNumber, playedText, wonText;
        // Only the first four columns are read; what follows on the line is not checked.
        cells >> skill >> levelNumber >> playedText >> wonText;
        EXPECT_EQ(skill, order[i].first) << line;
        EXPECT_EQ(levelNumber, std::to_string(order[i].second)) << line;
        EXPECT_EQ(playedText, std::to_string(played)) << line;
        EXPECT_EQ(wonText, std::to_string(won)) << line;
    }
    // The picture is a PNG of the plot's size.
    const std::string png = ReadFile(Path("levels.png"));
    // A PNG has its width at bytes 16 to 19 and its height at 20 to 23, so both reads below need
    // at least 24 bytes. Byte 0 is not a letter, so the name is compared from byte 1.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers have the high byte first: 0, 0, 3, 232 is 3 * 256 + 232 = 1000. The cast to
    // uint8_t comes first because char may be signed, and a byte such as 232 would otherwise widen
    // to a negative number.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1000u);
    EXPECT_EQ(be32(20), 1100u);
}

TEST_F(ReplayTest, CtrlCStopsTheBalanceWithTheRowsSoFar) {
    // The program is started by hand here because the test needs its process id while it runs. Its
    // output goes to files, which can be read before it ends.
    fs::path out = io.path() / "out", err = io.path() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {BUZZLINE_BIN, "--balance", "400", "--jobs", "2"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the program is
    // started. The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success.
    ASSERT_EQ(posix_spawn(&pid, BUZZLINE_BIN, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Wait until a level is done, then interrupt.
    for (int i = 0; i < 1200 && ReadFile(err).find(" 1/400") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait lasts at most 1200 * 50 ms = 60 s. The space in " 1/400" keeps counts such as
    // 21/400 from matching, and since the file keeps all that was written, a count already passed
    // is still found.
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must end by itself and not be killed by the signal; only then does it have an
    // exit status. 130 is the shell's custom for an interrupt, 128 + 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    Report report = ParseReport(ReadFile(out));
    EXPECT_GE(report.rows.size(), 1u) << report.text;
    EXPECT_LT(report.rows.size(), 400u) << report.text;
    EXPECT_NE(report.text.find("stopped: " + std::to_string(report.rows.size()) + " of 400 levels played"),
              std::string::npos)
        << report.text;
    // After a stop the totals must cover just the levels in the table, not the 400 asked for.
    ExpectTotalsMatchRows(report);
}

}  // namespace
