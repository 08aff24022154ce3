/*
 * Plays a batch of seeded levels, one headless process of this same program per level, and turns
 * their JSON summaries into printed tables, a JSON report and a plot. RunBalance drives it: a
 * Runner lays out the rows, Play starts children and reaps them, Finish fills in a row, and Rows
 * hands the finished rows to the totals and formatting functions. Those functions work on their
 * arguments alone and share no state. The signal handler shares one flag with the Runner, which
 * stops launching once it is set. CatchInterrupts has to come before Play, or Ctrl-C would end the
 * process with the rows so far unprinted.
 */
#include "app/balance.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "app/balance_plot.h"

// Handed to posix_spawn so that the children inherit this process's environment.
extern char** environ;

namespace bz::app {

namespace {

namespace fs = std::filesystem;

// Game seconds a level may take before the report gives up on it.
constexpr double kLevelSecondsLimit = 600.0;
// The shell convention of 128 plus the signal number, here 2 for SIGINT; a stop by SIGTERM returns
// it too, since both signals set the same flag.
constexpr int kExitInterrupted = 130;

// The type a signal handler may portably write. Nothing sets it back to 0, so an interrupt holds
// for the rest of the run.
volatile std::sig_atomic_t interrupted = 0;

// Sets the flag and nothing more, because few library calls are allowed inside a signal handler.
// Stopping the children is left to Play, once waitpid has returned with EINTR.
void OnInterrupt(int) {
    interrupted = 1;
}

// Without SA_RESTART, so that a wait for a child returns when Ctrl-C comes.
void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Empty both for a missing key and for a value of another type, such as null or the string "12",
// so get is reached with a number and cannot throw.
std::optional<double> Number(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Goes through double, so integers stay exact up to 2^53 and a fraction is rounded, 2.5 to 3.
// Infinities and NaN are turned away first because llround has no defined result for them.
std::optional<int64_t> Whole(const nlohmann::json& j, const char* key) {
    std::optional<double> v = Number(j, key);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<int64_t>(std::llround(*v));
}

// The order in which causes of loss are listed.
const std::vector<std::string>& LossKinds() {
    // These must cover every result except "won" that a row can hold: Totals copies its counts out
    // by these keys, so a kind left out here would still lower the win rate but appear nowhere
    // among the losses.
    static const std::vector<std::string> kinds = {"fell", "cutDown", "killed", "unfinished", "error"};
    return kinds;
}

// For printed text only; the JSON reports and the lookups in the totals keep the raw "cutDown".
std::string ResultLabel(const std::string& result) {
    if (result == "cutDown") return "cut down";
    if (result == "killed") return "killed";
    return result;
}

// Interpolates between the two nearest ranks; the values must already be in ascending order. For
// 10, 20, 30, 40 and q = 0.25, at is 0.75, so the result lies three quarters of the way from 10 to
// 20: 17.5. At q = 1 lo is the last index, and hi is held there too instead of running past the
// end.
double Quantile(std::vector<double> sorted, double q) {
    if (sorted.empty()) return 0.0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

// Takes its values by copy, since it has to sort them before Quantile, front and back mean
// anything. No values give a spread of zeros, which a reader cannot tell from real zeros without
// looking at a count.
BalanceTotals::Spread SpreadOf(std::vector<double> values) {
    BalanceTotals::Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.median = Quantile(values, 0.5);
    s.lowerQuartile = Quantile(values, 0.25);
    s.upperQuartile = Quantile(values, 0.75);
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The dash keeps a value the summary lacked apart from a real 0.
std::string Optional(const std::optional<double>& v, int decimals) {
    return v ? Fixed(*v, decimals) : "-";
}

std::string Optional(const std::optional<int64_t>& v) {
    return v ? std::to_string(*v) : "-";
}

// Text as wide as the column or wider is returned whole, not cut, so a long cell pushes the rest
// of its line to the right. Width counts bytes.
std::string Pad(const std::string& s, size_t width, bool right) {
    if (s.size() >= width) return s;
    std::string fill(width - s.size(), ' ');
    return right ? fill + s : s + fill;
}

// A column of a printed table: its heading, its width and whether it is right-aligned.
struct Column {
    const char* name;
    size_t width;
    bool right;
};

// One line of a table, its cells padded to their columns, without trailing spaces.
template <size_t N>
std::string TableLine(const Column (&columns)[N], const std::vector<std::string>& cells) {
    std::string out;
    // Stops at the shorter of the two lists, so cells must be given in column order: one too many
    // is dropped and a missing one shortens the line.
    for (size_t i = 0; i < cells.size() && i < N; ++i) {
        if (i) out += "  ";
        out += Pad(cells[i], columns[i].width, columns[i].right);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
}

std::string SpreadLine(const char* name, const BalanceTotals::Spread& s, int decimals) {
    return std::string(name) + "  median " + Fixed(s.median, decimals) + "  quartiles " +
           Fixed(s.lowerQuartile, decimals) + " to " + Fixed(s.upperQuartile, decimals) + "  range " +
           Fixed(s.min, decimals) + " to " + Fixed(s.max, decimals) + "\n";
}

nlohmann::json SpreadJson(const BalanceTotals::Spread& s) {
    return {{"median", s.median},
            {"lowerQuartile", s.lowerQuartile},
            {"upperQuartile", s.upperQuartile},
            {"min", s.min},
            {"max", s.max}};
}

// Both branches are wrapped in json because the conditional operator needs one common type for the
// value and the null.
template <class T>
nlohmann::json OrNull(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// One level's child process.
struct Child {
    pid_t pid = 0;
    size_t index = 0;  // of the level in the report
    fs::path dir;
};

// A file that cannot be opened gives an empty string. Finish relies on this: an empty summary
// fails to parse and so marks the level as an error.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last line of a child's error output, for the report's problem column.
std::string LastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    // Empty lines are skipped, so blank lines at the end of the output do not hide the message
    // before them.
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Owns the rows and the children now running. The constructor fixes the number of rows, and a
// row's index then identifies it in done_, in Child and in the name of its directory. Play is
// meant to run once, with Rows called after it.
class Runner {
public:
    Runner(const Options& o, fs::path program, fs::path root)
        : o_(o), program_(std::move(program)), root_(std::move(root)) {
        // The balance option must be set; it is read here without a check.
        const int n = *o.balance;
        const uint32_t first = o.seed.value_or(1);
        // A list of levels takes precedence over the single level; with neither, level 1 is
        // played.
        const std::vector<int> levels = o.levels.empty() ? std::vector<int>{o.level.value_or(1)} : o.levels;
        // A single empty name stands for "no skill given": the loops still run once, and Launch
        // then leaves out --skill.
        const std::vector<std::string> skills = o.skills.empty() ? std::vector<std::string>{""} : o.skills;
        // Skill is the outer loop, then level, then seed, and each level and skill gets the same
        // seeds, so they are compared on equal terms. With 3 levels and n = 10, the second skill's
        // third level at i = 3 is row 30 + 20 + 3 = 53, counting from 0.
        for (const std::string& skill : skills)
            for (int level : levels)
                for (int i = 0; i < n; ++i) {
                    BalanceRow row;
                    row.seed = first + static_cast<uint32_t>(i);  // wraps past 2^32 - 1, as the seed does
                    row.level = level;
                    row.skill = skill;
                    rows_.push_back(row);
                }
        done_.assign(rows_.size(), false);
    }

    // Plays every level unless interrupted; false when it was interrupted.
    bool Play() {
        unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency may report 0 when it cannot tell, hence the floor of 1. The row
        // count is the upper bound: 3 rows on 8 cores make 3 jobs.
        const size_t jobs =
            std::min<size_t>(rows_.size(), o_.jobs ? static_cast<size_t>(*o_.jobs) : std::max(1u, cores));
        Progress();
        // Each turn fills the free places, then waits for one child to end. After an interrupt
        // nothing new is launched, but the loop goes on until the running children have been
        // reaped.
        while (next_ < rows_.size() || !running_.empty()) {
            while (!interrupted && running_.size() < jobs && next_ < rows_.size()) Launch(next_++);
            // Reached when the last levels failed to start or an interrupt came with no child
            // running; there is nothing to wait for then.
            if (running_.empty()) break;
            int status = 0;
            pid_t pid = waitpid(-1, &status, 0);
            if (pid < 0) {
                if (errno == EINTR) {
                    // The signal broke off the wait. The children are told to stop, and the loop
                    // waits on for them, so that their rows are settled and no child is left
                    // behind as a zombie.
                    if (interrupted) StopChildren();
                    continue;
                }
                break;
            }
            auto it = std::find_if(running_.begin(), running_.end(), [&](const Child& c) { return c.pid == pid; });
            // A child this Runner did not start; its status is of no interest here.
            if (it == running_.end()) continue;
            // Copied out first, because the erase invalidates the iterator and Finish still needs
            // the index and the directory.
            Child child = *it;
            running_.erase(it);
            Finish(child, status);
            Progress();
        }
        // Ends the progress line, which until now was rewritten in place.
        std::cerr << "\n";
        return !interrupted;
    }

    // The rows of the levels that were played to their end, in seed order.
    std::vector<BalanceRow> Rows() const {
        // Walks rows_ and not the order of finishing, so the report does not depend on which child
        // ended first.
        std::vector<BalanceRow> out;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (done_[i]) out.push_back(rows_[i]);
        return out;
    }

private:
    void Launch(size_t index) {
        BalanceRow& row = rows_[index];
        // Named by row index and not by seed, because the same seed comes up again for other
        // levels and skills.
        fs::path dir = root_ / std::to_string(index);
        std::error_code ec;
        fs::create_directories(dir, ec);
        // The level to play is the saved level number of the child's fresh data directory.
        std::ofstream(dir / "settings.json") << "{\"key_lvl\": " << row.level << "}\n";
        std::vector<std::string> args = {program_.string(), "--headless",
                                         "--autoplay",      "--one-level",
                                         "--seed",          std::to_string(row.seed),
                                         "--seconds",       Fixed(kLevelSecondsLimit, 0),
                                         "--data-dir",      dir.string(),
                                         "--summary",       (dir / "summary.json").string()};
        // Options are passed on only if they were given; otherwise the child falls back on its own
        // defaults.
        if (o_.assets) args.insert(args.end(), {"--assets", *o_.assets});
        // Nine decimals keep a step such as 1/60 close to its value, as 0.016666667.
        if (o_.dt) args.insert(args.end(), {"--dt", Fixed(*o_.dt, 9)});
        if (o_.fps) args.insert(args.end(), {"--fps", std::to_string(*o_.fps)});
        if (!row.skill.empty()) args.insert(args.end(), {"--skill", row.skill});
        // The pointers lead into the strings of args, so they are collected after the last insert,
        // which could have moved the strings, and args must outlive the spawn call. The list has
        // to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output is discarded so that it does not mix with the report, and error output
        // goes to a file where Finish looks for the reason of a failure.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A group of its own: Ctrl-C reaches only this process, which stops the children
        // itself and keeps the rows so far.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 asks for a new group numbered by the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = 0;
        // posix_spawn returns the error number instead of setting errno, so err is what strerror
        // gets.
        int err = posix_spawn(&pid, program_.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        // A level that cannot be started is settled at once as an error row and never enters
        // running_; Play goes on with the next one.
        if (err != 0) {
            row.result = "error";
            row.problem = std::string("cannot start ") + program_.string() + ": " + std::strerror(err);
            done_[index] = true;
            ++finished_;
            return;
        }
        running_.push_back({pid, index, dir});
    }

    // Turns an ended child into its row. The level counts as played if the child exited with code
    // 0 and left a JSON object as its summary; otherwise it becomes an error row.
    void Finish(const Child& child, int status) {
        BalanceRow& row = rows_[child.index];
        // The last argument turns exceptions off: bad or empty text gives a discarded value, which
        // is not an object and so fails the test below.
        nlohmann::json summary = nlohmann::json::parse(Read(child.dir / "summary.json"), nullptr, false);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !summary.is_object()) {
            row.result = "error";
            // The child's own last words are preferred; the exit code or signal stands in when it
            // wrote none. A child that exits with 0 but leaves no usable summary can thus show
            // "exit code 0".
            row.problem = LastLine(Read(child.dir / "err"));
            if (row.problem.empty())
                row.problem = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                : "killed by signal " + std::to_string(WTERMSIG(status));
        } else {
            // RowFromSummary builds a fresh row that knows nothing of the skill, so the skill is
            // kept aside and put back.
            std::string skill = row.skill;
            row = RowFromSummary(row.seed, row.level, summary);
            row.skill = std::move(skill);
        }
        // A level cut short by Ctrl-C says nothing about the tuning.
        if (interrupted && row.result != "won" && row.result != "fell" && row.result != "cutDown" &&
            row.result != "killed")
            return;
        done_[child.index] = true;
        ++finished_;
    }

    // Sends the signal once, however often the wait is interrupted. It does not wait; Play still
    // reaps the children. The pids in running_ are not yet reaped, so the system cannot have given
    // them to other processes.
    void StopChildren() {
        if (stopSent_) return;
        stopSent_ = true;
        for (const Child& c : running_) kill(c.pid, SIGTERM);
    }

    void Progress() const {
        constexpr int kWidth = 30;
        const size_t total = rows_.size();
        // Whole-number division rounds down, so the bar is full only at the end: 7 of 20 levels
        // give 210 / 20 = 10 marks. The floor of 1 avoids dividing by zero when there are no rows.
        const int filled = static_cast<int>(kWidth * finished_ / std::max<size_t>(1, total));
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << finished_ << "/" << total
                  << " levels" << std::flush;
    }

    // A reference, so the options must outlive the Runner.
    const Options& o_;
    fs::path program_;
    fs::path root_;
    std::vector<BalanceRow> rows_;
    // Runs parallel to rows_: true once a row holds a final result, an error included.
    std::vector<bool> done_;
    std::vector<Child> running_;
    // The first row not yet launched; rows are started in order, so all before it have been tried.
    size_t next_ = 0;
    size_t finished_ = 0;
    bool stopSent_ = false;
};

}  // namespace

// Fills what the summary offers. Time and coins fall back to 0, while the other figures stay empty
// when absent so that the reports can show the gap. The skill and the problem are left for the
// caller.
BalanceRow RowFromSummary(uint32_t seed, int level, const nlohmann::json& summary) {
    BalanceRow row;
    row.seed = seed;
    row.level = level;
    auto result = summary.find("result");
    row.result = result != summary.end() && result->is_string() ? result->get<std::string>() : "unfinished";
    // Any word outside the four known outcomes becomes "unfinished", which keeps the results
    // within what LossKinds lists.
    if (row.result != "won" && row.result != "fell" && row.result != "cutDown" && row.result != "killed")
        row.result = "unfinished";
    row.time = Number(summary, "levelTime").value_or(0.0);
    row.coins = Whole(summary, "coins").value_or(0);
    row.sawSize = Number(summary, "sawSize");
    row.sawSpeed = Number(summary, "sawSpeed");
    row.gatesPassed = Whole(summary, "gatesPassed");
    row.kills = Whole(summary, "kills");
    row.obstaclesHit = Whole(summary, "obstaclesHit");
    row.health = Number(summary, "health");
    return row;
}

// Every row counts towards the totals, whatever its result: 7 won of 10 rows with one error among
// them is a win rate of 0.7, and the error's zero time and coins enter the spreads.
BalanceTotals Totals(const std::vector<BalanceRow>& rows) {
    BalanceTotals t;
    t.levels = static_cast<int>(rows.size());
    std::map<std::string, int> losses;
    std::vector<double> times, coins;
    for (const BalanceRow& r : rows) {
        if (r.result == "won")
            ++t.won;
        else
            ++losses[r.result];
        times.push_back(r.time);
        coins.push_back(static_cast<double>(r.coins));
    }
    t.winRate = t.levels > 0 ? static_cast<double>(t.won) / t.levels : 0.0;
    // Looking up a kind that did not occur inserts a 0, so all five kinds are listed in the same
    // order in every report.
    for (const std::string& kind : LossKinds()) t.losses.emplace_back(kind, losses[kind]);
    t.time = SpreadOf(times);
    t.coins = SpreadOf(coins);
    return t;
}

std::string FormatReport(const std::vector<BalanceRow>& rows, const BalanceTotals& t) {
    // The order here must match the order of the cells given to line below; TableLine pairs them
    // by position.
    const Column columns[] = {{"seed", 10, true},    {"level", 5, true}, {"result", 10, false},
                              {"time", 7, true},     {"coins", 7, true}, {"sawSize", 7, true},
                              {"sawSpeed", 8, true}, {"gates", 5, true}, {"kills", 5, true}};
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) { out += TableLine(columns, cells); };
    std::vector<std::string> head;
    for (const Column& c : columns) head.push_back(c.name);
    line(head);
    for (const BalanceRow& r : rows)
        line({std::to_string(r.seed), std::to_string(r.level), ResultLabel(r.result), Fixed(r.time, 1),
              std::to_string(r.coins), Optional(r.sawSize, 2), Optional(r.sawSpeed, 2), Optional(r.gatesPassed),
              Optional(r.kills)});
    out += "\n";
    out += "levels " + std::to_string(t.levels) + "  won " + std::to_string(t.won) + "  win rate " +
           Fixed(100.0 * t.winRate, 1) + "%\n";
    out += "losses";
    for (const auto& [kind, count] : t.losses) out += "  " + ResultLabel(kind) + " " + std::to_string(count);
    out += "\n";
    out += SpreadLine("time (s)", t.time, 1);
    out += SpreadLine("coins", t.coins, 0);
    // The table has no room for the messages, so they follow the totals, one line per failed
    // level.
    for (const BalanceRow& r : rows)
        if (r.result == "error") out += "seed " + std::to_string(r.seed) + ": " + r.problem + "\n";
    return out;
}

nlohmann::json ReportJson(const std::vector<BalanceRow>& rows, const BalanceTotals& t) {
    nlohmann::json list = nlohmann::json::array();
    for (const BalanceRow& r : rows) {
        nlohmann::json j = {{"seed", r.seed},
                            {"level", r.level},
                            {"skill", r.skill.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.skill)},
                            {"result", r.result},
                            {"time", r.time},
                            {"coins", r.coins},
                            {"sawSize", OrNull(r.sawSize)},
                            {"sawSpeed", OrNull(r.sawSpeed)},
                            {"gatesPassed", OrNull(r.gatesPassed)},
                            {"obstaclesHit", OrNull(r.obstaclesHit)},
                            {"kills", OrNull(r.kills)},
                            {"health", OrNull(r.health)}};
        // The one key that may be absent; figures without a value are written as null, so the
        // other keys are the same in all rows.
        if (!r.problem.empty()) j["problem"] = r.problem;
        list.push_back(std::move(j));
    }
    nlohmann::json losses = nlohmann::json::object();
    for (const auto& [kind, count] : t.losses) losses[kind] = count;
    return {{"rows", list},
            {"totals",
             {{"levels", t.levels},
              {"won", t.won},
              {"winRate", t.winRate},
              {"losses", losses},
              {"time", SpreadJson(t.time)},
              {"coins", SpreadJson(t.coins)}}}};
}

// Groups by skill and then by level. The linear search keeps skills in order of appearance, while
// the map sorts levels, so levels given as 5, 2 come out as 2, 5. A level listed twice ends up as
// one group with the rows of both.
std::vector<LevelTotals> TotalsPerLevel(const std::vector<BalanceRow>& rows) {
    std::vector<std::string> skills;
    for (const BalanceRow& r : rows)
        if (std::find(skills.begin(), skills.end(), r.skill) == skills.end()) skills.push_back(r.skill);
    std::vector<LevelTotals> out;
    for (const std::string& skill : skills) {
        std::map<int, std::vector<BalanceRow>> byLevel;
        for (const BalanceRow& r : rows)
            if (r.skill == skill) byLevel[r.level].push_back(r);
        for (const auto& [level, group] : byLevel) {
            LevelTotals t;
            t.skill = skill;
            t.level = level;
            t.totals = Totals(group);
            std::vector<double> health, kills, timeWon;
            for (const BalanceRow& r : group) {
                // Levels that ran out of time or failed count as neither road nor arena losses, so
                // wins and these two need not add up to the levels played.
                if (r.result == "fell" || r.result == "cutDown") ++t.roadLosses;
                if (r.result == "killed") ++t.arenaLosses;
                // Health and winning time come from won levels alone, while kills come from all
                // levels that reported them; the three medians can therefore rest on different
                // numbers of rows.
                if (r.result == "won" && r.health) health.push_back(*r.health);
                if (r.result == "won") timeWon.push_back(r.time);
                if (r.kills) kills.push_back(static_cast<double>(*r.kills));
            }
            // A median over no values is 0, so medianTimeWon of 0 can mean that the level was not
            // won at all; check totals.won before using it.
            t.medianHealth = SpreadOf(health).median;
            t.medianKills = SpreadOf(kills).median;
            t.medianTimeWon = SpreadOf(timeWon).median;
            out.push_back(std::move(t));
        }
    }
    return out;
}

std::string FormatLevelReport(const std::vector<LevelTotals>& levels) {
    const Column columns[] = {{"skill", 7, false},  {"level", 5, true},  {"played", 6, true}, {"won", 5, true},
                              {"win%", 6, true},    {"road", 5, true},   {"fell", 5, true},   {"cut", 5, true},
                              {"arena", 5, true},   {"unfin", 5, true},  {"error", 5, true},  {"health", 6, true},
                              {"kills", 5, true},   {"coins", 6, true},  {"time", 6, true},   {"won in", 6, true}};
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) { out += TableLine(columns, cells); };
    std::vector<std::string> head;
    for (const Column& c : columns) head.push_back(c.name);
    line(head);
    // Finds a count by name, so the columns below do not depend on the order of the list; an
    // absent kind gives 0.
    auto loss = [](const BalanceTotals& t, const char* kind) {
        for (const auto& [k, n] : t.losses)
            if (k == kind) return n;
        return 0;
    };
    for (const LevelTotals& l : levels) {
        const BalanceTotals& t = l.totals;
        // A row without a skill prints as "expert" here, whereas the JSON report writes null for
        // it.
        line({l.skill.empty() ? "expert" : l.skill, std::to_string(l.level), std::to_string(t.levels),
              std::to_string(t.won), Fixed(100.0 * t.winRate, 1), std::to_string(l.roadLosses),
              std::to_string(loss(t, "fell")), std::to_string(loss(t, "cutDown")), std::to_string(l.arenaLosses),
              std::to_string(loss(t, "unfinished")), std::to_string(loss(t, "error")), Fixed(l.medianHealth, 0),
              Fixed(l.medianKills, 0), Fixed(t.coins.median, 0), Fixed(t.time.median, 1), Fixed(l.medianTimeWon, 1)});
    }
    out += "road: fell or cut down on the road; arena: killed in the fight; health: median left in the levels won;\n"
           "kills, coins, time (s): medians of every level played; won in (s): median time of the levels won\n";
    return out;
}

nlohmann::json LevelReportJson(const std::vector<LevelTotals>& levels) {
    nlohmann::json list = nlohmann::json::array();
    for (const LevelTotals& l : levels) {
        nlohmann::json losses = nlohmann::json::object();
        for (const auto& [kind, count] : l.totals.losses) losses[kind] = count;
        list.push_back({{"skill", l.skill.empty() ? nlohmann::json(nullptr) : nlohmann::json(l.skill)},
                        {"level", l.level},
                        {"levels", l.totals.levels},
                        {"won", l.totals.won},
                        {"winRate", l.totals.winRate},
                        {"losses", losses},
                        {"roadLosses", l.roadLosses},
                        {"arenaLosses", l.arenaLosses},
                        {"medianHealthWon", l.medianHealth},
                        {"medianKills", l.medianKills},
                        {"medianTimeWon", l.medianTimeWon},
                        {"time", SpreadJson(l.totals.time)},
                        {"coins", SpreadJson(l.totals.coins)}});
    }
    return list;
}

int RunBalance(const Options& o) {
    std::error_code ec;
    // On Linux this link names the running executable, so the children run this very program,
    // whatever the working directory or PATH.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "buzzline: --balance cannot find its own program: " << ec.message() << "\n";
        return 1;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "buzzline-balance-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs writable memory, and pattern
    // holds the real folder name afterwards.
    if (ec || !mkdtemp(pattern.data())) {
        std::cerr << "buzzline: --balance cannot make a temporary folder under " << fs::temp_directory_path(ec) << "\n";
        return 1;
    }
    const fs::path root = pattern;

    CatchInterrupts();
    Runner runner(o, program, root);
    const bool complete = runner.Play();
    std::vector<BalanceRow> rows = runner.Rows();
    BalanceTotals totals = Totals(rows);
    // Across levels or skills, a line a level; else a line a seed.
    const bool perLevel = !o.levels.empty() || o.skills.size() > 1;
    // Computed even when the table per seed is printed, because the JSON report and the plot use
    // it too.
    std::vector<LevelTotals> levels = TotalsPerLevel(rows);
    std::cout << (perLevel ? FormatLevelReport(levels) : FormatReport(rows, totals)) << std::flush;
    if (!complete) std::cout << "stopped: " << rows.size() << " of " << *o.balance << " levels played\n";
    // The rows already hold copies of all that the reports need, error messages included, so the
    // children's files can go, after an interrupted run as well.
    fs::remove_all(root, ec);

    if (o.balanceOut) {
        std::ofstream out(*o.balanceOut, std::ios::binary | std::ios::trunc);
        nlohmann::json report = ReportJson(rows, totals);
        report["levels"] = LevelReportJson(levels);
        out << report.dump(2) << "\n";
        // Flushed before the test because a failure such as a full disk may show only when the
        // buffer is written out.
        out.flush();
        if (!out) {
            std::cerr << "buzzline: cannot write the balance report to '" << *o.balanceOut << "'\n";
            return 1;
        }
    }
    if (o.balancePlot) {
        if (std::string err = WriteBalancePlot(levels, *o.balancePlot); !err.empty()) {
            std::cerr << "buzzline: cannot draw the balance plot: " << err << "\n";
            return 1;
        }
    }
    // Comes after the files are written, so a stopped run still leaves its report and plot. It
    // also comes before the check for errors, so 130 wins over 1 when both apply.
    if (!complete) return kExitInterrupted;
    for (const BalanceRow& r : rows)
        if (r.result == "error") return 1;
    return 0;
}

}  // namespace bz::app
