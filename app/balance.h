// The balance report (--balance N): N seeded levels played by the built-in player, each in
// a headless child process of this program with a data directory of its own, several at
// once; a table of the levels and the totals a level designer reads to see what a tuning
// change does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"

namespace bz::app {

// One level as its child's summary tells it.
struct BalanceRow {
    uint32_t seed = 0;
    int level = 1;
    std::string skill;                        // the built-in player's (empty: its default)
    std::string result;                       // won, fell, cutDown, killed, unfinished (time ran out), error
    double time = 0.0;                        // seconds of the level, from its start to its end
    int64_t coins = 0;                        // earned in the level
    std::optional<double> sawSize, sawSpeed;  // the rig's levels at the end
    std::optional<int64_t> gatesPassed, kills, obstaclesHit;
    std::optional<double> health;  // the runner's at the end
    std::string problem;           // for an error: what went wrong
};

// The row of a child's summary (the JSON that --summary writes); missing fields stay empty.
BalanceRow RowFromSummary(uint32_t seed, int level, const nlohmann::json& summary);

struct BalanceTotals {
    int levels = 0;
    int won = 0;
    double winRate = 0.0;                             // 0 to 1
    std::vector<std::pair<std::string, int>> losses;  // result and count, in a fixed order
    struct Spread {
        double median = 0.0, lowerQuartile = 0.0, upperQuartile = 0.0, min = 0.0, max = 0.0;
    };
    Spread time, coins;
};
BalanceTotals Totals(const std::vector<BalanceRow>& rows);

// One level (and skill) of a report across levels: how often it was won, where and how it
// was lost, and what the levels were like.
struct LevelTotals {
    std::string skill;
    int level = 1;
    BalanceTotals totals;
    int roadLosses = 0, arenaLosses = 0;  // fell or cut down on the road; killed in the arena
    double medianHealth = 0.0;            // health left at the end of the levels won
    double medianKills = 0.0;
    double medianTimeWon = 0.0;  // seconds of the levels won: how long the level is
};
// Rows grouped by skill (in order of first appearance) and level (ascending).
std::vector<LevelTotals> TotalsPerLevel(const std::vector<BalanceRow>& rows);
// One line a level and skill, as printed by --balance --levels.
std::string FormatLevelReport(const std::vector<LevelTotals>& levels);

// The table and the totals, as printed.
std::string FormatReport(const std::vector<BalanceRow>& rows, const BalanceTotals& totals);
nlohmann::json ReportJson(const std::vector<BalanceRow>& rows, const BalanceTotals& totals);
nlohmann::json LevelReportJson(const std::vector<LevelTotals>& levels);

// Runs the report for the options (--balance and its companions); the exit code: 0 done,
// 1 a level could not be played, 130 stopped by Ctrl-C (after printing the rows so far).
int RunBalance(const Options& o);

}  // namespace bz::app
