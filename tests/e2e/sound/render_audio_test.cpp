// --render-audio from outside: the mix of a seeded headless run as a WAV file, the same
// bytes every time, its parts apart with --render-audio-stems, silence with --mute.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bz::testing::ReadFile;
using bz::testing::RunResult;

// Frames per second for one channel. The sample counts below are twice that per second, as left
// and right are interleaved.
constexpr int kRate = 48000;

// The samples of a stereo 32-bit float WAV as the program writes it, or none.
struct Wav {
    // These stay 0 when the file is no RIFF/WAVE file, so a failed read shows up in the tests' own
    // checks.
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<float> samples;
    // Pools both channels; from counts floats, not frames. An empty range gives 0.0 instead of a
    // division by zero, so a file that could not be read looks silent: check the size before
    // trusting a 0.
    double Rms(size_t from = 0) const {
        double sum = 0.0;
        for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
        return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
    }
};

// Little-endian: the byte at at + 3 goes in first and ends up on top, so 80 BB 00 00 gives 48000.
// Without the unsigned cast, a byte of 0x80 or more could be sign-extended and spoil the bits
// above it.
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

Wav ReadWav(const fs::path& file) {
    Wav w;
    const std::string b = ReadFile(file);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    // Walks the chunks by their sizes, so they may come in any order and unknown ones are passed
    // over.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = Get32(b, at + 4);
        if (id == "fmt ") {
            // The 16-bit fields are read as 32 bits and masked to the low half. The body starts at
            // at + 8, so at + 22 is its offset 14, the bits per sample.
            w.format = Get32(b, at + 8) & 0xFFFF;
            w.channels = Get32(b, at + 10) & 0xFFFF;
            w.rate = static_cast<int>(Get32(b, at + 12));
            w.bits = Get32(b, at + 22) & 0xFFFF;
        } else if (id == "data") {
            // Takes the smaller of the size stated and the bytes present, in whole floats, so the
            // copy stays inside the buffer when the file is cut short.
            const size_t count = std::min<size_t>(size, b.size() - at - 8) / 4;
            w.samples.resize(count);
            std::memcpy(w.samples.data(), b.data() + at + 8, count * 4);
        }
        // A chunk of odd size is followed by a pad byte its size leaves out: size 3 moves on by 8
        // + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return w;
}

class RenderAudioTest : public ::testing::Test {
protected:
    // The data directory lies in the test's own temporary directory, so runs share no state with
    // other tests. The seed is fixed here; what a test adds comes after it.
    RunResult Run(std::vector<std::string> more) {
        std::vector<std::string> args = {"--headless", "--data-dir", (dir.path() / "data").string(), "--seed", "3",
                                         "--autoplay"};
        args.insert(args.end(), more.begin(), more.end());
        return bz::testing::RunProgram(BUZZLINE_BIN, args);
    }
    bz::testing::TempDir dir{"buzzline-render-audio"};
};

TEST_F(RenderAudioTest, ASeededRunGivesTheSameFileEveryTime) {
    const fs::path a = dir.path() / "a.wav", b = dir.path() / "b.wav";
    RunResult r = Run({"--seconds", "2.5", "--render-audio", a.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Whatever the first run left in its data directory must not steer the second. The WAV files
    // lie beside that directory and survive.
    fs::remove_all(dir.path() / "data");
    r = Run({"--seconds", "2.5", "--render-audio", b.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares whole files, so a difference in the header counts as well as one in the samples.
    const std::string first = ReadFile(a);
    EXPECT_EQ(first, ReadFile(b)) << "two runs of one seed rendered different mixes";
    // One file is enough to parse, as the bytes were compared above. The size expected is 2 *
    // 48000 * 150 / 60 = 240000 floats.
    const Wav w = ReadWav(a);
    EXPECT_EQ(w.format, 3) << "IEEE float";
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, kRate);
    EXPECT_EQ(w.bits, 32);
    // In step with the frames: 150 frames of 1/60 s.
    EXPECT_EQ(w.samples.size(), size_t(2 * kRate * 150 / 60));
    EXPECT_GT(w.Rms(), 0.003) << "the menu's music is heard";
}

TEST_F(RenderAudioTest, StemsAreThePartsOfTheMixAndTheOneShotsAreLogged) {
    const fs::path mix = dir.path() / "mix.wav", stems = dir.path() / "stems";
    RunResult r = Run({"--seconds", "2", "--render-audio", mix.string(), "--render-audio-stems", stems.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav whole = ReadWav(mix);
    std::vector<Wav> parts;
    for (const char* name : {"effects.wav", "music.wav", "loops.wav"}) {
        parts.push_back(ReadWav(stems / name));
        // Fatal, because the sum below indexes the parts by the length of the whole. Were all four
        // files unreadable, the sizes would agree at 0, but the loudness check would fail.
        ASSERT_EQ(parts.back().samples.size(), whole.samples.size()) << name;
        EXPECT_GT(parts.back().Rms(), 1e-4) << name << " is silent";
    }
    // The largest error at a single sample, taken in double; the limit of 1e-6 leaves room for
    // float rounding only.
    double worst = 0.0;
    for (size_t i = 0; i < whole.samples.size(); ++i)
        worst = std::max(worst, std::fabs(double(whole.samples[i]) - parts[0].samples[i] - parts[1].samples[i] -
                                          parts[2].samples[i]));
    EXPECT_LT(worst, 1e-6) << "the mix is not the sum of its parts";
    // The built-in player pressed Play: a click, logged at the sample it starts from.
    const std::string log = ReadFile(stems / "oneshots.jsonl");
    EXPECT_NE(log.find("\"clip\": \"ui_click.ogg\""), std::string::npos) << log;
}

TEST_F(RenderAudioTest, MuteRendersSilence) {
    const fs::path file = dir.path() / "muted.wav";
    RunResult r = Run({"--seconds", "1", "--mute", "--render-audio", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav w = ReadWav(file);
    // Must come before the loudness check: a missing file also has an RMS of 0.
    ASSERT_EQ(w.samples.size(), size_t(2 * kRate));
    EXPECT_EQ(w.Rms(), 0.0);
}

TEST_F(RenderAudioTest, BadUsesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--render-audio", ""}, 2, "--render-audio needs a file"},
        {{"--render-audio-stems", ""}, 2, "--render-audio-stems needs a directory"},
        {{"--render-audio", "x.wav", "--screenshot", "x.png"}, 2, "go with --headless"},
        {{"--render-audio", (dir.path() / "no" / "such" / "x.wav").string()}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> args = c.args;
        // One frame keeps the run short should the program accept the arguments after all.
        args.insert(args.end(), {"--frames", "1"});
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A window run cannot render: the frames follow the display, not a fixed time.
    RunResult r = bz::testing::RunProgram(BUZZLINE_BIN, {"--render-audio", "x.wav", "--frames", "1"});
    // Started without the fixture's Run, which would have added --headless.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("go with --headless"), std::string::npos) << r.err;
}

}  // namespace
