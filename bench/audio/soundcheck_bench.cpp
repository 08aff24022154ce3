// The sound check at length, beyond the three levels the test suite plays.
//  BM_SoundCheckOfLevels/W/R: a win (the built-in player on seed W), a loss on the road (seed
//    R, Play and nothing else) and a loss in the arena (the win let go 10 s before its end),
//    each rendered with --render-audio-stems and measured by tools/soundcheck/levels.py.
//    Counters: the quietest and loudest integrated loudness (LUFS; the aim -16 +/- 1), the
//    highest true peak (dBTP; at most -1), the smallest margin of an event kind over its
//    background, also through the 300 Hz high-pass (dB; at least 6), the longest silence (s;
//    at most 2) and the number of failed checks. Wall time is the render and the measuring.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

void BM_SoundCheckOfLevels(benchmark::State& state) {
    const std::string seedWin = std::to_string(state.range(0)), seedRoad = std::to_string(state.range(1));
    double lufsMin = 0.0, lufsMax = -100.0, peak = -100.0, margin = 100.0, silence = 0.0;
    int failures = 0;
    for (auto _ : state) {
        bz::testing::TempDir out("buzzline-soundcheck");
        const bz::testing::RunResult r = bz::testing::RunProgram(
            BUZZLINE_SOURCE_DIR "/tools/soundcheck/levels.py",
            {BUZZLINE_BIN, out.path().string(), "--seed-win", seedWin, "--seed-road", seedRoad, "--check",
             "--scene-as-written", BUZZLINE_SOURCE_DIR "/assets"});
        if (r.exitCode != 0 && r.exitCode != 1) {
            state.SkipWithError(("levels.py failed: " + r.err).c_str());
            return;
        }
        for (size_t at = r.out.find("FAIL "); at != std::string::npos; at = r.out.find("FAIL ", at + 1)) ++failures;
        lufsMin = 0.0;
        for (const char* level : {"win", "road", "arena"}) {
            std::ifstream in(out.path() / (std::string(level) + ".json"));
            const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
            if (!j.is_object()) {
                state.SkipWithError("a level's figures are missing");
                return;
            }
            const double lufs = j["integratedLufs"].get<double>();
            lufsMin = std::min(lufsMin, lufs);
            lufsMax = std::max(lufsMax, lufs);
            peak = std::max(peak, j["truePeakDbtp"].get<double>());
            silence = std::max(silence, j["longestSilence"].get<double>());
            for (const auto& [kind, e] : j["events"].items())
                for (const char* f : {"overMedian", "overPhoneMedian"})
                    if (e[f].is_number()) margin = std::min(margin, e[f].get<double>());
        }
    }
    state.counters["lufsMin"] = lufsMin;
    state.counters["lufsMax"] = lufsMax;
    state.counters["truePeak"] = peak;
    state.counters["eventMargin"] = margin;
    state.counters["silence"] = silence;
    state.counters["failedChecks"] = failures;
}

BENCHMARK(BM_SoundCheckOfLevels)
    ->Args({3, 2})
    ->Args({5, 1})
    ->Args({6, 5})
    ->Args({1, 7})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
