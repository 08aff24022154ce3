// The program seen from outside: exit codes, messages and the summary.

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bz::testing::ReadFile;
using bz::testing::RunResult;

// The second list names environment variables to take away from the program, for the tests that
// depend on one being absent.
RunResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& unset = {}) {
    return bz::testing::RunProgram(BUZZLINE_BIN, args, unset);
}

// Each run's files under their own "buzzline-app-…" directory.
struct TempDir : bz::testing::TempDir {
    TempDir() : bz::testing::TempDir("buzzline-app") {}
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own data
// folder and no saves from another.
class AppTest : public ::testing::Test {
protected:
    // Puts the headless switch and the test's data folder ahead of the given arguments. Tests that
    // need a window, or choose the data folder themselves, build their arguments without it.
    std::vector<std::string> Headless(std::vector<std::string> more) {
        std::vector<std::string> args = {"--headless", "--data-dir", data.path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TempDir data;
};

TEST_F(AppTest, HeadlessRunPrintsTheSummary) {
    RunResult r = RunProgram(Headless({"--frames", "10", "--summary", "-"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing, so the
    // next check fails and shows the output that could not be parsed.
    nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << r.out;
    EXPECT_EQ(summary["frames"], 10);
    EXPECT_EQ(summary["scene"], 0);
    // Ten frames at the default step of 1/60 s are about 0.1667 s of game time. The tolerance
    // allows for adding up steps that are rounded.
    EXPECT_NEAR(summary["time"].get<double>(), 10.0 / 60.0, 1e-5);
}

TEST_F(AppTest, SecondsAndFrameTimeSetTheLength) {
    fs::path file = data.path() / "summary.json";
    // One second in steps of 0.05 s is 20 frames. As the summary goes to a file here, standard
    // output must stay empty.
    RunResult r = RunProgram(Headless({"--seconds", "1", "--dt", "0.05", "--summary", file.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    nlohmann::json summary = nlohmann::json::parse(ReadFile(file), nullptr, false);
    EXPECT_EQ(summary["frames"], 20);
    EXPECT_NEAR(summary["time"].get<double>(), 1.0, 1e-5);

    // Covers the spelling with an equals sign, and a run of no frames, which is valid and still
    // writes its summary.
    r = RunProgram(Headless({"--frames=0", "--summary=-"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["frames"], 0);

    // A headless run "at 30 frames a second" steps by 1/30 s.
    r = RunProgram(Headless({"--seconds", "1", "--fps", "30", "--safe-area", "90,0,34,0", "--summary=-"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["frames"], 30);
}

TEST_F(AppTest, HelpGoesToStandardOutput) {
    RunResult r = RunProgram({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: buzzline"), std::string::npos);
    EXPECT_NE(r.out.find("--headless"), std::string::npos);
}

// Each row is run as a program of its own and has to fail in the same three ways: exit code 2, its
// own message, and the usage text on the error stream.
TEST_F(AppTest, BadCommandLinesPrintTheUsageAndExit2) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The message is looked for as a part of the error output, so a row may give just the telling
    // piece of it. Several values sit right at a limit of their type: 99999999999999999999 is more
    // than 64 bits can hold, and as a float 1e-50 becomes 0 while 1e-40 stays just above it.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames", "10x"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number"},
        {{"--seconds", "nan"}, "--seconds needs a number"},
        {{"--seconds", "inf"}, "--seconds needs a number"},
        {{"--dt", "0"}, "--dt needs a frame time"},
        {{"--dt", "0.5"}, "--dt needs a frame time"},
        // Narrowed to a float, these are 0 or a frame time whose run never ends.
        {{"--dt", "1e-50"}, "--dt needs a frame time"},
        {{"--dt", "1e-40"}, "--dt needs a frame time"},
        {{"--seconds", "1e300"}, "--seconds is too long"},
        {{"--screenshot", "a.png", "--at", "1e300"}, "--at is too late"},
        {{"--scene", "-1"}, "--scene needs a scene index"},
        {{"--scene", "7", "--frames", "1"}, "--scene 7: there are"},
        {{"--frames", "3", "--seconds", "1"}, "give --frames or --seconds, not both"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--size", "10"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "a.png", "--size", "0x10"}, "--size needs WIDTHxHEIGHT"},
        {{"--at", "1"}, "--at and --size go with --screenshot"},
        {{"--data-dir", ""}, "--data-dir needs a directory"},
        {{"--fps", "0"}, "--fps needs a whole number of frames per second"},
        {{"--fps", "30.5"}, "--fps needs a whole number of frames per second"},
        {{"--fps", "60", "--dt", "0.1"}, "give --fps or --dt, not both"},
        {{"--safe-area", "90"}, "--safe-area needs four insets"},
        {{"--safe-area", "1,2,3,4,5"}, "--safe-area needs four insets"},
        {{"--safe-area", "0,-1,0,0"}, "--safe-area needs four insets in pixels"},
        {{"--safe-area", "0,,0,0"}, "--safe-area needs four insets in pixels"},
        {{"--hash-every", "0"}, "--hash-every needs a whole number of frames"},
        {{"--record", ""}, "--record needs a file"},
        {{"--balance", "0"}, "--balance needs a number of levels"},
        {{"--jobs", "2"}, "--level, --levels, --jobs, --balance-out and --balance-plot go with --balance"},
        {{"--levels", "1-2"}, "go with --balance"},
        {{"--balance", "2", "--levels", "3-1"}, "--levels needs a range of level numbers"},
        {{"--balance", "2", "--levels", "0-4"}, "--levels needs a range of level numbers"},
        {{"--balance", "2", "--levels", "1,,3"}, "--levels needs a range of level numbers"},
        {{"--balance", "2", "--levels", "1,5-"}, "--levels needs a range of level numbers"},
        {{"--balance", "2", "--level", "2", "--levels", "1-2"}, "give --level or --levels, not both"},
        {{"--autoplay", "--skill", "fast"}, "--skill needs casual, good, expert or a number from 0 to 1"},
        {{"--autoplay", "--skill", "1.5"}, "--skill needs casual, good, expert or a number from 0 to 1"},
        {{"--skill", "good"}, "--skill goes with --autoplay or --balance"},
        {{"--autoplay", "--skill", "good,casual"}, "--autoplay plays with one --skill"},
        {{"--balance", "2", "--jobs", "0"}, "--jobs needs a number of processes"},
        {{"--balance", "2", "--input", "x.jsonl"}, "--balance plays its own levels"},
        // The second of two would win silently; an option is not another option's value.
        {{"--seed", "3", "--frames", "1", "--seed", "4"}, "--seed is given twice"},
        {{"--mute", "--frames", "1", "--mute"}, "--mute is given twice"},
        {{"--frames=1", "--frames", "2"}, "--frames is given twice"},
        {{"--record", "--frames", "5"}, "--record needs a value, not the option '--frames'"},
        {{"--frames", "1", "--summary=--x"}, "--summary needs a value, not the option '--x' (write a file named so as ./--x)"},
    };
    for (const Case& c : cases) {
        RunResult r = RunProgram(Headless(c.args));
        // Names the failing row by its first one or two arguments, since all rows share the same
        // checks.
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: buzzline"), std::string::npos) << shown;
    }
}

// A recording or a summary that cannot be written is found before the run is played, not
// after it: nothing of the run happens (no state hash is printed).
TEST_F(AppTest, OutputFilesThatCannotBeWrittenStopTheRunAtStart) {
    const fs::path folder = data.path() / "out";
    fs::create_directories(folder);
    struct Case {
        const char* option;
        std::string path, message;
    };
    // The "none" folder is never created, so a file inside it cannot be opened. The second row
    // names a folder that does exist, which has to be refused for being a folder.
    const Case cases[] = {
        {"--record", (data.path() / "none" / "rec.jsonl").string(), "cannot write the recording to '"},
        {"--record", folder.string(), "': it is a folder"},
        {"--summary", (data.path() / "none" / "s.json").string(), "cannot write the summary to '"},
    };
    for (const Case& c : cases) {
        // Hashing every frame makes even a single played frame leave "stateHash" in the error
        // output, so its absence below shows that the run stopped before its first frame.
        RunResult r = RunProgram(Headless({"--autoplay", "--frames", "30", "--hash-every", "1", c.option, c.path}));
        EXPECT_EQ(r.exitCode, 1) << c.path << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("stateHash"), std::string::npos) << c.path << ": the run was played first";
    }
    // The probe leaves nothing behind beside a file that can be written.
    RunResult ok = RunProgram(Headless({"--frames", "2", "--record", (folder / "rec.jsonl").string()}));
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // The whole listing is compared, so a leftover file of any name fails the test, as does a
    // missing recording.
    EXPECT_EQ(left, std::vector<std::string>{"rec.jsonl"});
}

// A full disk under the data folder: a tiny file system of its own, filled up. Mounting
// needs the right to mount; without it the test is skipped (and says so).
class FullDisk {
public:
    // Mounts a 16 KiB memory file system over the temporary folder and writes until it is full.
    // When the mount is refused the constructor returns early with mounted_ still false, and
    // nothing is written into the ordinary folder.
    FullDisk() {
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=16k,nr_inodes=64") != 0) return;
        mounted_ = true;
        std::ofstream filler(dir_.path() / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        // Up to 64 KiB is offered to 16 KiB of space. The flush after each block sends it to the
        // file system at once, so the write that no longer fits sets the stream's error state and
        // ends the loop.
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    // A destructor's body runs before its members are destroyed, so the file system is unmounted
    // before dir_ goes; a folder that is still a mount point cannot be removed. The filler stream
    // was local to the constructor and is closed by now.
    ~FullDisk() {
        if (mounted_) ::umount(dir_.path().c_str());
    }
    bool mounted() const { return mounted_; }
    fs::path path() const { return dir_.path(); }

private:
    bz::testing::TempDir dir_{"buzzline-full"};
    bool mounted_ = false;
};

// The win's save fails on a full disk: the summary says the progress was not kept, and the
// headless run exits 1 instead of passing for a run whose progress was saved.
TEST_F(AppTest, AWinWhoseSaveFailsIsNotReportedAsSaved) {
    FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs the right to mount)";
    // Passes its own --data-dir, the full disk, in place of the fixture's folder.
    RunResult r = RunProgram(
        {"--headless", "--autoplay", "--one-level", "--seed", "3", "--data-dir", disk.path().string(), "--summary", "-"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("progress was not saved: cannot write " + disk.path().string()), std::string::npos) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << r.out;
    // The result and the save are reported apart: the level still counts as won although nothing
    // of it was kept.
    EXPECT_EQ(summary["result"], "won") << "the seed's level is won by the built-in player";
    EXPECT_EQ(summary["saved"], false);

    // With room on the disk the same run saves, says so and exits 0.
    RunResult ok = RunProgram(Headless({"--autoplay", "--one-level", "--seed", "3", "--summary", "-"}));
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(nlohmann::json::parse(ok.out, nullptr, false)["saved"], true) << ok.out;
}

// Two programs on one data folder would save over each other's progress: the second is
// refused, naming the folder and the first one's process, unless it shares read-only; a
// program killed while it held the folder does not block the next one.
TEST_F(AppTest, OneProgramAtATimeOnADataFolder) {
    // The program that holds the folder writes its process number and a newline into this file,
    // which is how the test knows when the folder is taken.
    const fs::path lockFile = data.path() / ".lock";
    // A million seconds in steps of 0.3 s is over three million frames, long enough for the first
    // program to be still running while the others are tried against it.
    std::vector<std::string> longRun = {BUZZLINE_BIN, "--headless", "--seconds", "1000000", "--dt", "0.3",
                                        "--data-dir", data.path().string()};
    std::vector<char*> argv;
    // posix_spawn wants a list of writable char pointers that ends in null. These point into the
    // strings of longRun, so that vector must not be changed before the call.
    for (std::string& a : longRun) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t first = 0;
    // posix_spawn returns the error number itself, not -1, so anything but 0 is a failure. It is
    // used here because the first program has to keep running while the test goes on.
    ASSERT_EQ(posix_spawn(&first, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Until the first program has taken the folder (a guard, not a measure: it takes milliseconds).
    const std::string firstId = std::to_string(first) + "\n";
    // Waits at most 3000 times 10 ms, about 30 s. The newline is part of the comparison, so a
    // number that is only half written, such as "12" of "1234", does not pass for the whole.
    for (int i = 0; i < 3000 && ReadFile(lockFile) != firstId; ++i) ::usleep(10000);
    ASSERT_EQ(ReadFile(lockFile), firstId) << "the first program never took the folder";

    RunResult second = RunProgram(Headless({"--frames", "1"}));
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_NE(second.err.find("the data folder '" + data.path().string() + "' is in use by another buzzline (process " +
                              std::to_string(first) + ")"),
              std::string::npos)
        << second.err;
    // A read-only run may share the folder, but it must also report that it saved nothing.
    RunResult shared = RunProgram(Headless({"--frames", "1", "--read-only", "--summary", "-"}));
    EXPECT_EQ(shared.exitCode, 0) << shared.err;
    EXPECT_EQ(nlohmann::json::parse(shared.out, nullptr, false)["saved"], false) << shared.out;

    ::kill(first, SIGKILL);
    int status = 0;
    // Waits until the killed process is really gone. Without this the next program could start
    // while the first still held the folder, and the check below would fail by chance.
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    RunResult after = RunProgram(Headless({"--frames", "1"}));
    EXPECT_EQ(after.exitCode, 0) << "a killed holder blocks the folder: " << after.err;
}

TEST_F(AppTest, DataDirThatCannotBeMadeExits1AndNamesIt) {
    // A directory under a regular file cannot be made, not even by root.
    fs::path file = data.path() / "plain-file";
    // The temporary stream closes at the end of the statement, so the file is on the disk before
    // the program starts.
    std::ofstream(file) << "x";
    fs::path bad = file / "buzzline";
    RunResult r = RunProgram({"--headless", "--frames", "1", "--data-dir", bad.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;

    // The other way to be wrong: the data folder's path is itself the regular file, instead of
    // lying below one.
    r = RunProgram({"--headless", "--frames", "1", "--data-dir", file.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
}

TEST_F(AppTest, DataDirComesFromTheEnvironmentWhenNotGiven) {
    // HOME and XDG_DATA_HOME both point into the test's folder: the player's data is never touched.
    struct SavedEnv {
        std::string name;
        std::optional<std::string> value;
        // The value stays empty when the variable was not set, which keeps that apart from a
        // variable set to an empty text.
        explicit SavedEnv(std::string n) : name(std::move(n)) {
            if (const char* v = std::getenv(name.c_str())) value = v;
        }
        // Puts the variable back as it was, or removes it if it was not there. As a destructor it
        // runs however the test ends, so later tests in this process see the environment they
        // started with.
        ~SavedEnv() {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    } savedXdg("XDG_DATA_HOME"), savedHome("HOME");
    fs::path xdg = data.path() / "xdg";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("HOME", (data.path() / "home").c_str(), 1);
    RunResult r = RunProgram({"--headless", "--frames", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With both variables set, XDG_DATA_HOME wins over HOME.
    EXPECT_TRUE(fs::is_directory(xdg / "buzzline"));

    // With XDG_DATA_HOME taken away for this run, the folder has to come from HOME, under
    // .local/share, which is the default place in the XDG base directory standard.
    r = RunProgram({"--headless", "--frames", "1"}, {"XDG_DATA_HOME"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(data.path() / "home" / ".local" / "share" / "buzzline"));
}

TEST_F(AppTest, MalformedInputScriptNamesTheLineAndExits2) {
    fs::path script = data.path() / "input.jsonl";
    // The first line is valid and the second lacks its "y", so the expected ":2:" shows that lines
    // are counted from 1 and that the good line was accepted.
    std::ofstream(script) << "{\"t\": 0.1, \"type\": \"down\", \"x\": 10, \"y\": 20}\n"
                             "{\"t\": 0.2, \"type\": \"up\", \"x\": 10}\n";
    RunResult r = RunProgram(Headless({"--frames", "5", "--input", script.string()}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(script.string() + ":2: missing \"y\""), std::string::npos) << r.err;

    // A script that does not exist gets the same exit code as a malformed one.
    r = RunProgram(Headless({"--frames", "5", "--input", (data.path() / "none.jsonl").string()}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("none.jsonl: cannot be read"), std::string::npos) << r.err;

    // A coordinate past float range would steer the runner to NaN.
    std::ofstream(script) << "{\"t\": 0.1, \"type\": \"down\", \"x\": 10, \"y\": 20}\n"
                             "{\"t\": 0.2, \"type\": \"move\", \"x\": 1e39, \"y\": 20}\n";
    // The largest float is about 3.4e38, so 1e39 is a valid JSON number and fits a double, but
    // cannot be narrowed to a float.
    r = RunProgram(Headless({"--frames", "5", "--input", script.string()}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(script.string() + ":2: \"x\" is beyond the range"), std::string::npos) << r.err;

    // A directory reads as an empty script; it must not run as one.
    r = RunProgram(Headless({"--frames", "5", "--input", data.path().string()}));
    // Opening a directory for reading can succeed, so the program has to tell it apart by itself;
    // otherwise this would count as a script without events.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("is a directory, not an input script"), std::string::npos) << r.err;
}

TEST_F(AppTest, GoodInputScriptRunsAndReportsUnknownControls) {
    fs::path script = data.path() / "input.jsonl";
    std::ofstream(script) << "{\"t\": 0.05, \"type\": \"down\", \"x\": 10, \"y\": 20}\n"
                             "{\"t\": 0.1, \"type\": \"press\", \"control\": \"NoSuchButton\"}\n";
    // Twelve frames at 1/60 s last 0.2 s, so both events, at 0.05 s and 0.1 s, fall within the
    // run.
    RunResult r = RunProgram(Headless({"--frames", "12", "--input", script.string(), "--summary", "-"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json summary = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << r.out;
    // A control that does not exist is no reason to stop: the run still exits 0 and lists the
    // press as its one problem, while the touch on the line before adds none.
    EXPECT_EQ(summary["inputProblems"].size(), 1u);
}

TEST_F(AppTest, WindowWithoutADisplaySuggestsHeadless) {
    // Leaves out --headless on purpose, and takes away both the X11 and the Wayland variable, so
    // the test gives the same result on a desktop that has a display.
    RunResult r = RunProgram({"--frames", "1", "--data-dir", data.path().string()}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(AppTest, BadAssetsFolderExits3AndNamesIt) {
    fs::path assets = data.path() / "assets";
    // The scenes folder exists but is empty, so the first run fails for want of an index, not for
    // want of a folder.
    fs::create_directories(assets / "scenes");
    RunResult r = RunProgram(Headless({"--frames", "1", "--assets", assets.string()}));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(assets.string()), std::string::npos) << r.err;

    // The text is wrong in two ways: an object where a list belongs, and one that is never closed.
    std::ofstream(assets / "scenes" / "index.json") << "{\"not\": \"a list\"";
    r = RunProgram(Headless({"--frames", "1", "--assets", assets.string()}));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("index.json"), std::string::npos) << r.err;
    r = RunProgram({"--validate", "--assets", assets.string()});
    EXPECT_EQ(r.exitCode, 3);
    // When validating, the problem is the result asked for, so it is looked for on standard
    // output; the ordinary run above names it on the error stream.
    EXPECT_NE(r.out.find("index.json"), std::string::npos) << r.out;
}

TEST_F(AppTest, UnwritableSummaryExits1) {
    RunResult r = RunProgram(Headless({"--frames", "1", "--summary", (data.path() / "no" / "s.json").string()}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the summary"), std::string::npos) << r.err;
}

// An inspector's view of a type from the command line: every field with its unit, and the
// members of its records below it.
TEST_F(AppTest, DescribeListsAComponentsFieldsAndItsRecordsMembers) {
    RunResult r = RunProgram({"--describe", "Spline"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole output is compared, so a change to a field's order, type, unit or spacing shows up
    // here. Members of a list's records are written with "[]" after the list's name.
    EXPECT_EQ(r.out,
              "Spline (component)\n"
              "  nodes: list of SplineNode\n"
              "  nodes[].position: Vec3, units, required\n"
              "  nodes[].direction: Vec3, units, required\n"
              "  nodes[].up: Vec3\n"
              "  nodes[].scale: Vec2, ×\n"
              "  nodes[].roll: float, degrees\n");
    r = RunProgram({"--describe", "SoundEntry"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  volume: float, 0 to 1\n"), std::string::npos) << r.out;
    // A name that is just the beginning of a real type must not match it. It counts as a mistake
    // on the command line, hence exit code 2.
    r = RunProgram({"--describe", "Splin"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no component or record type \"Splin\""), std::string::npos) << r.err;
}

}  // namespace
