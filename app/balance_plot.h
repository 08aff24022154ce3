// The balance report as a picture (--balance-plot FILE): win rate and level time against the
// level number, one line per skill, with the bands a tuning aims for, drawn in the program
// and written as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/balance.h"

namespace bz::app {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

Picture DrawBalancePlot(const std::vector<LevelTotals>& levels);
// Draws and writes the PNG; the problem, empty when it was written.
std::string WriteBalancePlot(const std::vector<LevelTotals>& levels, const std::string& file);

}  // namespace bz::app
