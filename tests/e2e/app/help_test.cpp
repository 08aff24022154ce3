// The README's list of the program's options and --help list the same options, each with the
// same argument.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

// "--name ARG" (or "--name") of every line that starts an option ("  --name  what it does");
// lines that carry a description on are left out.
std::set<std::string> OptionLines(const std::string& text) {
    static const std::regex line(R"(^  (--[a-z][a-z-]*)(?:[ =]([A-Z][^ ]*))?(?:  |$))");
    std::set<std::string> options;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) options.insert(m[2].matched ? m[1].str() + " " + m[2].str() : m[1].str());
    }
    return options;
}

// The code block that follows the README's "## The program".
std::string ReadmeOptionsBlock() {
    const std::string readme = bz::testing::ReadFile(BUZZLINE_SOURCE_DIR "/README.md");
    const size_t section = readme.find("\n## The program\n");
    if (section == std::string::npos) return {};
    const size_t open = readme.find("```\n", section);
    const size_t close = open == std::string::npos ? open : readme.find("\n```", open + 4);
    if (close == std::string::npos) return {};
    return readme.substr(open + 4, close - open - 4);
}

std::string Joined(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += "\n  " + n;
    return s;
}

TEST(HelpTest, OptionLinesAreReadFromTheStartOfEachLine) {
    struct Case {
        const char* text;
        std::set<std::string> options;
    };
    const Case cases[] = {
        {"  --headless            run without a window\n", {"--headless"}},
        {"  --frames N            stop after N frames\n", {"--frames N"}},
        {"  --summary FILE|-      write a summary\n", {"--summary FILE|-"}},
        {"  --safe-area T,R,B,L   insets\n", {"--safe-area T,R,B,L"}},
        {"  --help\n", {"--help"}},
        // A description carried on to the next line is no option, even when it names one.
        {"  --balance N           play N levels\n                        (--seed S first seed)\n", {"--balance N"}},
        {"usage: buzzline [options]\nexit codes: 0 done\n", {}},
        // Two options, in any order.
        {"  --mute                no sound\n  --at S                time\n", {"--at S", "--mute"}},
    };
    for (const Case& c : cases) EXPECT_EQ(OptionLines(c.text), c.options) << c.text;
}

TEST(HelpTest, TheReadmeListsEveryOptionOfHelpAndNoOther) {
    bz::testing::RunResult r = bz::testing::RunProgram(BUZZLINE_BIN, {"--help"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::set<std::string> help = OptionLines(r.out);
    const std::set<std::string> readme = OptionLines(ReadmeOptionsBlock());
    ASSERT_GT(help.size(), 10u) << r.out;
    std::set<std::string> onlyHelp, onlyReadme;
    for (const std::string& o : help)
        if (!readme.count(o)) onlyHelp.insert(o);
    for (const std::string& o : readme)
        if (!help.count(o)) onlyReadme.insert(o);
    EXPECT_TRUE(onlyHelp.empty()) << "in --help but not in README.md's \"The program\":" << Joined(onlyHelp);
    EXPECT_TRUE(onlyReadme.empty()) << "in README.md's \"The program\" but not in --help:" << Joined(onlyReadme);
}

}  // namespace
