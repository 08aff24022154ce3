// The program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace bz::app {

struct Options {
    bool help = false;
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    std::optional<float> dt;  // seconds per headless frame
    std::optional<std::string> dataDir;
    int scene = 0;
    std::optional<std::string> inputFile;
    std::optional<std::string> summary;  // a file, or "-" for stdout
    std::optional<std::string> assets;
    bool validate = false;
    std::optional<std::string> describe;  // a component or record type whose fields to list
    bool autoplay = false;
    std::optional<uint32_t> seed;  // the clock reads as a sequence from it
    bool mute = false;  // no sound in a window
    bool readOnly = false;  // share a data folder another program holds: read it, never write it
    bool inspect = false;  // the inspector open from the start
    bool watch = false;    // --validate: again at every change; a headless run: hot reload
    std::optional<std::string> renderAudio;       // headless: the mix as a WAV file
    std::optional<std::string> renderAudioStems;  // headless: a folder for the mix's parts apart
    std::optional<std::string> record;  // where to write the run's input
    std::optional<int64_t> hashEvery;   // frames between state hashes on standard error
    bool oneLevel = false;              // stop once the level is won or lost
    std::optional<int> balance;         // levels of the balance report
    std::optional<int> level;           // the level number the balance report plays
    std::optional<int> jobs;            // processes at once for the balance report
    std::optional<std::string> balanceOut;
    // The built-in player's skills ("casual", "good", "expert" or 0 to 1), in the order given;
    // --autoplay takes one, --balance one or more (a report for each).
    std::vector<std::string> skills;
    std::vector<int> levels;                 // --levels A-B or a list: one report line per level
    std::optional<std::string> balancePlot;   // a PNG of win rate and level time per level
    std::optional<std::string> screenshot;
    std::optional<double> at;  // seconds
    std::optional<int> width, height;
    std::optional<int> fps;  // frame-rate cap of the window; a headless run's frame time is 1/fps
    // Screen insets in pixels that the UI keeps clear of.
    struct SafeArea {
        int top = 0, right = 0, bottom = 0, left = 0;
    };
    std::optional<SafeArea> safeArea;
};

// The options of a command line, or what is wrong with it.
Result<Options> ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace bz::app
