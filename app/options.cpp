/*
 * Turns the argument strings into one Options value or a single message saying what is wrong.
 * ParseOptions fills a table that maps each option name to a setter bound to its own local
 * Options; ReadArguments walks the arguments through that table, and CheckCombinations then looks
 * at the filled result as a whole. Setters and checks share one convention: an empty string means
 * success, anything else is the message for the user. Rules about a single value belong in its
 * setter, while rules about several options wait until everything is read, so they do not depend
 * on the order of the arguments. Usage is separate text kept by hand.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/platform/headless_platform.h"
#include "game/levelrun/skill.h"

namespace bz::app {

namespace {

constexpr float kMaxFrameSeconds = 1.0f / 3.0f;  // the world caps one frame's time here
// A shorter frame than this is no real device's, and a run counted in such frames never ends.
constexpr float kMinFrameSeconds = 1e-4f;
// Runs are counted in frames; a longer one could not be counted (and would not end anyway).
constexpr double kMaxRunFrames = 1e12;
// Bounds both sides of --size and each inset of --safe-area. The --safe-area message spells out
// 8192, so change the two together.
constexpr int kMaxImageSide = 8192;
// Used three ways: the count given to --balance, the length of a --levels list, and the product of
// levels, games and skills in CheckCombinations. The messages write 100000 as plain text and do
// not follow this constant.
constexpr int64_t kMaxBalanceLevels = 100000;
constexpr int64_t kMaxJobs = 256;

// Succeeds only when the number uses up the whole text: "12x", " 12", "+12" and the empty string
// all fail, and so does a number too large for T. The output may already be changed on failure
// ("12x" leaves 12 in it), so callers must test the result before using it.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// from_chars also reads "inf" and "nan" as numbers. Without the finite test a NaN would slip past
// range checks written as s < 0, since every ordered comparison with it is false.
bool ParseSeconds(const std::string& text, double& out) {
    return ParseWhole(text, out) && std::isfinite(out);
}

using Setter = std::function<std::string(const std::string&)>;
using Flags = std::map<std::string, bool*>;
using Valued = std::map<std::string, Setter>;

// The two Assign overloads let Whole serve optional fields and plain ints alike. The cast checks
// nothing, so the limits handed to Whole must fit the type of the field.
template <class T>
void Assign(std::optional<T>& field, int64_t n) {
    field = static_cast<T>(n);
}
// Taken by --scene, whose field is a plain int: leaving the option out and giving 0 end up the
// same.
void Assign(int& field, int64_t n) {
    field = static_cast<int>(n);
}

// A whole number in [min, max]; the message is "NAME needs WHAT".
template <class Field>
Setter Whole(const char* name, int64_t min, int64_t max, const char* what, Field& field) {
    // The setter keeps a reference to the field and the bare name and what pointers, so the
    // Options must outlive it and the texts must be string literals or live as long.
    return [name, min, max, what, &field](const std::string& v) -> std::string {
        int64_t n = 0;
        // Parsing as 64 bits before the range test means a large number is refused instead of
        // wrapping in a narrower field. For --jobs 257 this gives "--jobs needs a number of
        // processes from 1 to 256", to which ReadArguments adds the value it got.
        if (!ParseWhole(v, n) || n < min || n > max) return std::string(name) + " needs " + what;
        Assign(field, n);
        return {};
    };
}

// A finite number of seconds, 0 or more.
Setter Seconds(const char* name, const char* what, std::optional<double>& field) {
    return [name, what, &field](const std::string& v) -> std::string {
        double s = 0.0;
        if (!ParseSeconds(v, s) || s < 0.0) return std::string(name) + " needs " + what;
        field = s;
        return {};
    };
}

// A file, folder or name: anything but empty.
Setter Text(const char* name, const char* what, std::optional<std::string>& field) {
    return [name, what, &field](const std::string& v) -> std::string {
        // An empty value gets this far when written as "--input=" or passed as an empty argument.
        if (v.empty()) return std::string(name) + " needs " + what;
        field = v;
        return {};
    };
}

// The pointers lead into the caller's Options, and ReadArguments writes true through them. A flag
// can only be switched on, so its default has to be false.
Flags FlagOptions(Options& o) {
    return {{"--help", &o.help},         {"--headless", &o.headless},   {"--validate", &o.validate},
            {"--autoplay", &o.autoplay}, {"--one-level", &o.oneLevel}, {"--mute", &o.mute},
            {"--read-only", &o.readOnly},
            {"--inspect", &o.inspect},   {"--watch", &o.watch}};
}

// How long the run is, how its frames are timed and seeded, and what it prints as it goes.
void AddRunOptions(Options& o, Valued& valued) {
    valued["--frames"] = Whole("--frames", 0, INT64_MAX, "a whole number of frames, 0 or more", o.frames);
    valued["--seconds"] = Seconds("--seconds", "a number of seconds, 0 or more", o.seconds);
    valued["--dt"] = [&o](const std::string& v) -> std::string {
        double s = 0.0;
        // The loop steps by the float, so the float is what is checked: 1e-50 would be 0.
        const float used = ParseSeconds(v, s) ? static_cast<float>(s) : 0.0f;
        // Text that does not parse has become 0 above and falls under the lower limit, so this one
        // test covers both bad text and a bad range: 0.3333 passes, 0.34 does not.
        if (!(used >= kMinFrameSeconds) || used > kMaxFrameSeconds)
            return "--dt needs a frame time in seconds, from 0.0001 to 1/3";
        o.dt = used;
        return {};
    };
    // A headless run uses 1/N as its frame time, so 3 to 1000 means 1/3 s down to 0.001 s, inside
    // the range --dt accepts.
    valued["--fps"] = Whole("--fps", 3, 1000, "a whole number of frames per second, 3 to 1000", o.fps);
    // The upper limit is the largest uint32_t, which is what keeps the cast in Assign from
    // changing the seed.
    valued["--seed"] = Whole("--seed", 0, 0xFFFFFFFFll, "a whole number from 0 to 4294967295", o.seed);
    valued["--scene"] = Whole("--scene", 0, INT32_MAX, "a scene index, 0 or more", o.scene);
    // Starts at 1 because the value is an interval between hashes; leaving the option out is how
    // to have none.
    valued["--hash-every"] = Whole("--hash-every", 1, INT64_MAX, "a whole number of frames, 1 or more", o.hashEvery);
}

// The files and folders the run reads and writes, and the type --describe lists.
void AddFileOptions(Options& o, Valued& valued) {
    valued["--data-dir"] = Text("--data-dir", "a directory", o.dataDir);
    valued["--input"] = Text("--input", "a file", o.inputFile);
    valued["--summary"] = Text("--summary", "a file or '-'", o.summary);
    valued["--describe"] = Text("--describe", "a type name", o.describe);
    valued["--assets"] = Text("--assets", "a directory", o.assets);
    valued["--record"] = Text("--record", "a file", o.record);
}

// The balance report.
void AddBalanceOptions(Options& o, Valued& valued) {
    valued["--balance"] = Whole("--balance", 1, kMaxBalanceLevels, "a number of levels from 1 to 100000", o.balance);
    valued["--level"] = Whole("--level", 1, INT32_MAX, "a level number, 1 or more", o.level);
    valued["--jobs"] = Whole("--jobs", 1, kMaxJobs, "a number of processes from 1 to 256", o.jobs);
    valued["--balance-out"] = Text("--balance-out", "a file", o.balanceOut);
    valued["--balance-plot"] = Text("--balance-plot", "a PNG file", o.balancePlot);
    // Splits at commas and has Skill::Parse judge each piece, but stores the text, not the parsed
    // skill. Order and repeats are kept, unlike in --levels.
    valued["--skill"] = [&o](const std::string& v) -> std::string {
        std::vector<std::string> skills;
        size_t from = 0;
        // The exit is at the bottom so that the piece after the last comma is checked as well; a
        // trailing comma makes that piece empty.
        while (true) {
            const size_t comma = v.find(',', from);
            std::string one = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!game::Skill::Parse(one)) return "--skill needs casual, good, expert or a number from 0 to 1 (a list with commas for --balance)";
            skills.push_back(one);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Stored only once every piece has passed, so a bad list leaves the field untouched.
        o.skills = std::move(skills);
        return {};
    };
    // "A-B", or levels and ranges with commas ("1,2,3,5,10-12").
    valued["--levels"] = [&o](const std::string& v) -> std::string {
        const char* message = "--levels needs a range of level numbers A-B, 1 <= A <= B (or a list: 1,2,5-9)";
        std::vector<int> levels;
        size_t from = 0;
        while (true) {
            const size_t comma = v.find(',', from);
            const std::string item = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            // Splits at the first dash, so "5-9" gives 5 and 9. A leading dash, as in "-3", leaves
            // an empty left side, which ParseWhole refuses.
            const size_t dash = item.find('-');
            int a = 0, b = 0;
            // A lone number becomes a range of one level; the comma expression sets b and still
            // yields true.
            const bool ok = dash == std::string::npos
                                ? ParseWhole(item, a) && (b = a, true)
                                : ParseWhole(item.substr(0, dash), a) && ParseWhole(item.substr(dash + 1), b);
            // The order matters: once a >= 1 and b >= a are known, b - a cannot overflow. A range
            // holds b - a + 1 levels, so >= here means a total above the limit: "1-100000" has a
            // difference of 99999 and passes, "1-100001" fails. Repeats count towards the total,
            // as they are dropped only later, so "5,1-100000" is refused. Testing before the loop
            // keeps a huge range from filling memory.
            if (!ok || a < 1 || b < a || b - a >= kMaxBalanceLevels ||
                levels.size() + static_cast<size_t>(b - a) >= static_cast<size_t>(kMaxBalanceLevels))
                return message;
            for (int level = a; level <= b; ++level) levels.push_back(level);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Each level once, in order: the report has a line a level.
        std::sort(levels.begin(), levels.end());
        // unique drops only equal neighbours, hence the sort first: "3,1-3" is collected as
        // 3,1,2,3 and ends as 1,2,3.
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        o.levels = std::move(levels);
        return {};
    };
}

// The screen: the screenshot, its time and size, and the insets the UI keeps clear of.
void AddScreenOptions(Options& o, Valued& valued) {
    valued["--screenshot"] = Text("--screenshot", "a file", o.screenshot);
    valued["--at"] = Seconds("--at", "a time in seconds, 0 or more", o.at);
    valued["--size"] = [&o](const std::string& v) -> std::string {
        // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves "960x2" for
        // the height, which does not parse.
        size_t x = v.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !ParseWhole(v.substr(0, x), w) || !ParseWhole(v.substr(x + 1), h) || w <= 0 ||
            h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
            return "--size needs WIDTHxHEIGHT in pixels, for example 540x960";
        // Width and height are set together, which lets CheckCombinations test the width alone to
        // learn whether --size was given.
        o.width = w;
        o.height = h;
        return {};
    };
    valued["--safe-area"] = [&o](const std::string& v) -> std::string {
        int parts[4] = {0, 0, 0, 0};
        size_t from = 0;
        for (int i = 0; i < 4; ++i) {
            size_t comma = v.find(',', from);
            // The first three parts must be followed by a comma and the fourth must not. "0,90,0"
            // fails at the third part for lack of a comma, "1,2,3,4,5" at the fourth for having
            // one.
            if ((i < 3) != (comma != std::string::npos)) return "--safe-area needs four insets: TOP,RIGHT,BOTTOM,LEFT";
            std::string part = v.substr(from, i < 3 ? comma - from : std::string::npos);
            if (!ParseWhole(part, parts[i]) || parts[i] < 0 || parts[i] > kMaxImageSide)
                return "--safe-area needs four insets in pixels, 0 to 8192: TOP,RIGHT,BOTTOM,LEFT";
            // After the fourth part comma is npos and this wraps to 0, which does no harm because
            // the loop ends there.
            from = comma + 1;
        }
        // The parts go in by position, so the order typed by the user must match the order of the
        // fields in SafeArea.
        o.safeArea = Options::SafeArea{parts[0], parts[1], parts[2], parts[3]};
        return {};
    };
}

// The sound: a headless run's mix written to files.
void AddSoundOptions(Options& o, Valued& valued) {
    valued["--render-audio"] = Text("--render-audio", "a file", o.renderAudio);
    valued["--render-audio-stems"] = Text("--render-audio-stems", "a directory", o.renderAudioStems);
}

// Reads every argument ("--name value" or "--name=value") into the options; the first
// problem, or empty.
std::string ReadArguments(const std::vector<std::string>& args, const Flags& flags, const Valued& valued) {
    // A second --seed or --data-dir would silently win over the first: a script that builds a
    // command line from parts must hear that two parts disagree.
    std::set<std::string> given;
    // Flags and valued options share this one set of names, and "--seed 1" and "--seed=1" count as
    // the same option because the name is cut before the "=" first.
    auto once = [&given](const std::string& name) {
        return given.insert(name).second ? std::string() : name + " is given twice";
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Cuts at the first "=", so "--input=a=b" gives the value "a=b". An argument without
        // leading dashes stays whole and is reported as it was typed.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (auto f = flags.find(name); f != flags.end()) {
            // Even "--headless=1" is refused, so nobody can write "--headless=0" and find the flag
            // switched on.
            if (inlineValue) return name + " takes no value";
            if (std::string err = once(name); !err.empty()) return err;
            *f->second = true;
            continue;
        }
        auto v = valued.find(name);
        // Anything starting with a dash is called an unknown option, the rest an unexpected
        // argument: the program takes no positional arguments.
        if (v == valued.end())
            return name.rfind("-", 0) == 0 ? "unknown option '" + name + "'" : "unexpected argument '" + name + "'";
        // Takes the text after "=" or else the next argument, moving i past it. Only a value
        // starting with two dashes is turned away below, so "-" for --summary still gets through,
        // and "-5" reaches the setter, which answers with its range.
        std::string value;
        if (inlineValue)
            value = *inlineValue;
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return name + " needs a value";
        // "--record --headless" took the next option for a file name; a file or folder that
        // really starts with -- is written ./--name.
        if (value.rfind("--", 0) == 0)
            return name + " needs a value, not the option '" + value + "' (write a file named so as ./" + value + ")";
        // The setter runs before the repeat check, so a repeated option with a bad value reports
        // the value. A good repeat has already overwritten the first one, which does not matter
        // because the error makes ParseOptions drop the Options.
        if (std::string err = v->second(value); !err.empty()) return err + " (got '" + value + "')";
        if (std::string err = once(name); !err.empty()) return err;
    }
    return {};
}

// Options that go together, exclude each other or ask for more than a run can count.
std::string CheckCombinations(const Options& o) {
    // Times become frame counts at the frame time in use.
    const double frameSeconds = o.dt.value_or(HeadlessPlatform::kDefaultFrameSeconds);
    // These tests ask whether an option was given, not what it holds, so --frames 0 together with
    // --seconds is refused too.
    if (o.frames && o.seconds) return "give --frames or --seconds, not both";
    if (o.fps && o.dt) return "give --fps or --dt, not both";
    if ((o.at || o.width) && !o.screenshot) return "--at and --size go with --screenshot";
    if ((o.level || !o.levels.empty() || o.jobs || o.balanceOut || o.balancePlot) && !o.balance)
        return "--level, --levels, --jobs, --balance-out and --balance-plot go with --balance";
    if (o.level && !o.levels.empty()) return "give --level or --levels, not both";
    if (!o.skills.empty() && !o.autoplay && !o.balance) return "--skill goes with --autoplay or --balance";
    // Without --balance, the line above has already made sure that --autoplay is on, so the
    // message can name it.
    if (o.skills.size() > 1 && !o.balance) return "--autoplay plays with one --skill";
    // Multiplies levels, games per level and skills, with a missing list counting as one.
    // --balance 1000 --levels 1-50 with two skills is exactly 100000 and passes; a third skill
    // makes 150000 and fails. The 64-bit casts matter, as levels times games alone can reach
    // 10^10.
    if (o.balance && static_cast<int64_t>(std::max<size_t>(1, o.levels.size())) * *o.balance *
                                             static_cast<int64_t>(std::max<size_t>(1, o.skills.size())) > kMaxBalanceLevels)
        return "--balance with --levels and --skill asks for more than 100000 levels";
    if (o.balance && (o.inputFile || o.record || o.screenshot || o.validate))
        return "--balance plays its own levels: it takes no --input, --record, --screenshot or --validate";
    if ((o.renderAudio || o.renderAudioStems) && (!o.headless || o.screenshot || o.balance || o.validate))
        return "--render-audio and --render-audio-stems go with --headless (no --screenshot, --balance or --validate)";
    if (o.watch && (o.balance || o.screenshot || o.describe))
        return "--watch goes with --validate or a game run (no --balance, --screenshot or --describe)";
    // A headless run has nothing to draw the inspector on unless a screenshot is rendered, so that
    // is the one headless case let through.
    if (o.inspect && (o.balance || o.validate || o.describe || (o.headless && !o.screenshot)))
        return "--inspect draws over the game: a window, or a --screenshot";
    // The comparison is done in double, before anything turns the time into a whole frame count.
    // With --dt 0.1, --seconds 2e11 would be about 2e12 frames and is refused.
    if (o.seconds && *o.seconds / frameSeconds > kMaxRunFrames)
        return "--seconds is too long: more frames than a run can count";
    if (o.at && *o.at / frameSeconds > kMaxRunFrames) return "--at is too late: more frames than a run can count";
    return {};
}

}  // namespace

// One string literal in pieces, so each line needs its own newline. Names, ranges and defaults are
// repeated here by hand: a new option or a changed limit has to be edited here as well as in the
// Add functions or FlagOptions.
const char* Usage() {
    return "usage: buzzline [options]\n"
           "  --headless            run without a window, with a fixed frame time\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop once S seconds of game time have passed\n"
           "                        (headless: round(S / dt) frames)\n"
           "  --dt SECONDS          frame time of the headless loop (default 1/60, at most 1/3)\n"
           "  --data-dir DIR        where settings and analytics live\n"
           "                        (default $XDG_DATA_HOME/buzzline or ~/.local/share/buzzline);\n"
           "                        one program at a time uses a data folder\n"
           "  --read-only           share a data folder another program is using: read its\n"
           "                        settings, save nothing\n"
           "  --scene N             scene index to start with (default 0)\n"
           "  --input FILE          scripted input, one JSON event a line\n"
           "  --summary FILE|-      write a JSON summary at exit ('-' for standard output)\n"
           "  --assets DIR          the assets folder to load scenes from\n"
           "  --validate            check every scene and template, print each problem\n"
           "  --describe TYPE       list a component's or record's fields with their units\n"
           "  --watch               with --validate: check again at every change of a file until\n"
           "                        stopped; in a headless run: reload changed files as a window does\n"
           "  --inspect             open the inspector over the game (F1 shows and hides it)\n"
           "  --autoplay            let a built-in player steer\n"
           "  --seed N              a deterministic level: the clock the game seeds from\n"
           "                        reads as a sequence from N (0 to 2^32-1)\n"
           "  --mute                no sound (headless runs are silent unless --render-audio)\n"
           "  --render-audio FILE   headless: write the mix as the player hears it to a WAV file\n"
           "                        (stereo 32-bit float, 48 kHz; the same run gives the same bytes)\n"
           "  --render-audio-stems DIR  headless: write the music, the loops (the saws) and the\n"
           "                        one-shots apart into DIR, with a log of the one-shots\n"
           "  --record FILE         write the run's input, frame times and seed as an --input script\n"
           "                        (a run without --seed gets one from the clock)\n"
           "  --hash-every N        print the state hash every N frames on standard error\n"
           "  --one-level           stop once the level is won or lost\n"
           "  --balance N           play N seeded levels (seeds from --seed, default 1) with the\n"
           "                        built-in player, headless, and print the balance table\n"
           "  --level L             with --balance: the level number to play (default 1)\n"
           "  --jobs J              with --balance: levels played at once (default: one per core)\n"
           "  --balance-out FILE    with --balance: also write the rows and totals as JSON\n"
           "  --levels A-B          with --balance: play each level from A to B (totals per level);\n"
           "                        or a list such as 1,2,3,5,10-12\n"
           "  --balance-plot FILE   with --balance: draw win rate and level time per level to a PNG\n"
           "  --skill S             the built-in player's skill: casual, good, expert (default) or 0 to 1;\n"
           "                        with --balance a list such as casual,good,expert\n"
           "  --screenshot FILE     render the frame at --at S (default 0) to a PNG and exit\n"
           "  --at S                time of the screenshot, seconds\n"
           "  --size WxH            size of the screenshot in pixels\n"
           "  --fps N               cap the window at N frames per second (headless: frame time 1/N)\n"
           "  --safe-area T,R,B,L   screen insets in pixels (top, right, bottom, left) that the UI\n"
           "                        keeps clear of\n"
           "  --help                show this text\n"
           "exit codes: 0 done, 1 the environment failed (data directory, display),\n"
           "            2 bad command line or input script, 3 bad scene or asset files,\n"
           "            130 a balance report stopped by Ctrl-C (the rows so far are printed)\n";
}

// The tables point into the local o, so they must not outlive this call; the caller receives the
// value alone.
Result<Options> ParseOptions(const std::vector<std::string>& args) {
    Options o;
    Valued valued;
    AddRunOptions(o, valued);
    AddFileOptions(o, valued);
    AddBalanceOptions(o, valued);
    AddScreenOptions(o, valued);
    AddSoundOptions(o, valued);
    std::string error = ReadArguments(args, FlagOptions(o), valued);
    // Runs only when every argument was read, so the first problem is the one reported. --help
    // gets no special treatment: "--help --at 1" is still an error, because --at needs
    // --screenshot.
    if (error.empty()) error = CheckCombinations(o);
    if (!error.empty()) return Error{"", "", "", error};
    return o;
}

}  // namespace bz::app
